import { describe, expect, it } from 'vitest';
import { gitAge, gitAgeRefresh } from '../logic/dates';
import { fakeClock } from '../testing/clock';
import { Ticker } from './ticker.svelte';

const settle = () => new Promise<void>((resolve) => queueMicrotask(resolve));

describe('the shared clock', () => {
  it('moves a shown stash age from seconds to minutes without anything else happening', async () => {
    const made = 1_000_000;
    const fake = fakeClock(made);
    const ticker = new Ticker(fake.clock);
    const stop = ticker.watch((now) => gitAgeRefresh(made, now));
    await settle();
    const seen = new Set<string>();
    for (let step = 0; step < 100; step++) {
      fake.advance(1000);
      seen.add(gitAge(made, ticker.now));
    }
    expect(seen).toContain('77 seconds ago');
    expect(gitAge(made, ticker.now)).toBe('2 minutes ago');
    // Counting minutes, it no longer wakes every second.
    expect(fake.dueTimes()).toHaveLength(1);
    expect(fake.dueTimes()[0] - ticker.now).toBeGreaterThan(1000);
    stop();
    await settle();
    expect(fake.pending()).toBe(0);
  });

  it.each([
    ['no label shown', null],
    // A list of old stashes sleeps an hour; a stash made meanwhile would
    // otherwise read "in the future" until the hour is up.
    ['other labels asleep for an hour', 3_600_000],
  ])('starts a label shown after a quiet spell with %s from the present', async (_, other) => {
    const fake = fakeClock(0);
    const ticker = new Ticker(fake.clock);
    if (other !== null) ticker.watch(() => other);
    await settle();
    fake.set(600_000);
    const made = 599_000;
    ticker.watch((now) => gitAgeRefresh(made, now));
    expect(gitAge(made, ticker.now)).toBe('1 second ago');
    await settle();
    expect(fake.dueTimes()[0]).toBe(600_000 + 1_000);
  });

  it('starts a list watched beside a sleeping one from the present', async () => {
    const fake = fakeClock(0);
    const ticker = new Ticker(fake.clock);
    ticker.watch(() => 3_600_000);
    await settle();
    fake.set(30_000);
    // Asked at once: inside an effect, the watch then follows what it reads.
    let asked = 0;
    ticker.watch(() => (asked++, 1_000));
    expect(asked).toBe(1);
    expect(ticker.now).toBe(30_000);
    await settle();
    expect(fake.dueTimes()).toEqual([31_000]);
  });

  it('sleeps until the nearest change among its labels', async () => {
    const fake = fakeClock(0);
    const ticker = new Ticker(fake.clock);
    ticker.watch(() => 60_000);
    const stop = ticker.watch(() => 1_000);
    await settle();
    expect(fake.dueTimes()).toEqual([1_000]);
    stop();
    await settle();
    expect(fake.dueTimes()).toEqual([60_000]);
  });
});
