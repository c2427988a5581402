// The interactive rebase dialog's requests: open with the initial base,
// load the commits above a base, and start the planned rebase. A rebase that
// stops (conflicts, a reword) is handed to the repository's rebase banner.
import type { Caller } from '../api/commands';
import type { CommitSummary, RebasePlanItem } from '../api/types';
import { errorText } from '../logic/errors';
import { initialBase } from '../logic/interactiveRebase';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

export const STARTING_REBASE = 'Starting interactive rebase';

export interface InteractiveRebaseDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
}

export class InteractiveRebase {
  open = $state(false);
  base = $state('');
  commits = $state.raw<CommitSummary[]>([]);
  loading = $state(false);
  error = $state('');
  readonly #deps: InteractiveRebaseDeps;

  constructor(deps: InteractiveRebaseDeps) {
    this.#deps = deps;
  }

  openDialog(): void {
    const { busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    if (repository.rebaseInProgress || repository.cherryPickInProgress) return;
    this.open = true;
    const status = repository.status;
    void this.loadBase(
      initialBase(status?.upstream, status?.current_branch ?? '', repository.branches),
    );
    recordUsage('interactive_rebase_opened');
  }

  async loadBase(name: string): Promise<void> {
    const { call, repository } = this.#deps;
    this.base = name;
    this.commits = [];
    this.error = '';
    if (!repository.hasRepository || name === '') return;
    this.loading = true;
    try {
      const commits = await call('list_interactive_rebase_commits', {
        path: repository.activePath,
        base: name,
      });
      if (this.base === name) this.commits = commits;
    } catch (failure) {
      if (this.base === name) this.error = errorText(failure);
    } finally {
      if (this.base === name) this.loading = false;
    }
  }

  async start(plan: RebasePlanItem[]): Promise<void> {
    const { call, busy, repository } = this.#deps;
    if (!repository.hasRepository || this.base === '' || busy.busy) return;
    this.error = '';
    const path = repository.activePath;
    const base = this.base;
    await busy.run(STARTING_REBASE, async () => {
      const status = await call('start_interactive_rebase', { path, base, plan });
      repository.apply(status);
      this.open = false;
      await repository.refresh(path);
      recordUsage('interactive_rebase_started', { commits: plan.length });
    });
    // A refused start is told once, in the dialog that is still open beside
    // the plan, not a second time by the toast.
    if (this.open && busy.errorMessage) {
      this.error = busy.errorMessage;
      busy.dismissError();
    }
  }

  resetForRepository(): void {
    this.open = false;
    this.base = '';
    this.commits = [];
    this.error = '';
  }

  close(): void {
    if (this.#deps.busy.busy) return;
    this.open = false;
  }
}
