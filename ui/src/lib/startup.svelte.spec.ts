import { describe, expect, it } from 'vitest';
import { StartupRequests, type Invoke } from './startup.svelte';

function backend(answers: Record<string, unknown[]>): Invoke {
  return <T>(command: string) => {
    const queue = answers[command] ?? [];
    const next = queue.length > 0 ? queue.shift() : null;
    if (next instanceof Error) return Promise.reject(next.message);
    return Promise.resolve(next as T);
  };
}

const clone = { remoteUrl: 'https://example.com/r.git', parentPath: '/tmp', directoryName: 'r' };

describe('StartupRequests', () => {
  it('keeps a request taken before the splash closes until the interface is ready', async () => {
    const requests = new StartupRequests(
      backend({ take_startup_repository: ['/repo', null], take_startup_clone: [null, null] }),
    );
    await requests.take();
    expect(requests.current).toBeNull();
    expect(requests.pendingPath).toBe('/repo');
    requests.markReady();
    await requests.take();
    expect(requests.current).toEqual({ kind: 'repository', path: '/repo' });
    expect(requests.pendingPath).toBeNull();
  });

  it('lets a clone win over a path handed over at the same time', async () => {
    const requests = new StartupRequests(
      backend({ take_startup_repository: ['/repo'], take_startup_clone: [clone] }),
    );
    requests.markReady();
    await requests.take();
    expect(requests.current).toEqual({ kind: 'clone', clone });
    expect(requests.pendingPath).toBeNull();
  });

  it('changes nothing when a take fails', async () => {
    const requests = new StartupRequests(
      backend({ take_startup_repository: ['/repo'], take_startup_clone: [new Error('broken')] }),
    );
    requests.markReady();
    await requests.take();
    expect(requests.current).toBeNull();
    expect(requests.pendingPath).toBeNull();
  });
});
