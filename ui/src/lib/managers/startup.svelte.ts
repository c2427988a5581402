// The pending start-up request: what the command line of the first start or
// a later start handed over. Taken from the backend (which clears it), kept
// until the interface is ready, retried while a user operation runs.
import type { Caller } from '../api/commands';
import { askStartup, claimEarly } from '../api/startupEarly';
import type { StartupCloneRequest } from '../api/types';

export const RETRY_MS = 100;

export interface StartupDeps {
  call: Caller;
  isBusy: () => boolean;
  open: (path: string) => Promise<void>;
  clone: (request: StartupCloneRequest) => Promise<void>;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

export class StartupRequests {
  pendingPath = $state('');
  pendingClone = $state.raw<StartupCloneRequest | null>(null);
  ready = $state(false);

  #deps: StartupDeps;
  #retry: unknown = undefined;

  constructor(deps: StartupDeps) {
    this.#deps = deps;
  }

  markReady(): void {
    this.ready = true;
  }

  async take(): Promise<void> {
    // Both are asked together, and each answer is kept even when the other
    // call fails: each call has already cleared the backend's copy.
    const answers = claimEarly() ?? askStartup(this.#deps.call);
    const [path, clone] = await answers;
    if (clone.status === 'fulfilled' && clone.value) {
      this.pendingClone = clone.value;
      this.pendingPath = '';
    } else if (path.status === 'fulfilled' && path.value) {
      this.pendingPath = path.value;
    }
    if (path.status === 'rejected' || clone.status === 'rejected') return;
    await this.act();
  }

  async act(): Promise<void> {
    if (!this.ready || (!this.pendingClone && this.pendingPath === '')) return;
    if (this.#deps.isBusy()) {
      if (this.#retry === undefined) {
        const schedule = this.#deps.setTimeout ?? ((run, ms) => setTimeout(run, ms));
        this.#retry = schedule(() => {
          this.#retry = undefined;
          void this.take();
        }, RETRY_MS);
      }
      return;
    }
    const clone = this.pendingClone;
    if (clone) {
      this.pendingClone = null;
      await this.#deps.clone(clone);
      return;
    }
    const path = this.pendingPath;
    this.pendingPath = '';
    await this.#deps.open(path);
  }

  dispose(): void {
    if (this.#retry === undefined) return;
    const cancel =
      this.#deps.clearTimeout ??
      ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
    cancel(this.#retry);
    this.#retry = undefined;
  }
}
