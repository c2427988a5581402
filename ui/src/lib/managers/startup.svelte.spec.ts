import { describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { StartupCloneRequest } from '../api/types';
import { takeEarly } from '../api/startupEarly';
import { RETRY_MS, StartupRequests } from './startup.svelte';

const clone = { remoteUrl: 'https://example.com/r.git', parentPath: '/tmp', directoryName: 'r' };

// A backend whose take commands answer from queues (an Error rejects), and a
// record of what the interface did with the requests.
function setup(answers: Record<string, unknown[]>, busy = { value: false }) {
  const done: string[] = [];
  const timers: { run: () => void; ms: number }[] = [];
  const requests = new StartupRequests({
    call: callerFor((command) => {
      const next = (answers[command] ?? []).shift() ?? null;
      return next instanceof Error ? Promise.reject(next.message) : Promise.resolve(next);
    }),
    isBusy: () => busy.value,
    open: (path) => {
      done.push(`open ${path}`);
      return Promise.resolve();
    },
    clone: (request: StartupCloneRequest) => {
      done.push(`clone ${request.remoteUrl}`);
      return Promise.resolve();
    },
    setTimeout: (run, ms) => timers.push({ run, ms }),
  });
  return { requests, done, timers };
}

describe('take-start-up-request', () => {
  it('keeps a request taken before the splash closes and acts on it once ready', async () => {
    const { requests, done } = setup({ take_startup_repository: ['/repo'] });
    await requests.take();
    expect(done).toEqual([]);
    expect(requests.pendingPath).toBe('/repo');
    requests.markReady();
    await requests.take();
    expect(done).toEqual(['open /repo']);
    expect(requests.pendingPath).toBe('');
  });

  it('lets a clone win over a path handed over at the same time', async () => {
    const { requests, done } = setup({
      take_startup_repository: ['/repo'],
      take_startup_clone: [clone],
    });
    requests.markReady();
    await requests.take();
    expect(done).toEqual(['clone https://example.com/r.git']);
    expect(requests.pendingPath).toBe('');
  });

  it('keeps what one take returned when the other fails, and acts on nothing', async () => {
    const { requests, done } = setup({
      take_startup_repository: ['/repo'],
      take_startup_clone: [new Error('broken')],
    });
    requests.markReady();
    await requests.take();
    expect(done).toEqual([]);
    expect(requests.pendingPath).toBe('/repo');
    await requests.take();
    expect(done).toEqual(['open /repo']);
  });

  it('uses the answers asked for by the entry once, without asking again', async () => {
    const asked: string[] = [];
    takeEarly(
      callerFor((command) => {
        asked.push(command);
        return Promise.resolve(command === 'take_startup_repository' ? '/early' : null);
      }),
    );
    const { requests, done } = setup({ take_startup_repository: ['/later'] });
    requests.markReady();
    await requests.take();
    await requests.take();
    expect(asked.sort()).toEqual(['take_startup_clone', 'take_startup_repository']);
    expect(done).toEqual(['open /early', 'open /later']);
  });

  it('retries once every 100 ms while an operation is busy', async () => {
    const busy = { value: true };
    const { requests, done, timers } = setup({ take_startup_repository: ['/repo'] }, busy);
    requests.markReady();
    await requests.take();
    await requests.take();
    expect(timers.map((timer) => timer.ms)).toEqual([RETRY_MS]);
    expect(done).toEqual([]);
    busy.value = false;
    timers[0].run();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(done).toEqual(['open /repo']);
  });
});
