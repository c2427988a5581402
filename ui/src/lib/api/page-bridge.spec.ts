import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';
import script from '../../../bridge/page-bridge.js?raw';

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
  forget(command: string): void;
}

// A page as the shell builds it: the script runs against a window whose IPC
// channel answers with JSON text (`answer`'s value as JSON, or `reply` as it
// is), and hands over a long text in pieces, as the shell does.
const PIECE = 100_000;
function page(
  answer: (call: { command: string; args: unknown }) => unknown,
  reply?: () => string,
  clock: { now(): number } = performance,
  piece = PIECE,
) {
  let tasks = 0;
  let whole = 0;
  let last = '';
  // Counts the replies read with one JSON.parse of the whole text.
  const json = {
    parse: (text: string) => {
      if (text === last) whole++;
      return JSON.parse(text) as unknown;
    },
    stringify: JSON.stringify,
  };
  const countedTimeout = (run: () => void) => {
    tasks++;
    return setTimeout(run, 0);
  };
  const sent: { command: string; args: unknown }[] = [];
  let pieces: string[] = [];
  // For each piece asked for: how many pieces the page had received then.
  const piecesReceived: number[] = [];
  let received = 0;
  const win: Record<string, unknown> = {
    webkit: {
      messageHandlers: {
        ipc: {
          postMessage(text: string) {
            const call = JSON.parse(text) as { command: string; args: unknown };
            if (call.command === 'plugin:ipc|piece') {
              const { reply: id, index } = call.args as { reply: number; index: number };
              piecesReceived.push(received);
              return Promise.resolve(id === 7 ? (pieces[index] ?? '') : '').then((text) => {
                received++;
                return text;
              });
            }
            sent.push(call);
            last = reply ? reply() : JSON.stringify(answer(call));
            if (last.length <= piece) return Promise.resolve(last);
            pieces = [];
            for (let at = 0; at < last.length; at += piece) pieces.push(last.slice(at, at + piece));
            return Promise.resolve(JSON.stringify({ pieces: pieces.length, reply: 7 }));
          },
        },
      },
    },
  };
  const install = () =>
    runInNewContext(script, {
      window: win,
      console,
      performance: clock,
      setTimeout: countedTimeout,
      JSON: json,
    }) as unknown;
  install();
  return {
    sent,
    piecesReceived,
    tasks: () => tasks,
    // The shell forgets the pieces not collected yet.
    forget: () => (pieces = []),
    whole: () => whole,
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

  describe('a long answer', () => {
    // Texts that trip a reader that cuts JSON by hand: quotes, backslashes,
    // brackets and commas inside strings, escapes, other scripts.
    const names = [
      'plain.txt',
      'a "quoted", [name]',
      'back\\slash\\',
      '{x}:y',
      'ünïcödé 文件',
      '\u2028',
    ];
    const entry = (n: number) => ({
      path: `d${n % 97}/${names[n % names.length]}-${n}`,
      tracked: n % 3 !== 0,
      status: n % 5 === 0 ? null : 'modified',
      size: n % 7 === 0 ? -1.5e3 : n,
    });
    const many = (count: number) => Array.from({ length: count }, (_, n) => entry(n));
    const bundle = {
      status: { files: many(3), ahead: 0 },
      // A large container at the third level, among small ones.
      commits: [{ hash: 'a', files: many(4000) }, { hash: 'b', files: [] }, ...many(20)],
      files: many(5000),
      // A large object, with a large member between small ones and a key
      // JSON.parse keeps as an own property.
      byPath: {
        first: 1,
        ...Object.fromEntries(many(3000).map((item) => [item.path, item])),
        nested: { deep: [[many(1500)], [], {}] },
        ...(JSON.parse('{"__proto__": {"polluted": true}}') as object),
        last: null,
      },
      text: 'x'.repeat(300_000),
      warning: null,
    };
    const compact = JSON.stringify({ value: bundle });

    it.each([
      ['compact', compact],
      ['indented', JSON.stringify({ value: bundle }, null, 2)],
      ['one long string', JSON.stringify({ value: { text: 'y\\"'.repeat(200_000) } })],
      ['a long list at the top', JSON.stringify({ value: many(8000) })],
    ])('%s reads as JSON.parse reads it', async (_, text) => {
      const { bridge, whole } = page(
        () => null,
        () => text,
      );
      const value = await bridge.invoke('open_repository_bundle');
      expect(whole()).toBe(0);
      const expected = (JSON.parse(text) as { value: unknown }).value;
      expect(value).toEqual(expected);
      expect(JSON.stringify(value)).toBe(JSON.stringify(expected));
      if (text === compact) {
        const byPath = (value as typeof bundle).byPath as Record<string, unknown>;
        expect(Object.keys(byPath)).toContain('__proto__');
        expect(byPath.polluted).toBeUndefined();
      }
    });

    it.each([997, 4099])(
      'reads the same when the pieces are %i characters, cut inside strings and escapes',
      async (size) => {
        const text = JSON.stringify({
          value: { files: many(3000), text: '\\",['.repeat(30_000), last: '\\' },
        });
        const { bridge, whole } = page(
          () => null,
          () => text,
          performance,
          size,
        );
        expect(await bridge.invoke('open_repository_bundle')).toEqual(
          (JSON.parse(text) as { value: unknown }).value,
        );
        expect(whole()).toBe(0);
      },
    );

    it('takes the values of runs that read as in the last answer to the command', async () => {
      let files = many(6000);
      const { bridge } = page(
        () => null,
        () => JSON.stringify({ value: { files } }),
      );
      type Files = { files: ReturnType<typeof many> };
      const first = (await bridge.invoke('list_repository_files')) as Files;
      // One entry added in the middle: the runs before it are the same
      // text, and those after it line up again.
      files = [...files.slice(0, 3000), entry(9999), ...files.slice(3000)];
      const second = (await bridge.invoke('list_repository_files')) as Files;
      expect(second).toEqual({ files });
      expect(second.files[0]).toBe(first.files[0]);
      expect(second.files[3000]).not.toBe(first.files[3000]);
      expect(second.files[6000]).toBe(first.files[5999]);
      const shared = second.files.filter((item) => first.files.includes(item)).length;
      expect(shared).toBeGreaterThan(5000);
      // Another command's answer of the same text is parsed anew.
      const other = (await bridge.invoke('open_repository_bundle')) as Files;
      expect(other.files[0]).not.toBe(second.files[0]);
      // Once told to forget a command, the bridge parses its next answer
      // anew, and keeps what it has of the others.
      bridge.forget('list_repository_files');
      const third = (await bridge.invoke('list_repository_files')) as Files;
      expect(third.files.some((item) => second.files.includes(item))).toBe(false);
      const otherAgain = (await bridge.invoke('open_repository_bundle')) as Files;
      expect(otherAgain.files[0]).toBe(other.files[0]);
    });

    it('finds the runs after a change that adds runs before them, and never shares a value between places', async () => {
      let value: Record<string, unknown> = { files: many(6000) };
      const { bridge } = page(
        () => null,
        () => JSON.stringify({ value }),
      );
      type Files = { files: ReturnType<typeof many> };
      const first = (await bridge.invoke('list_repository_files')) as Files;
      // Entries enough for runs of their own, at the start.
      const added = Array.from({ length: 1500 }, (_, n) => entry(20_000 + n));
      value = { files: [...added, ...first.files] };
      const second = (await bridge.invoke('list_repository_files')) as Files;
      expect(second).toEqual(value);
      const kept = new Set(first.files);
      expect(second.files.filter((item) => kept.has(item)).length).toBeGreaterThan(5000);
      // The same text twice in one answer: parsed for each place.
      value = { files: first.files, again: first.files };
      const twice = (await bridge.invoke('list_repository_files')) as Files & {
        again: Files['files'];
      };
      expect(twice).toEqual(value);
      const again = new Set(twice.again);
      expect(twice.files.some((item) => again.has(item))).toBe(false);
    });

    it('is read in many short tasks, a short one in none', async () => {
      // Every look at the clock is a millisecond later.
      let now = 0;
      const clock = { now: () => (now += 1) };
      const long = page(
        () => null,
        () => compact,
        clock,
      );
      await long.bridge.invoke('open_repository_bundle');
      expect(long.tasks()).toBeGreaterThan(5);
      const short = page(() => ({ value: many(10) }), undefined, clock);
      await short.bridge.invoke('list_repository_files');
      expect(short.tasks()).toBe(0);
      expect(short.whole()).toBe(1);
    });

    it('asks for every piece before the first one arrives', async () => {
      const { bridge, piecesReceived } = page(
        () => null,
        () => compact,
      );
      await bridge.invoke('open_repository_bundle');
      expect(piecesReceived.length).toBeGreaterThan(2);
      expect(new Set(piecesReceived)).toEqual(new Set([0]));
    });

    it('fails when the shell no longer has the pieces', async () => {
      const { bridge, forget } = page(
        () => null,
        () => compact,
      );
      const pending = bridge.invoke('open_repository_bundle');
      forget();
      await expect(pending).rejects.toBe('The reply is no longer available.');
    });

    it('fails as JSON.parse fails when the text is broken', async () => {
      const { bridge } = page(
        () => null,
        () => compact.slice(0, -40_000),
      );
      await expect(bridge.invoke('open_repository_bundle')).rejects.toMatchObject({
        name: 'SyntaxError',
      });
      const unbalanced = page(
        () => null,
        () => `${compact.slice(0, -1)}]}`,
      );
      await expect(unbalanced.bridge.invoke('open_repository_bundle')).rejects.toMatchObject({
        name: 'SyntaxError',
      });
    });
  });
});
