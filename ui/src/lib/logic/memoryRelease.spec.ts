import { describe, expect, it } from 'vitest';
import {
  FOLLOW_UP_MS,
  LIGHT_DELAY_MS,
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

// The releases made, in order: F for a full one, L for a light one.
type Step = ['close'] | ['open'] | ['scroll', number] | ['wait', number];

describe('MemoryRelease', () => {
  const quiet = RELEASE_DELAY_MS;
  const far = SCROLL_RELEASE_PX;
  const later = FOLLOW_UP_MS;
  const light = LIGHT_DELAY_MS;
  it.each<[string, Step[], string]>([
    ['a closed view, once quiet', [['close'], ['wait', quiet]], 'F'],
    ['not before the quiet time', [['close'], ['wait', quiet - 1]], ''],
    [
      'closes in a row give one release',
      [['close'], ['wait', 500], ['close'], ['wait', quiet]],
      'F',
    ],
    [
      'a short scroll asks for nothing',
      [
        ['scroll', far / 2],
        ['wait', quiet * 4],
      ],
      '',
    ],
    [
      'a long scroll, once it stops',
      [
        ['scroll', far],
        ['wait', quiet],
      ],
      'F',
    ],
    [
      'scrolling on holds the release back',
      [
        ['scroll', far],
        ['wait', quiet - 1],
        ['scroll', 10],
        ['wait', quiet - 1],
      ],
      '',
    ],
    [
      'up and down both count',
      [
        ['scroll', far / 2],
        ['scroll', -far / 2],
        ['wait', quiet],
      ],
      'F',
    ],
    [
      'the distance starts again after a release',
      [
        ['scroll', far],
        ['wait', quiet],
        ['scroll', far / 2],
        ['wait', quiet],
      ],
      'F',
    ],
    [
      'a close while scrolling waits for the scrolling',
      [['close'], ['scroll', 10], ['wait', quiet - 1], ['scroll', 10], ['wait', quiet]],
      'F',
    ],
    ['a second release follows, and no third', [['close'], ['wait', quiet + later * 3]], 'FF'],
    [
      'scrolling puts the second off',
      [['close'], ['wait', quiet + later - 1], ['scroll', 10], ['wait', later - 1]],
      'F',
    ],
    [
      'a close before the second starts both again',
      [['close'], ['wait', quiet + 1000], ['close'], ['wait', quiet + later]],
      'FFF',
    ],
    ['an open, light, and a light second', [['open'], ['wait', light + later]], 'LL'],
    ['a light release after a shorter quiet time', [['open'], ['wait', light - 1]], ''],
    [
      'opens in a row give one light release',
      [['open'], ['wait', light - 1], ['open'], ['wait', light]],
      'L',
    ],
    [
      'a close turns a pending light release full',
      [['open'], ['wait', light - 1], ['close'], ['wait', quiet + later]],
      'FF',
    ],
    [
      'an open leaves a pending full release as it is',
      [['close'], ['wait', 500], ['open'], ['wait', quiet + later]],
      'FF',
    ],
    [
      'an open while a full second is due adds nothing',
      [['close'], ['wait', quiet], ['open'], ['wait', quiet + later]],
      'FF',
    ],
    [
      'a light release leaves the scrolled distance counting',
      [['scroll', far / 2], ['open'], ['wait', light], ['scroll', far / 2], ['wait', quiet]],
      'LF',
    ],
  ])('%s', (_name, steps, releases) => {
    const { timer, advance } = fakeTimer();
    let made = '';
    const memory = new MemoryRelease((light) => (made += light ? 'L' : 'F'), timer);
    for (const step of steps) {
      if (step[0] === 'close') memory.request();
      else if (step[0] === 'open') memory.opened();
      else if (step[0] === 'scroll') memory.scrolled(step[1]);
      else advance(step[1]);
    }
    expect(made).toBe(releases);
  });
});
