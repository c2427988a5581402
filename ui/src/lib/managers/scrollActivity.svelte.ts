// Whether a list is being scrolled: from a scroll event until a moment
// after the last one.
export const SCROLL_REST_MS = 200;

export class ScrollActivity {
  active = $state(false);
  #timer: ReturnType<typeof setTimeout> | undefined;

  // Called from the list's scroll handler.
  scrolled(): void {
    this.active = true;
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => (this.active = false), SCROLL_REST_MS);
  }

  dispose(): void {
    clearTimeout(this.#timer);
  }
}
