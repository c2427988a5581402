// The update offer: what the update toast shows, step by step from the check
// through the download to the installed update or its failure. Every step is
// a function from one state to the next; the manager owns the timers and the
// calls (see managers/update.svelte).

export type UpdatePhase = 'available' | 'downloading' | 'installed' | 'error';

// What the update service's check answers with when a newer version exists.
export interface UpdateOffer {
  // The service's handle of the offered update.
  rid: number;
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

// The download's progress reports. Any report of another kind means the
// download is complete.
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: string; data?: unknown };

export interface UpdateState {
  phase: UpdatePhase;
  version: string;
  currentVersion: string;
  // 0 to 100.
  progress: number;
  error: string;
  shown: boolean;
  // The bytes the download announced, 0 while none were announced.
  total: number;
  received: number;
}

export const NO_UPDATE: UpdateState = {
  phase: 'available',
  version: '',
  currentVersion: '',
  progress: 0,
  error: '',
  shown: false,
  total: 0,
  received: 0,
};

// A newer version was found: offer it.
export function offered(state: UpdateState, offer: UpdateOffer): UpdateState {
  return {
    ...state,
    version: offer.version,
    currentVersion: offer.currentVersion,
    progress: 0,
    error: '',
    phase: 'available',
    shown: true,
  };
}

export function downloadStarted(state: UpdateState): UpdateState {
  return {
    ...state,
    phase: 'downloading',
    progress: 0,
    error: '',
    shown: true,
    total: 0,
    received: 0,
  };
}

// The received share of the announced total, at most 99 until the
// installation has ended; 0 while no total was announced.
export function downloadProgress(state: UpdateState, event: DownloadEvent): UpdateState {
  if (event.event === 'Started') {
    const announced = (event.data as { contentLength?: number | null } | undefined)?.contentLength;
    return { ...state, progress: 0, total: positive(announced), received: 0 };
  }
  if (event.event === 'Progress') {
    const chunk = positive((event.data as { chunkLength?: number } | undefined)?.chunkLength);
    const received = state.received + chunk;
    const progress = state.total > 0 ? Math.min(99, Math.round((received / state.total) * 100)) : 0;
    return { ...state, received, progress };
  }
  return { ...state, progress: 100 };
}

export function installed(state: UpdateState): UpdateState {
  return { ...state, progress: 100, phase: 'installed' };
}

export function failed(state: UpdateState, message: string): UpdateState {
  return { ...state, phase: 'error', error: message };
}

// Later, Got it, Close and the header's close button: the toast goes unless
// a download runs; the state stays.
export function dismissed(state: UpdateState): UpdateState {
  return state.phase === 'downloading' ? state : { ...state, shown: false };
}

// The two error timers: which of them has something to watch.
export function errorWatch(state: UpdateState): { error: boolean; toast: boolean } {
  return { error: state.error !== '', toast: state.shown && state.phase === 'error' };
}

// Any change of these restarts both timers.
export function watchedChanged(before: UpdateState, after: UpdateState): boolean {
  return (
    before.error !== after.error || before.phase !== after.phase || before.shown !== after.shown
  );
}

// The error text's timer ran out: the text goes if it is still the one it
// watched, and the toast goes while it still shows the error.
export function errorExpired(state: UpdateState, watched: string): UpdateState {
  const error = state.error === watched ? '' : state.error;
  return { ...state, error, shown: state.phase === 'error' ? false : state.shown };
}

// The error toast's timer ran out.
export function errorToastExpired(state: UpdateState): UpdateState {
  return state.phase === 'error' ? { ...state, shown: false } : state;
}

function positive(value: number | null | undefined): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

// What the toast draws.
export type UpdateIcon = 'spinner' | 'check' | 'alert' | 'update';
export type UpdateButton = 'later' | 'install' | 'gotIt' | 'close' | 'tryAgain';

export interface UpdateToastView {
  // Where the version text comes from.
  version:
    | { kind: 'both'; current: string; offered: string }
    | { kind: 'offered'; offered: string }
    | { kind: 'unknown' };
  // The error text; empty when the state has none.
  error: string;
  icon: UpdateIcon;
  // Announced assertively in the error state, politely otherwise.
  alert: boolean;
  closable: boolean;
  buttons: UpdateButton[];
  // Both buttons wait while the download runs.
  buttonsDisabled: boolean;
  // Shown while downloading and once installed.
  progress: null | {
    value: number;
    indeterminate: boolean;
    label: { kind: 'complete' } | { kind: 'percent'; value: number } | { kind: 'waiting' };
  };
}

export function clampedProgress(progress: number): number {
  return Number.isFinite(progress) ? Math.min(100, Math.max(0, Math.round(progress))) : 0;
}

export function toastView(state: UpdateState): UpdateToastView {
  const { phase } = state;
  const value = clampedProgress(state.progress);
  const version =
    state.currentVersion && state.version
      ? { kind: 'both' as const, current: state.currentVersion, offered: state.version }
      : state.version
        ? { kind: 'offered' as const, offered: state.version }
        : { kind: 'unknown' as const };
  const progress =
    phase === 'downloading' || phase === 'installed'
      ? {
          value,
          indeterminate: phase === 'downloading' && value === 0,
          label:
            phase === 'installed'
              ? { kind: 'complete' as const }
              : value > 0
                ? { kind: 'percent' as const, value }
                : { kind: 'waiting' as const },
        }
      : null;
  const buttons: UpdateButton[] =
    phase === 'installed'
      ? ['gotIt']
      : phase === 'error'
        ? ['close', 'tryAgain']
        : ['later', 'install'];
  const icons: Record<UpdatePhase, UpdateIcon> = {
    available: 'update',
    downloading: 'spinner',
    installed: 'check',
    error: 'alert',
  };
  return {
    version,
    error: state.error,
    icon: icons[phase],
    alert: phase === 'error',
    closable: phase !== 'downloading',
    buttons,
    buttonsDisabled: phase === 'downloading',
    progress,
  };
}
