import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';
import script from '../../bridge/page-bridge.js?raw';

interface Delivered {
  event: string;
  target: string | null;
  payload: unknown;
}

interface PageBridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  listen(
    event: string,
    handler: (message: { event: string; id: string; payload: unknown }) => void,
    target?: string,
  ): Promise<() => void>;
}

// A page as the shell builds it: the script runs against a window whose IPC
// channel answers with JSON text.
function page(answer: (call: { command: string; args: unknown }) => unknown) {
  const sent: { command: string; args: unknown }[] = [];
  const win: Record<string, unknown> = {
    webkit: {
      messageHandlers: {
        ipc: {
          postMessage(text: string) {
            const call = JSON.parse(text) as { command: string; args: unknown };
            sent.push(call);
            return Promise.resolve(JSON.stringify(answer(call)));
          },
        },
      },
    },
  };
  const install = () => runInNewContext(script, { window: win, console }) as unknown;
  install();
  return {
    sent,
    install,
    bridge: win.__QUARN__ as PageBridge,
    deliver: (batch: Delivered[]) => (win.__QUARN_DELIVER__ as (b: Delivered[]) => void)(batch),
  };
}

describe('page bridge', () => {
  it('resolves with the value and rejects with the message string', async () => {
    const { bridge, sent } = page(({ command }) =>
      command === 'fails' ? { error: 'Not a git repository' } : { value: { ok: true } },
    );
    await expect(bridge.invoke('works')).resolves.toEqual({ ok: true });
    await expect(bridge.invoke('fails', { path: '/x' })).rejects.toBe('Not a git repository');
    expect(sent).toEqual([
      { command: 'works', args: {} },
      { command: 'fails', args: { path: '/x' } },
    ]);
  });

  it('delivers events by name and target, past a throwing handler, until unlistened', async () => {
    let next = 0;
    const { bridge, sent, deliver } = page(() => ({ value: String(++next) }));
    const seen: string[] = [];
    await bridge.listen('status', () => {
      throw new Error('handler fault');
    });
    const stop = await bridge.listen('status', ({ payload }) =>
      seen.push(`any:${String(payload)}`),
    );
    await bridge.listen('status', ({ payload }) => seen.push(`main:${String(payload)}`), 'main');
    const original = console.error;
    console.error = () => {};
    try {
      deliver([
        { event: 'status', target: null, payload: 1 },
        { event: 'other', target: null, payload: 2 },
        { event: 'status', target: 'splash', payload: 3 },
        { event: 'status', target: 'main', payload: 4 },
      ]);
    } finally {
      console.error = original;
    }
    expect(seen).toEqual(['any:1', 'any:3', 'any:4', 'main:4']);
    stop();
    stop();
    await Promise.resolve();
    expect(sent.filter((call) => call.command === 'plugin:event|unlisten')).toEqual([
      { command: 'plugin:event|unlisten', args: { event: 'status', eventId: '2' } },
    ]);
  });

  it('keeps the first installation when the script runs again', () => {
    const first = page(() => ({ value: null }));
    const before = first.bridge;
    first.install();
    expect(first.bridge).toBe(before);
  });
});
