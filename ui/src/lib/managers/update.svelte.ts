// The update offer of this start: the check, the download with its
// progress, the toast's buttons and the two timers that take a failed
// installation off the screen after 6 s.
import type { Updater } from '../api/updater';
import { errorText } from '../logic/errors';
import type { MessageTimers } from '../logic/messages';
import {
  dismissed,
  downloadProgress,
  downloadStarted,
  errorExpired,
  errorToastExpired,
  errorWatch,
  failed,
  installed,
  NO_UPDATE,
  offered,
  toastView,
  type UpdateState,
  watchedChanged,
} from '../logic/update';

export const UPDATE_ERROR = 'updateError';
export const UPDATE_ERROR_TOAST = 'updateErrorToast';

export interface UpdateDeps {
  updater: Updater;
  // The window's named message timers.
  timers: MessageTimers;
}

export class UpdateOffer {
  state = $state<UpdateState>(NO_UPDATE);
  readonly view = $derived(toastView(this.state));
  #deps: UpdateDeps;
  // The service's handle of the update on offer.
  #held: number | null = null;
  #checking = false;
  #downloading = false;

  constructor(deps: UpdateDeps) {
    this.#deps = deps;
  }

  get shown(): boolean {
    return this.state.shown;
  }

  // Once per start, not awaited. Without an update service the check fails,
  // and that shows nothing and writes nothing.
  async check(): Promise<void> {
    if (this.#checking || this.#downloading) return;
    this.#checking = true;
    try {
      const offer = await this.#deps.updater.check();
      if (!offer) return;
      if (this.#held !== null && this.#held !== offer.rid) this.#release(this.#held);
      this.#held = offer.rid;
      this.#set(offered(this.state, offer));
    } catch {
      // No update service: nothing to offer.
    } finally {
      this.#checking = false;
    }
  }

  // Install, and Try again after a failure.
  async install(): Promise<void> {
    const rid = this.#held;
    if (rid === null || this.#downloading) return;
    this.#downloading = true;
    this.#set(downloadStarted(this.state));
    try {
      await this.#deps.updater.downloadAndInstall(rid, (event) =>
        this.#set(downloadProgress(this.state, event)),
      );
      this.#set(installed(this.state));
    } catch (failure) {
      this.#set(failed(this.state, errorText(failure)));
    } finally {
      this.#downloading = false;
    }
  }

  dismiss(): void {
    this.#set(dismissed(this.state));
  }

  #release(rid: number): void {
    this.#deps.updater.release(rid).catch(() => undefined);
  }

  #set(next: UpdateState): void {
    const before = this.state;
    this.state = next;
    if (watchedChanged(before, next)) this.#restartTimers();
  }

  // Each timer runs only while it has something to watch.
  #restartTimers(): void {
    const { timers } = this.#deps;
    const watch = errorWatch(this.state);
    timers.set(UPDATE_ERROR, watch.error ? this.state.error : '', (watched) =>
      this.#set(errorExpired(this.state, watched)),
    );
    timers.set(UPDATE_ERROR_TOAST, watch.toast ? this.state.phase : '', () =>
      this.#set(errorToastExpired(this.state)),
    );
  }
}
