import { describe, expect, it } from 'vitest';
import type { Updater } from '../api/updater';
import type { DownloadEvent, UpdateOffer as Offer } from '../logic/update';
import { MessageTimers } from '../logic/messages';
import { fakeClock } from '../testing/clock';
import { UpdateOffer } from './update.svelte';

// An update service that offers what the test gives it; each download waits
// until the test ends it.
function fakeService(offers: (Offer | null | Error)[]) {
  const released: number[] = [];
  let finish: (failure?: Error) => void = () => undefined;
  let report: (event: DownloadEvent) => void = () => undefined;
  let downloads = 0;
  const updater: Updater = {
    check: () => {
      const next = offers.shift() ?? null;
      return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
    },
    downloadAndInstall: (_rid, onEvent) =>
      new Promise<void>((resolve, reject) => {
        downloads++;
        report = onEvent;
        finish = (failure) => (failure ? reject(failure) : resolve());
      }),
    release: (rid) => {
      released.push(rid);
      return Promise.resolve();
    },
  };
  return {
    updater,
    released,
    report: (event: DownloadEvent) => report(event),
    finish: (failure?: Error) => finish(failure),
    downloads: () => downloads,
  };
}

const OFFER = { rid: 1, version: '2026.10.1', currentVersion: '2026.9.9' };
const settle = () => new Promise((resolve) => setTimeout(resolve));

function setup(offers: (Offer | null | Error)[]) {
  const { clock, advance, pending } = fakeClock();
  const service = fakeService(offers);
  const update = new UpdateOffer({ updater: service.updater, timers: new MessageTimers(clock) });
  return { update, service, advance, pending };
}

describe('the update check', () => {
  it('shows nothing when the shell refuses it or finds nothing', async () => {
    for (const answer of [new Error('Command plugin:updater|check not allowed by ACL'), null]) {
      const { update, pending } = setup([answer]);
      await update.check();
      expect(update.shown).toBe(false);
      expect(update.state.error).toBe('');
      expect(pending()).toBe(0);
    }
  });

  it('offers the update and lets go of an older handle', async () => {
    const { update, service } = setup([OFFER, { ...OFFER, rid: 2 }]);
    await update.check();
    expect(update.state).toMatchObject({ shown: true, phase: 'available', version: '2026.10.1' });
    update.dismiss();
    await update.check();
    expect(update.shown).toBe(true);
    expect(service.released).toEqual([1]);
  });
});

describe('the download', () => {
  it('cannot be dismissed while it runs, and ends installed', async () => {
    const { update, service } = setup([OFFER]);
    await update.check();
    const install = update.install();
    service.report({ event: 'Progress', data: { chunkLength: 10 } });
    expect(update.state.progress).toBe(0);
    service.report({ event: 'Started', data: { contentLength: 40 } });
    service.report({ event: 'Progress', data: { chunkLength: 10 } });
    update.dismiss();
    void update.install();
    expect(update.state).toMatchObject({ shown: true, phase: 'downloading', progress: 25 });
    expect(service.downloads()).toBe(1);
    service.finish();
    await install;
    expect(update.state).toMatchObject({ phase: 'installed', progress: 100 });
    update.dismiss();
    expect(update.shown).toBe(false);
  });

  it('a failure shows for 6 s, and Try again within them starts again', async () => {
    const { update, service, advance } = setup([OFFER]);
    await update.check();
    let install = update.install();
    service.finish(new Error('disk full'));
    await install;
    expect(update.state).toMatchObject({ phase: 'error', error: 'disk full', shown: true });
    advance(5999);
    expect(update.shown).toBe(true);
    install = update.install();
    advance(10000);
    expect(update.state).toMatchObject({ phase: 'downloading', shown: true });
    service.finish(new Error(''));
    await install;
    await settle();
    // An empty failure text: the toast's own timer takes it away.
    expect(update.state).toMatchObject({ phase: 'error', error: '', shown: true });
    advance(6000);
    expect(update.shown).toBe(false);
    expect(update.state.phase).toBe('error');
  });

  it('dismissed early, the error text still goes after 6 s', async () => {
    const { update, service, advance, pending } = setup([OFFER]);
    await update.check();
    const install = update.install();
    service.finish(new Error('disk full'));
    await install;
    update.dismiss();
    expect(pending()).toBe(1);
    advance(6000);
    expect(update.state.error).toBe('');
    expect(pending()).toBe(0);
  });
});
