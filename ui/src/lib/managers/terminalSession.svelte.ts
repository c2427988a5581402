// One shell session of a terminal panel: it opens the pseudo-terminal,
// passes typed input and size changes on, and writes the session's output
// straight into the terminal widget (no reactive state per chunk, so that
// long output never wakes the rest of the page).
import type { Caller } from '../api/commands';
import type { EventHandler, UnlistenFn } from '../api/bridge';
import { errorText } from '../logic/errors';

interface TerminalData {
  id: string;
  data: string;
}

interface TerminalExit {
  id: string;
  message: string;
}

export interface TerminalSessionDeps {
  call: Caller;
  listen: <T>(event: string, handler: EventHandler<T>) => Promise<UnlistenFn>;
}

// What the session writes into: the terminal widget.
export interface TerminalOutput {
  write(data: string): void;
}

export class TerminalSession {
  exited = $state(false);
  error = $state('');
  readonly id: string;
  readonly #cwd: string;
  readonly #deps: TerminalSessionDeps;
  #unlisteners: UnlistenFn[] = [];
  #ended = false;

  constructor(deps: TerminalSessionDeps, id: string, cwd: string) {
    this.#deps = deps;
    this.id = id;
    this.#cwd = cwd;
  }

  async start(output: TerminalOutput, cols: number, rows: number): Promise<void> {
    await Promise.all([
      this.#subscribe<TerminalData>('terminal:data', (payload) => output.write(payload.data)),
      this.#subscribe<TerminalExit>('terminal:exit', (payload) => {
        this.exited = true;
        if (payload.message) this.error = payload.message;
      }),
    ]);
    if (this.#ended) return;
    try {
      await this.#deps.call('terminal_open', { id: this.id, cwd: this.#cwd, cols, rows });
    } catch (failure) {
      this.error = errorText(failure);
      this.exited = true;
    }
  }

  input(data: string): void {
    if (this.exited || this.#ended) return;
    this.#deps.call('terminal_write', { id: this.id, data }).catch((failure: unknown) => {
      this.error = errorText(failure);
    });
  }

  resize(cols: number, rows: number): void {
    if (this.exited || this.#ended) return;
    this.#deps.call('terminal_resize', { id: this.id, cols, rows }).catch(() => undefined);
  }

  end(): void {
    if (this.#ended) return;
    this.#ended = true;
    for (const unlisten of this.#unlisteners) unlisten();
    this.#unlisteners = [];
    this.#deps.call('terminal_close', { id: this.id }).catch(() => undefined);
  }

  async #subscribe<T extends { id: string }>(event: string, take: (payload: T) => void) {
    try {
      const unlisten = await this.#deps.listen<T>(event, (message) => {
        if (!this.#ended && message.payload.id === this.id) take(message.payload);
      });
      if (this.#ended) unlisten();
      else this.#unlisteners.push(unlisten);
    } catch {
      // Without the subscription the shell still runs; its output is lost.
    }
  }
}
