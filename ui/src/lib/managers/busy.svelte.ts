// The one user-started operation at a time, and the error toast.
import { errorText } from '../logic/errors';
import { MessageTimers, type Clock, realClock } from '../logic/messages';

export const ERROR_MESSAGE = 'errorMessage';

export interface FieldOutcome {
  done: boolean;
  error: string;
}

export class BusyState {
  operation = $state('');
  errorMessage = $state('');
  readonly timers: MessageTimers;

  constructor(clock: Clock = realClock) {
    this.timers = new MessageTimers(clock);
  }

  get busy(): boolean {
    return this.operation !== '';
  }

  // Runs a user operation under its label. While another runs, the request
  // is dropped, not queued. A failure becomes the error toast.
  async run(label: string, step: () => Promise<void>): Promise<void> {
    const outcome = await this.runAtField(label, step);
    if (outcome.error !== '') this.showError(outcome.error);
  }

  // Like run, for a step started from a dialog's field: a failure is
  // handed back to be shown at that field, where the typed text stays,
  // instead of in the toast.
  async runAtField(label: string, step: () => Promise<void>): Promise<FieldOutcome> {
    if (this.busy) return { done: false, error: '' };
    this.operation = label;
    this.showError('');
    try {
      await step();
      return { done: true, error: '' };
    } catch (failure) {
      return { done: false, error: errorText(failure) };
    } finally {
      this.operation = '';
    }
  }

  // The same text set again keeps its running time; a new text restarts it.
  showError(message: string): void {
    if (message === this.errorMessage) return;
    this.errorMessage = message;
    this.timers.set(ERROR_MESSAGE, message, (shown) => {
      if (this.errorMessage === shown) this.errorMessage = '';
    });
  }

  dismissError(): void {
    this.showError('');
  }

  pauseError(): void {
    this.timers.pause(ERROR_MESSAGE);
  }

  resumeError(): void {
    this.timers.resume(ERROR_MESSAGE);
  }
}
