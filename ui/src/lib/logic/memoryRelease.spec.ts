import { describe, expect, it } from 'vitest';
import {
  FOLLOW_UP_MS,
  MemoryRelease,
  RELEASE_DELAY_MS,
  SCROLL_RELEASE_PX,
  type ReleaseTimer,
} from './memoryRelease';

// A clock moved by hand.
function fakeTimer() {
  let now = 0;
  let due: { at: number; run: () => void }[] = [];
  const timer: ReleaseTimer = {
    later(ms, run) {
      const entry = { at: now + ms, run };
      due.push(entry);
      return () => (due = due.filter((d) => d !== entry));
    },
  };
  // Runs what falls due on the way, in order, including what they set.
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const next = due.filter((d) => d.at <= end).sort((a, b) => a.at - b.at)[0];
      if (next === undefined) break;
      due = due.filter((d) => d !== next);
      now = next.at;
      next.run();
    }
    now = end;
  };
  return { timer, advance };
}

type Step = ['close'] | ['scroll', number] | ['wait', number];

describe('MemoryRelease', () => {
  const quiet = RELEASE_DELAY_MS;
  const far = SCROLL_RELEASE_PX;
  const later = FOLLOW_UP_MS;
  it.each<[string, Step[], number]>([
    ['a closed view, once quiet', [['close'], ['wait', quiet]], 1],
    ['not before the quiet time', [['close'], ['wait', quiet - 1]], 0],
    ['closes in a row give one release', [['close'], ['wait', 500], ['close'], ['wait', quiet]], 1],
    [
      'a short scroll asks for nothing',
      [
        ['scroll', far / 2],
        ['wait', quiet * 4],
      ],
      0,
    ],
    [
      'a long scroll, once it stops',
      [
        ['scroll', far],
        ['wait', quiet],
      ],
      1,
    ],
    [
      'scrolling on holds the release back',
      [
        ['scroll', far],
        ['wait', quiet - 1],
        ['scroll', 10],
        ['wait', quiet - 1],
      ],
      0,
    ],
    [
      'up and down both count',
      [
        ['scroll', far / 2],
        ['scroll', -far / 2],
        ['wait', quiet],
      ],
      1,
    ],
    [
      'the distance starts again after a release',
      [
        ['scroll', far],
        ['wait', quiet],
        ['scroll', far / 2],
        ['wait', quiet],
      ],
      1,
    ],
    [
      'a close while scrolling waits for the scrolling',
      [['close'], ['scroll', 10], ['wait', quiet - 1], ['scroll', 10], ['wait', quiet]],
      1,
    ],
    ['a second release follows, and no third', [['close'], ['wait', quiet + later * 3]], 2],
    [
      'scrolling puts the second off',
      [['close'], ['wait', quiet + later - 1], ['scroll', 10], ['wait', later - 1]],
      1,
    ],
    [
      'a close before the second starts both again',
      [['close'], ['wait', quiet + 1000], ['close'], ['wait', quiet + later]],
      3,
    ],
  ])('%s', (_name, steps, releases) => {
    const { timer, advance } = fakeTimer();
    let count = 0;
    const memory = new MemoryRelease(() => count++, timer);
    for (const step of steps) {
      if (step[0] === 'close') memory.request();
      else if (step[0] === 'scroll') memory.scrolled(step[1]);
      else advance(step[1]);
    }
    expect(count).toBe(releases);
  });
});
