// When to ask the web process to give memory back. Closing a large view (a
// blame, a comparison, the inspection dialogs) or scrolling far through the
// history leaves the page's heap full of dead objects that the engine keeps
// until a full collection of its own, which may come much later. One release
// follows once things have been quiet for a moment, however many asked: a
// collection of the whole heap takes tens of milliseconds, so it waits until
// nothing is being drawn. WebKit gives a closed view's memory back in
// stages (what one collection frees lets go of more only afterwards), so a
// second release follows the first once things have stayed quiet a while
// longer.
//
// Opening a repository frees much memory in the web process too (what its
// first drawing and the large replies needed), which the system allocator
// keeps for later. A light release, which only hands that back and throws
// nothing away, follows each open in the same way (after a shorter quiet
// time), unless a full one is already due.

// Quiet time before a release.
export const RELEASE_DELAY_MS = 1500;
// Quiet time before a light release, which costs next to nothing.
export const LIGHT_DELAY_MS = 500;
// Quiet time after a release before the second one.
export const FOLLOW_UP_MS = 5000;
// Scrolling this far (in pixels, either way) since the last release asks for
// one once the scrolling stops: about 2,000 history rows.
export const SCROLL_RELEASE_PX = 64_000;

export interface ReleaseTimer {
  later(ms: number, run: () => void): () => void;
}

const realTimer: ReleaseTimer = {
  later(ms, run) {
    const handle = setTimeout(run, ms);
    return () => clearTimeout(handle);
  },
};

export class MemoryRelease {
  readonly #release: (light: boolean) => void;
  readonly #timer: ReleaseTimer;
  #cancel: (() => void) | null = null;
  // Whether the pending release is the second one.
  #second = false;
  // Whether the pending release is a light one.
  #light = false;
  #scrolled = 0;

  constructor(release: (light: boolean) => void, timer: ReleaseTimer = realTimer) {
    this.#release = release;
    this.#timer = timer;
  }

  // A large view has closed.
  request(): void {
    this.#schedule(false, false);
  }

  // A repository has opened.
  opened(): void {
    if (this.#cancel === null || this.#light) this.#schedule(false, true);
  }

  // A list moved by `pixels` (either way). A pending release, first or
  // second, waits for the scrolling to stop.
  scrolled(pixels: number): void {
    this.#scrolled += Math.abs(pixels);
    if (this.#scrolled >= SCROLL_RELEASE_PX) this.#schedule(false, false);
    else if (this.#cancel !== null) this.#schedule(this.#second, this.#light);
  }

  #schedule(second: boolean, light: boolean): void {
    this.#cancel?.();
    this.#second = second;
    this.#light = light;
    const delay = second ? FOLLOW_UP_MS : light ? LIGHT_DELAY_MS : RELEASE_DELAY_MS;
    this.#cancel = this.#timer.later(delay, () => {
      this.#cancel = null;
      if (!second) {
        if (!light) this.#scrolled = 0;
        this.#schedule(true, light);
      }
      this.#release(light);
    });
  }
}
