// The shell's side of the guided bisect: the state is read from the
// repository each time the dialog opens, so a bisect left with "Continue
// later" is picked up again.
import type { Caller } from '../api/commands';
import type { BisectState, BisectVerdict } from '../api/types';
import { errorText } from '../logic/errors';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

export const STARTING_BISECT = 'Starting Git bisect';

export interface BisectDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
}

export class Bisect {
  open = $state(false);
  state = $state.raw<BisectState | null>(null);
  loading = $state(false);
  error = $state('');
  #ticket = 0;
  readonly #deps: BisectDeps;

  constructor(deps: BisectDeps) {
    this.#deps = deps;
  }

  async show(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const ticket = ++this.#ticket;
    this.open = true;
    this.state = null;
    this.error = '';
    this.loading = true;
    try {
      const state = await call('get_bisect_state', { path: repository.activePath });
      if (ticket !== this.#ticket) return;
      this.state = state;
      recordUsage('bisect_opened', { active: state.active ? 1 : 0 });
    } catch (failure) {
      if (ticket === this.#ticket) this.error = errorText(failure);
    } finally {
      if (ticket === this.#ticket) this.loading = false;
    }
  }

  close(): void {
    if (this.#deps.busy.busy) return;
    this.#ticket++;
    this.open = false;
    this.loading = false;
  }

  // A failure shown as the toast is repeated inside the dialog.
  async #step(label: string, work: (path: string) => Promise<void>): Promise<void> {
    const { busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    this.error = '';
    const path = repository.activePath;
    await busy.run(label, () => work(path));
    if (this.open && busy.errorMessage !== '') this.error = busy.errorMessage;
  }

  async start(good: string, bad: string): Promise<void> {
    await this.#step(STARTING_BISECT, async (path) => {
      this.state = await this.#deps.call('start_bisect', { path, good, bad });
      await this.#refresh(path);
      recordUsage('bisect_started');
    });
  }

  async mark(verdict: BisectVerdict): Promise<void> {
    await this.#step('Continuing Git bisect', async (path) => {
      const state = await this.#deps.call('mark_bisect', { path, verdict });
      this.state = state;
      await this.#refresh(path);
      recordUsage('bisect_commit_marked', { verdict, finished: state.finished ? 1 : 0 });
    });
  }

  async reset(): Promise<void> {
    await this.#step('Stopping Git bisect', async (path) => {
      const { call, repository } = this.#deps;
      const status = await call('reset_bisect', { path });
      repository.apply(status);
      this.open = false;
      this.state = null;
      await this.#refresh(path);
      recordUsage('bisect_stopped');
    });
  }

  // The checked-out commit changed: status, branches, commits and files.
  async #refresh(path: string): Promise<void> {
    const { call, repository } = this.#deps;
    if (!repository.isActive(path)) return;
    repository.apply(await call('get_status', { path }));
    await repository.refresh(path);
  }
}
