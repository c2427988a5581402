import { describe, expect, it } from 'vitest';
import type { Caller } from '../api/commands';
import type { RepoStatus } from '../api/types';
import { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';
import { Sequencer } from './sequencer';

function setup(
  state: { rebase?: boolean; cherryPick?: boolean; conflicts?: boolean },
  answer = true,
) {
  const calls: string[] = [];
  const busy = new BusyState();
  const labels: string[] = [];
  const run = busy.run.bind(busy);
  busy.run = (label, step) => {
    labels.push(label);
    return run(label, step);
  };
  const after = { clean: true } as RepoStatus;
  const repository = {
    hasRepository: true,
    activePath: '/repo',
    rebaseInProgress: state.rebase ?? false,
    cherryPickInProgress: state.cherryPick ?? false,
    hasConflicts: state.conflicts ?? false,
    apply: (status: RepoStatus) => calls.push(`apply ${status === after}`),
    refresh: (path: string) => {
      calls.push(`refresh ${path}`);
      return Promise.resolve();
    },
  } as unknown as RepositoryState;
  const call = ((name: string, args: { path: string }) => {
    calls.push(`${name} ${args.path}`);
    return Promise.resolve(after);
  }) as unknown as Caller;
  const asked: string[] = [];
  const sequencer = new Sequencer({
    call,
    busy,
    repository,
    askYesNo: (request) => {
      asked.push(`${request.title} | ${request.confirmLabel} | danger ${request.danger ?? true}`);
      return Promise.resolve(answer);
    },
    onAborted: () => calls.push('resolver cleared'),
  });
  return { sequencer, calls, asked, labels };
}

describe('the rebase and cherry-pick banners', () => {
  it('abort a rebase after the confirmation, then apply and refresh', async () => {
    const { sequencer, calls, asked, labels } = setup({ rebase: true, conflicts: true });
    await sequencer.abort('rebase');
    expect(asked).toEqual(['Abort rebase? | Abort rebase | danger true']);
    expect(labels).toEqual(['Aborting rebase']);
    expect(calls).toEqual([
      'rebase_abort /repo',
      'apply true',
      'resolver cleared',
      'refresh /repo',
    ]);
  });

  it('change nothing when the abort is declined', async () => {
    const { sequencer, calls, asked } = setup({ cherryPick: true }, false);
    await sequencer.abort('cherryPick');
    expect(asked).toEqual(['Abort cherry-pick? | Abort cherry-pick | danger true']);
    expect(calls).toEqual([]);
  });

  it('continue only without conflicts', async () => {
    const blocked = setup({ rebase: true, conflicts: true });
    await blocked.sequencer.continue('rebase');
    expect(blocked.calls).toEqual([]);

    const ready = setup({ cherryPick: true });
    await ready.sequencer.continue('cherryPick');
    expect(ready.labels).toEqual(['Continuing cherry-pick']);
    expect(ready.calls).toEqual(['cherry_pick_continue /repo', 'apply true', 'refresh /repo']);
  });

  it('do nothing when the operation is not in progress', async () => {
    const { sequencer, calls, asked } = setup({ cherryPick: true });
    await sequencer.abort('rebase');
    await sequencer.continue('rebase');
    expect(asked).toEqual([]);
    expect(calls).toEqual([]);
  });
});
