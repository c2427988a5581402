import { beforeEach, describe, expect, it } from 'vitest';
import type { BisectState } from '../api/types';
import { memoryStore, repoBundle, repoStatus, shellHarness, type Handler } from '../testing/shell';
import { Bisect } from './bisect.svelte';

const running: BisectState = {
  active: true,
  finished: false,
  current: { hash: 'c', short_hash: 'c', summary: 's', author_name: 'a', date: '' },
  culprit: null,
  remaining_revisions: 3,
  remaining_steps: 2,
  message: '',
};

function setup(handlers: Record<string, Handler>) {
  const shell = shellHarness({ get_status: () => Promise.resolve(repoStatus('/r')), ...handlers });
  shell.repository.applyBundle('/r', repoBundle('/r'), 10);
  return { ...shell, bisect: new Bisect(shell) };
}

beforeEach(() => void memoryStore());

describe('the bisect steps', () => {
  it('picks a running bisect up when the dialog opens', async () => {
    const shell = setup({ get_bisect_state: () => Promise.resolve(running) });
    await shell.bisect.show();
    expect(shell.bisect.state).toEqual(running);
    expect(shell.bisect.loading).toBe(false);
  });

  it('repeats a failed start inside the dialog and keeps the state', async () => {
    const shell = setup({
      get_bisect_state: () => Promise.resolve({ ...running, active: false, current: null }),
      start_bisect: () => Promise.reject(new Error('Git command failed: bad revision')),
    });
    await shell.bisect.show();
    await shell.bisect.start('nope', 'HEAD');
    expect(shell.busy.errorMessage).toBe('Git command failed: bad revision');
    expect(shell.bisect.error).toBe('Git command failed: bad revision');
    expect(shell.bisect.state?.active).toBe(false);
  });

  it('closes and forgets the state after a reset', async () => {
    const shell = setup({
      get_bisect_state: () => Promise.resolve(running),
      reset_bisect: () => Promise.resolve(repoStatus('/r')),
    });
    await shell.bisect.show();
    await shell.bisect.reset();
    expect(shell.bisect.open).toBe(false);
    expect(shell.bisect.state).toBeNull();
  });
});
