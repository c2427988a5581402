// One clock for every relative time on screen ("65 seconds ago", "5m ago").
// Labels read `now`; while shown, each asks through `watch` how soon its
// text changes, and the clock sleeps until the nearest such change: a
// second while some label counts seconds, a minute or an hour otherwise,
// and not at all while no label is shown. A long list watches once for all
// its rows (the nearest change among them).
import type { Clock } from '../logic/messages';

// Timers may fire a hair early; never spin.
const SHORTEST = 16;

export type NextChange = (now: number) => number;

// Ages are told from the wall clock, not the page's monotonic one.
const wallClock: Clock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class Ticker {
  now = $state(0);
  readonly #clock: Clock;
  // Bookkeeping only: nothing on screen reads the watchers.
  // eslint-disable-next-line svelte/prefer-svelte-reactivity
  readonly #watchers = new Set<{ next: NextChange }>();
  #timer: unknown = null;
  #pending = false;

  constructor(clock: Clock = wallClock) {
    this.#clock = clock;
    this.now = clock.now();
  }

  // Keeps the clock going for one label (or list) until the returned
  // function is called; fits an $effect's clean-up.
  watch(next: NextChange): () => void {
    // Asked once here, so that a watch made in an $effect follows what
    // `next` reads: a list that changes (a stash made beside old ones) is
    // watched anew, its plan made for the new rows instead of the old.
    next(this.#clock.now());
    // The clock's time may be as old as its longest sleep: labels start
    // from the present (a stash made a moment ago never reads as future).
    this.now = this.#clock.now();
    const watcher = { next };
    this.#watchers.add(watcher);
    this.#reschedule();
    return () => {
      this.#watchers.delete(watcher);
      this.#reschedule();
    };
  }

  // The rows of a list come and go together: one new plan for all of them.
  #reschedule(): void {
    if (this.#pending) return;
    this.#pending = true;
    queueMicrotask(() => {
      this.#pending = false;
      this.#plan();
    });
  }

  #plan(): void {
    if (this.#timer !== null) this.#clock.clearTimeout(this.#timer);
    this.#timer = null;
    if (this.#watchers.size === 0) return;
    const now = this.#clock.now();
    let wait = Infinity;
    for (const watcher of this.#watchers) wait = Math.min(wait, watcher.next(now));
    if (!Number.isFinite(wait)) return;
    this.#timer = this.#clock.setTimeout(
      () => {
        this.#timer = null;
        this.now = this.#clock.now();
        this.#plan();
      },
      Math.max(SHORTEST, wait),
    );
  }
}

export const ticker = new Ticker();
