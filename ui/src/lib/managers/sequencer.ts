// Continue and abort of a stopped rebase or cherry-pick, as the state
// banners offer them. Aborting asks first.
import type { Caller } from '../api/commands';
import type { ConfirmRequest } from '../logic/confirm';
import { abortConfirmText } from '../texts/components/abortConfirm';
import { translate } from '../texts/i18n.svelte';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

export type Sequence = 'rebase' | 'cherryPick';

export interface SequencerDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  askYesNo: (request: ConfirmRequest) => Promise<boolean>;
  // Drops the conflict resolver's prepared work after an abort.
  onAborted?: () => void;
}

const SEQUENCES = {
  rebase: {
    continueCommand: 'rebase_continue',
    abortCommand: 'rebase_abort',
    continuing: 'Continuing rebase',
    aborting: 'Aborting rebase',
    continued: 'rebase_continued',
    aborted: 'rebase_aborted',
    confirm: {
      title: 'confirm.rebaseAbort.title',
      message: 'confirm.rebaseAbort.message',
      action: 'confirm.rebaseAbort.action',
    },
  },
  cherryPick: {
    continueCommand: 'cherry_pick_continue',
    abortCommand: 'cherry_pick_abort',
    continuing: 'Continuing cherry-pick',
    aborting: 'Aborting cherry-pick',
    continued: 'cherry_pick_continued',
    aborted: 'cherry_pick_aborted',
    confirm: {
      title: 'confirm.cherryPickAbort.title',
      message: 'confirm.cherryPickAbort.message',
      action: 'confirm.cherryPickAbort.action',
    },
  },
} as const;

export class Sequencer {
  constructor(private readonly deps: SequencerDeps) {}

  private inProgress(sequence: Sequence): boolean {
    const { repository } = this.deps;
    if (!repository.hasRepository) return false;
    return sequence === 'rebase' ? repository.rebaseInProgress : repository.cherryPickInProgress;
  }

  async continue(sequence: Sequence): Promise<void> {
    const { call, busy, repository } = this.deps;
    if (!this.inProgress(sequence) || repository.hasConflicts) return;
    const steps = SEQUENCES[sequence];
    const path = repository.activePath;
    await busy.run(steps.continuing, async () => {
      repository.apply(await call(steps.continueCommand, { path }));
      await repository.refresh(path);
      recordUsage(steps.continued);
    });
  }

  async abort(sequence: Sequence): Promise<void> {
    const { call, busy, repository, askYesNo } = this.deps;
    if (!this.inProgress(sequence)) return;
    const steps = SEQUENCES[sequence];
    const confirmed = await askYesNo({
      title: translate(steps.confirm.title),
      message: translate(steps.confirm.message),
      confirmLabel: translate(steps.confirm.action),
      cancelLabel: abortConfirmText('keep'),
    });
    if (!confirmed || !this.inProgress(sequence)) return;
    const path = repository.activePath;
    await busy.run(steps.aborting, async () => {
      repository.apply(await call(steps.abortCommand, { path }));
      this.deps.onAborted?.();
      await repository.refresh(path);
      recordUsage(steps.aborted);
    });
  }
}
