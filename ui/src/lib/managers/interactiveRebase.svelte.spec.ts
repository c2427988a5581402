import { describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import { BusyState } from './busy.svelte';
import { InteractiveRebase } from './interactiveRebase.svelte';
import type { RepositoryState } from './repository.svelte';

describe('interactive rebase start', () => {
  it('a refused start is told once, in the open dialog', async () => {
    const refusal = 'Cannot rebase: you have unstaged changes.';
    const call = callerFor((command) =>
      command === 'start_interactive_rebase' ? Promise.reject(refusal) : Promise.resolve([]),
    );
    const busy = new BusyState();
    const repository = {
      hasRepository: true,
      activePath: '/repo',
      apply: () => undefined,
      refresh: () => Promise.resolve(),
    } as unknown as RepositoryState;
    const rebase = new InteractiveRebase({ call, busy, repository });
    rebase.open = true;
    rebase.base = 'main';
    await rebase.start([{ action: 'pick', hash: 'a1', message: null }]);
    expect(rebase.open).toBe(true);
    expect(rebase.error).toBe(refusal);
    expect(busy.errorMessage).toBe('');
  });
});
