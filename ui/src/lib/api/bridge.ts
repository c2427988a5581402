// The desktop shell's page interface, as the shell's bridge script installs
// it in every page before the interface runs. Tests install a fake with
// `setBridge`.

export interface EventMessage<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T = unknown> = (message: EventMessage<T>) => void;
export type UnlistenFn = () => void;

export interface Bridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler, target?: string): Promise<UnlistenFn>;
  // Lets go of what the bridge keeps of a command's last long answer.
  forget?(command: string): void;
}

declare global {
  interface Window {
    __QUARN__?: Bridge;
  }
}

let installed: Bridge | undefined;

export function setBridge(bridge: Bridge | undefined): void {
  installed = bridge;
}

export function bridge(): Bridge {
  const found = installed ?? (typeof window === 'undefined' ? undefined : window.__QUARN__);
  if (!found) throw new Error('The desktop shell bridge is not available.');
  return found;
}
