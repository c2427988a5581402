// The desktop shell's update service, as the update toast uses it. This
// program ships no update service: the shell refuses the check, and the
// interface ignores the refusal (see managers/update.svelte).
import type { DownloadEvent, UpdateOffer } from '../logic/update';
import { bridge, type EventMessage } from './bridge';

export interface Updater {
  // Null when no newer version exists.
  check(): Promise<UpdateOffer | null>;
  // Completes once the update is installed; the progress reports arrive on
  // the way.
  downloadAndInstall(rid: number, onEvent: (event: DownloadEvent) => void): Promise<void>;
  // Lets the service forget an offered update.
  release(rid: number): Promise<void>;
}

let channels = 0;

export const desktopUpdater: Updater = {
  async check() {
    const offer = (await bridge().invoke('plugin:updater|check')) as UpdateOffer | null;
    return offer ?? null;
  },
  // The reports come as events of a channel named for this one download.
  async downloadAndInstall(rid, onEvent) {
    const channel = `quarn://update-download/${++channels}`;
    const unlisten = await bridge().listen(channel, (message: EventMessage) =>
      onEvent(message.payload as DownloadEvent),
    );
    try {
      await bridge().invoke('plugin:updater|download_and_install', { rid, onEvent: channel });
    } finally {
      unlisten();
    }
  },
  async release(rid) {
    await bridge().invoke('plugin:resources|close', { rid });
  },
};
