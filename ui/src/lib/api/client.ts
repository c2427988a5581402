// The backend command client: the one way the interface reaches the backend.
// Every command goes through `invokeCommand`, which times it and reports the
// call as a telemetry span while telemetry is on; the three telemetry
// commands go straight to the bridge and are never suspended.
import type { FrontendLog, FrontendSpan } from './types';
import { bridge, type EventHandler, type UnlistenFn } from './bridge';

export type { FrontendLog, FrontendSpan };

let suspended = false;
let telemetryOn = false;
let enablingChain: Promise<void> = Promise.resolve();

export function suspend(): void {
  suspended = true;
}

export function resume(): void {
  suspended = false;
}

export function setTelemetry(on: boolean): void {
  telemetryOn = on;
  enablingChain = bridge()
    .invoke('set_telemetry_enabled', { enabled: on })
    .then(
      () => undefined,
      () => undefined,
    );
}

function randomHex(bytes: number): string {
  const values = crypto.getRandomValues(new Uint8Array(bytes));
  return Array.from(values, (value) => value.toString(16).padStart(2, '0')).join('');
}

function sendSpan(span: FrontendSpan): void {
  void enablingChain
    .then(() => bridge().invoke('emit_frontend_span', { span }))
    .catch(() => undefined);
}

// Sends a frontend log record while telemetry is on; never waits, never fails.
export function sendFrontendLog(log: FrontendLog): void {
  if (!telemetryOn) return;
  void enablingChain
    .then(() => bridge().invoke('emit_frontend_log', { log }))
    .catch(() => undefined);
}

export function invokeCommand<T = unknown>(
  command: string,
  args?: Record<string, unknown>,
): Promise<T> {
  if (suspended) return new Promise<T>(() => {});
  if (!telemetryOn) return bridge().invoke(command, args) as Promise<T>;

  const startedAtMs = Date.now();
  const started = performance.now();
  const traceId = randomHex(16);
  const spanId = randomHex(8);
  const finish = (success: boolean) =>
    sendSpan({
      name: command,
      traceId,
      spanId,
      startedAtMs,
      durationMs: performance.now() - started,
      success,
    });
  return (bridge().invoke(command, args) as Promise<T>).then(
    (result) => {
      finish(true);
      return result;
    },
    (error: unknown) => {
      finish(false);
      throw error;
    },
  );
}

// Once a view that showed a long answer closes, the bridge may drop what it
// keeps of that answer for a reload of the same text. Without a shell there
// is nothing kept.
export function forgetAnswer(command: string): void {
  try {
    bridge().forget?.(command);
  } catch {
    // No bridge.
  }
}

// Asks the web process to collect its heap and give the freed memory back;
// whether it did. A light release only gives back what is already free,
// keeping the heap and the engine's caches. Without a shell, or one that
// cannot, nothing happens.
export function releaseMemory(light = false): Promise<boolean> {
  try {
    return (
      bridge().invoke(
        'plugin:ipc|release_memory',
        light ? { light } : undefined,
      ) as Promise<boolean>
    ).then(
      (released) => released === true,
      () => false,
    );
  } catch {
    return Promise.resolve(false);
  }
}

export function listen<T = unknown>(
  event: string,
  handler: EventHandler<T>,
  target?: string,
): Promise<UnlistenFn> {
  return bridge().listen(event, handler as EventHandler, target);
}
