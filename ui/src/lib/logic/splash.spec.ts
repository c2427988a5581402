import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { holdSplash } from './splash';

const TIMES = { minimum: 850, longest: 3000 };

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

// When the splash lets go, in ms from the start, for a view that settles
// (or never does) at the given moment.
async function closedAt(view: 'never' | { at: number; fails?: boolean }): Promise<number> {
  const start = Date.now();
  const settled =
    view === 'never'
      ? new Promise<void>(() => undefined)
      : new Promise<void>((resolve, reject) =>
          setTimeout(() => (view.fails ? reject(new Error('no repository')) : resolve()), view.at),
        );
  let closed = -1;
  void holdSplash(TIMES, () => Date.now() - start, settled).then(() => {
    closed = Date.now() - start;
  });
  await vi.advanceTimersByTimeAsync(5000);
  return closed;
}

describe('the splash', () => {
  it.each([
    ['no repository to open', 850, { at: 0 }],
    ['a view ready before the minimum', 850, { at: 300 }],
    ['a view ready after the minimum', 1200, { at: 1200 }],
    ['an open that fails early', 850, { at: 100, fails: true }],
    ['an open that fails late', 1500, { at: 1500, fails: true }],
    ['a view that takes too long', 3000, { at: 4000 }],
    ['a view that never comes', 3000, 'never'],
  ] as const)('with %s closes at %d ms', async (_, expected, view) => {
    expect(await closedAt(view)).toBe(expected);
  });
});
