import { describe, expect, it } from 'vitest';
import type { Caller } from '../api/commands';
import type { EventHandler } from '../api/bridge';
import { TerminalSession } from './terminalSession.svelte';

// A stand-in backend: records calls, fails the commands it is told to, and
// delivers events to whoever listens.
function backend(failing: Record<string, string> = {}) {
  const calls: [string, unknown][] = [];
  const handlers = new Map<string, Set<EventHandler>>();
  const call = ((name: string, args: unknown) => {
    calls.push([name, args]);
    return name in failing ? Promise.reject(new Error(failing[name])) : Promise.resolve(null);
  }) as unknown as Caller;
  const listen = <T>(event: string, handler: EventHandler<T>) => {
    const set = handlers.get(event) ?? new Set();
    set.add(handler as EventHandler);
    handlers.set(event, set);
    return Promise.resolve(() => set.delete(handler as EventHandler));
  };
  const emit = (event: string, payload: unknown) => {
    for (const handler of handlers.get(event) ?? []) handler({ event, id: 0, payload });
  };
  const names = () => calls.map(([name]) => name);
  return { deps: { call, listen }, calls, emit, names };
}

function output() {
  const written: string[] = [];
  return { written, write: (data: string) => written.push(data) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('a terminal session', () => {
  it('opens in the folder with the fitted size and writes only its own output', async () => {
    const server = backend();
    const screen = output();
    const session = new TerminalSession(server.deps, 'repo:/r:1', '/r');
    await session.start(screen, 80, 24);
    expect(server.calls).toContainEqual([
      'terminal_open',
      { id: 'repo:/r:1', cwd: '/r', cols: 80, rows: 24 },
    ]);
    server.emit('terminal:data', { id: 'repo:/other:1', data: 'foreign' });
    server.emit('terminal:data', { id: 'repo:/r:1', data: 'hello' });
    expect(screen.written).toEqual(['hello']);
  });

  it('sends nothing after the shell has ended, and shows an exit message', async () => {
    const server = backend();
    const session = new TerminalSession(server.deps, 'repo:/r:1', '/r');
    await session.start(output(), 80, 24);
    session.input('ls\r');
    server.emit('terminal:exit', { id: 'repo:/r:1', message: 'Input/output error' });
    session.input('pwd\r');
    session.resize(100, 30);
    expect(server.names().filter((name) => name === 'terminal_write')).toHaveLength(1);
    expect(server.names()).not.toContain('terminal_resize');
    expect(session.exited).toBe(true);
    expect(session.error).toBe('Input/output error');
  });

  it('keeps the new shell when the closed session exits late', async () => {
    const server = backend();
    const first = new TerminalSession(server.deps, 'repo:/r:1', '/r');
    await first.start(output(), 80, 24);
    first.end();
    const second = new TerminalSession(server.deps, 'repo:/r:2', '/r');
    await second.start(output(), 80, 24);
    server.emit('terminal:exit', { id: 'repo:/r:1', message: '' });
    expect(second.exited).toBe(false);
    second.input('echo ok\r');
    expect(server.calls).toContainEqual(['terminal_write', { id: 'repo:/r:2', data: 'echo ok\r' }]);
    expect(server.calls).toContainEqual(['terminal_close', { id: 'repo:/r:1' }]);
  });

  it('shows a failed open and a failed write, and ignores a failed resize', async () => {
    const opening = backend({ terminal_open: 'Working directory does not exist: /gone' });
    const lost = new TerminalSession(opening.deps, 'repo:/gone:1', '/gone');
    await lost.start(output(), 80, 24);
    expect(lost.exited).toBe(true);
    expect(lost.error).toBe('Working directory does not exist: /gone');

    const writing = backend({
      terminal_write: 'This terminal session is no longer running.',
      terminal_resize: 'Could not resize the terminal: x',
    });
    const session = new TerminalSession(writing.deps, 'repo:/r:1', '/r');
    await session.start(output(), 80, 24);
    session.resize(90, 20);
    await settle();
    expect(session.error).toBe('');
    session.input('x');
    await settle();
    expect(session.error).toBe('This terminal session is no longer running.');
  });

  it('ended before its subscriptions arrive, it never opens a shell', async () => {
    const server = backend();
    const session = new TerminalSession(server.deps, 'repo:/r:1', '/r');
    const started = session.start(output(), 80, 24);
    session.end();
    await started;
    expect(server.names()).toEqual(['terminal_close']);
  });
});
