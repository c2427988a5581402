import { describe, expect, it } from 'vitest';
import {
  dismissed,
  type DownloadEvent,
  downloadProgress,
  downloadStarted,
  errorExpired,
  errorToastExpired,
  failed,
  installed,
  NO_UPDATE,
  offered,
  toastView,
  type UpdateState,
} from './update';

const OFFER = { rid: 7, version: '2026.10.1', currentVersion: '2026.9.9' };
const started = (contentLength?: number | null): DownloadEvent => ({
  event: 'Started',
  data: contentLength === undefined ? {} : { contentLength },
});
const chunk = (chunkLength: number): DownloadEvent => ({
  event: 'Progress',
  data: { chunkLength },
});
const run = (events: DownloadEvent[]) =>
  events.reduce(downloadProgress, downloadStarted(offered(NO_UPDATE, OFFER)));

describe('the download progress', () => {
  it.each([
    ['no total announced', [chunk(500)], 0],
    ['a chunk before the start', [chunk(500), started(1000)], 0],
    ['a total without size', [started(null), chunk(400)], 0],
    ['a quarter', [started(1000), chunk(250)], 25],
    ['rounded', [started(3), chunk(1)], 33],
    ['the last byte still waits for the installation', [started(1000), chunk(999), chunk(1)], 99],
    ['bytes beyond the total', [started(100), chunk(80), chunk(300)], 99],
    ['a new start begins again', [started(100), chunk(80), started(200), chunk(50)], 25],
    ['the final report', [started(100), chunk(10), { event: 'Finished' }], 100],
  ])('%s: %i %%', (_name, events, progress) => {
    expect(run(events).progress).toBe(progress);
  });

  it('ends installed at 100, or failed with its text', () => {
    const halfway = run([started(100), chunk(50)]);
    expect(installed(halfway)).toMatchObject({ phase: 'installed', progress: 100 });
    expect(failed(halfway, 'signature mismatch')).toMatchObject({
      phase: 'error',
      error: 'signature mismatch',
      progress: 50,
    });
  });
});

describe('dismissing and the error timers', () => {
  const shown = offered(NO_UPDATE, OFFER);
  const error = failed(downloadStarted(shown), 'disk full');
  it.each<[string, UpdateState, (state: UpdateState) => UpdateState, Partial<UpdateState>]>([
    ['Later hides the offer', shown, dismissed, { shown: false, phase: 'available' }],
    ['a running download stays', downloadStarted(shown), dismissed, { shown: true }],
    ['Got it', installed(downloadStarted(shown)), dismissed, { shown: false, phase: 'installed' }],
    [
      'the error text runs out',
      error,
      (s) => errorExpired(s, 'disk full'),
      { error: '', shown: false },
    ],
    [
      'an older error text does not clear a newer one',
      error,
      (s) => errorExpired(s, 'network down'),
      { error: 'disk full', shown: false },
    ],
    ['the toast timer in the error state', error, errorToastExpired, { shown: false }],
    [
      'the toast timer after Try again',
      downloadStarted(error),
      errorToastExpired,
      { shown: true, phase: 'downloading' },
    ],
  ])('%s', (_name, before, step, expected) => {
    expect(step(before)).toMatchObject(expected);
  });
});

describe('the toast', () => {
  it.each<[string, UpdateState, object]>([
    [
      'an offer',
      offered(NO_UPDATE, OFFER),
      {
        version: { kind: 'both', current: '2026.9.9', offered: '2026.10.1' },
        icon: 'update',
        alert: false,
        closable: true,
        buttons: ['later', 'install'],
        buttonsDisabled: false,
        progress: null,
      },
    ],
    [
      'waiting for the size',
      downloadStarted(offered(NO_UPDATE, { ...OFFER, currentVersion: '' })),
      {
        version: { kind: 'offered', offered: '2026.10.1' },
        icon: 'spinner',
        closable: false,
        buttonsDisabled: true,
        progress: { value: 0, indeterminate: true, label: { kind: 'waiting' } },
      },
    ],
    [
      'a progress beyond the scale',
      { ...downloadStarted(offered(NO_UPDATE, OFFER)), progress: 140.4 },
      { progress: { value: 100, indeterminate: false, label: { kind: 'percent', value: 100 } } },
    ],
    [
      'installed',
      installed(downloadStarted(offered(NO_UPDATE, OFFER))),
      { icon: 'check', buttons: ['gotIt'], progress: { label: { kind: 'complete' } } },
    ],
    [
      'failed',
      failed(downloadStarted(offered(NO_UPDATE, { ...OFFER, version: '' })), ''),
      {
        version: { kind: 'unknown' },
        icon: 'alert',
        alert: true,
        closable: true,
        buttons: ['close', 'tryAgain'],
        progress: null,
      },
    ],
  ])('%s', (_name, state, expected) => {
    expect(toastView(state)).toMatchObject(expected);
  });
});
