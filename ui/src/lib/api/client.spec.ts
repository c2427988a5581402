import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setBridge, type Bridge } from './bridge';
import {
  invokeCommand,
  resume,
  sendFrontendLog,
  setTelemetry,
  suspend,
  type FrontendSpan,
} from './client';

interface Sent {
  command: string;
  args?: Record<string, unknown>;
}

function fakeBridge(answer: (command: string) => Promise<unknown>): {
  sent: Sent[];
  bridge: Bridge;
} {
  const sent: Sent[] = [];
  return {
    sent,
    bridge: {
      invoke(command, args) {
        sent.push({ command, args });
        return answer(command);
      },
      listen: () => Promise.resolve(() => {}),
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('invokeCommand', () => {
  beforeEach(() => {
    resume();
  });
  afterEach(async () => {
    setTelemetry(false);
    await settle();
    setBridge(undefined);
  });

  it('sends exactly one message while telemetry is off', async () => {
    const fake = fakeBridge(() => Promise.resolve({ ok: 1 }));
    setBridge(fake.bridge);
    setTelemetry(false);
    await settle();
    fake.sent.length = 0;
    await expect(invokeCommand('get_status', { path: '/r' })).resolves.toEqual({ ok: 1 });
    await settle();
    expect(fake.sent).toEqual([{ command: 'get_status', args: { path: '/r' } }]);
  });

  it('reports a span after each call while telemetry is on, after the switch-on', async () => {
    const fake = fakeBridge((command) =>
      command === 'commit'
        ? Promise.reject('Commit message must not be empty.')
        : Promise.resolve(null),
    );
    setBridge(fake.bridge);
    setTelemetry(true);
    await invokeCommand('get_status', { path: '/r' });
    await expect(invokeCommand('commit', { path: '/r', message: '' })).rejects.toBe(
      'Commit message must not be empty.',
    );
    await settle();
    const commands = fake.sent.map((sent) => sent.command);
    expect(commands[0]).toBe('set_telemetry_enabled');
    expect(commands.filter((command) => command !== 'emit_frontend_span')).toEqual([
      'set_telemetry_enabled',
      'get_status',
      'commit',
    ]);
    const spans = fake.sent
      .filter((sent) => sent.command === 'emit_frontend_span')
      .map((sent) => sent.args?.span as FrontendSpan);
    expect(spans.map((span) => [span.name, span.success])).toEqual([
      ['get_status', true],
      ['commit', false],
    ]);
    for (const span of spans) {
      expect(span.traceId).toMatch(/^[0-9a-f]{32}$/);
      expect(span.spanId).toMatch(/^[0-9a-f]{16}$/);
      expect(span.durationMs).toBeGreaterThanOrEqual(0);
    }
    expect(spans[0].traceId).not.toBe(spans[1].traceId);
  });

  it('keeps the caller unaware of a failing span or log send', async () => {
    const fake = fakeBridge((command) =>
      command === 'emit_frontend_span' || command === 'emit_frontend_log'
        ? Promise.reject('telemetry down')
        : Promise.resolve('value'),
    );
    setBridge(fake.bridge);
    setTelemetry(true);
    await expect(invokeCommand('take_startup_repository')).resolves.toBe('value');
    sendFrontendLog({ level: 'info', message: 'hello', eventName: 'test' });
    await settle();
    expect(fake.sent.map((sent) => sent.command)).toContain('emit_frontend_log');
  });

  it('neither settles nor sends while suspended, and flows again after resume', async () => {
    const fake = fakeBridge(() => Promise.resolve(1));
    setBridge(fake.bridge);
    suspend();
    let settled = false;
    invokeCommand('get_status').then(
      () => (settled = true),
      () => (settled = true),
    );
    await settle();
    expect(settled).toBe(false);
    expect(fake.sent).toEqual([]);
    resume();
    await expect(invokeCommand('get_status')).resolves.toBe(1);
  });

  it('sends no frontend log while telemetry is off', async () => {
    const fake = fakeBridge(() => Promise.resolve(null));
    setBridge(fake.bridge);
    setTelemetry(false);
    await settle();
    fake.sent.length = 0;
    sendFrontendLog({ level: 'warn', message: 'x', eventName: 'y' });
    await settle();
    expect(fake.sent).toEqual([]);
  });
});
