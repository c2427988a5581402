// The pending start-up request: what the command line of the first start or
// a later start handed over. Taken from the backend (which clears it) and
// kept until the interface is ready to act on it.
import { invokeCommand } from './backend';

export interface StartupCloneRequest {
  remoteUrl: string;
  parentPath: string;
  directoryName: string;
}

export type StartupRequest =
  { kind: 'repository'; path: string } | { kind: 'clone'; clone: StartupCloneRequest };

export type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

export class StartupRequests {
  pendingPath = $state<string | null>(null);
  pendingClone = $state<StartupCloneRequest | null>(null);
  ready = $state(false);
  // The last request acted on, for the interface to show.
  current = $state<StartupRequest | null>(null);

  #invoke: Invoke;

  constructor(invoke: Invoke = invokeCommand) {
    this.#invoke = invoke;
  }

  markReady(): void {
    this.ready = true;
  }

  async take(): Promise<void> {
    let path: string | null;
    let clone: StartupCloneRequest | null;
    try {
      [path, clone] = await Promise.all([
        this.#invoke<string | null>('take_startup_repository'),
        this.#invoke<StartupCloneRequest | null>('take_startup_clone'),
      ]);
    } catch {
      return;
    }
    if (clone) {
      this.pendingClone = clone;
      this.pendingPath = null;
    } else if (path) {
      this.pendingPath = path;
    }
    if (!this.ready) return;
    if (this.pendingClone) {
      this.current = { kind: 'clone', clone: this.pendingClone };
      this.pendingClone = null;
    } else if (this.pendingPath) {
      this.current = { kind: 'repository', path: this.pendingPath };
      this.pendingPath = null;
    }
  }
}
