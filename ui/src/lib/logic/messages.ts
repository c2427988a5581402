// Self-clearing messages: each named message disappears 6 s after it was
// set, not counting the time it was paused (the error toast pauses while the
// pointer is over it). A timer only clears the message it was started for.

export const MESSAGE_DURATION_MS = 6000;

// The dialogs' own messages, each under one name wherever it is set: a line
// patch dialog in either mode, the global search, a credential dialog of a
// remote action or of a clone.
export const LINE_PATCH_ERROR = 'linePatchError';
export const GLOBAL_SEARCH_ERROR = 'globalSearchError';
export const CREDENTIAL_DIALOG_ERROR = 'credDialogError';

export interface Clock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const realClock: Clock = {
  now: () => performance.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

interface Entry {
  message: string;
  remaining: number;
  startedAt: number;
  clearIfCurrent: (message: string) => void;
  timer: unknown;
}

export class MessageTimers {
  #entries = new Map<string, Entry>();
  #clock: Clock;

  constructor(clock: Clock = realClock) {
    this.#clock = clock;
  }

  set(name: string, message: string, clearIfCurrent: (message: string) => void): void {
    this.#stop(name);
    this.#entries.delete(name);
    if (message === '') return;
    const entry: Entry = {
      message,
      remaining: MESSAGE_DURATION_MS,
      startedAt: this.#clock.now(),
      clearIfCurrent,
      timer: undefined,
    };
    this.#entries.set(name, entry);
    this.#start(name, entry);
  }

  pause(name: string): void {
    const entry = this.#entries.get(name);
    if (!entry || entry.timer === undefined) return;
    this.#stop(name);
    entry.remaining = Math.max(0, entry.remaining - (this.#clock.now() - entry.startedAt));
  }

  resume(name: string): void {
    const entry = this.#entries.get(name);
    if (!entry || entry.timer !== undefined) return;
    entry.startedAt = this.#clock.now();
    this.#start(name, entry);
  }

  // The share of the message's time still left, 1 to 0.
  remainingShare(name: string): number {
    const entry = this.#entries.get(name);
    return entry ? entry.remaining / MESSAGE_DURATION_MS : 0;
  }

  dispose(): void {
    for (const name of this.#entries.keys()) this.#stop(name);
    this.#entries.clear();
  }

  #start(name: string, entry: Entry): void {
    entry.timer = this.#clock.setTimeout(() => {
      entry.timer = undefined;
      if (this.#entries.get(name) === entry) this.#entries.delete(name);
      entry.clearIfCurrent(entry.message);
    }, entry.remaining);
  }

  #stop(name: string): void {
    const entry = this.#entries.get(name);
    if (entry?.timer === undefined) return;
    this.#clock.clearTimeout(entry.timer);
    entry.timer = undefined;
  }
}
