import { type Clock, realClock } from '../logic/messages';

// Whether a list is being scrolled: from a scroll event until a moment
// after the last one.
export const SCROLL_REST_MS = 200;

export class ScrollActivity {
  active = $state(false);
  #timer: unknown;
  readonly #clock: Clock;

  constructor(clock: Clock = realClock) {
    this.#clock = clock;
  }

  // Called from the list's scroll handler. While an element inside the list
  // holds the focus the list does not count as scrolling: its rows keep the
  // screen's order (see drawOrder), since moving the focused element would
  // drop the focus.
  scrolled(list: Element): void {
    const focused = document.activeElement;
    if (focused !== null && focused !== list && list.contains(focused)) return;
    this.active = true;
    this.#clock.clearTimeout(this.#timer);
    this.#timer = this.#clock.setTimeout(() => (this.active = false), SCROLL_REST_MS);
  }

  dispose(): void {
    this.#clock.clearTimeout(this.#timer);
  }
}
