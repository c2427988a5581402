// The large-file storage dialog's requests: its status and the steps that
// activate the extension, track and untrack patterns, download the objects
// of the checkout and prune the local cache. Failures stay in the dialog.
import type { Caller } from '../api/commands';
import type { GitLfsStatus } from '../api/types';
import type { Credential } from '../logic/credentials';
import { errorText } from '../logic/errors';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

type LfsEvent =
  | 'git_lfs_activated'
  | 'git_lfs_pattern_added'
  | 'git_lfs_pattern_removed'
  | 'git_lfs_objects_pulled'
  | 'git_lfs_cache_pruned';

export interface LfsDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  // The stored sync remote, empty for the backend's choice.
  syncRemote: () => string;
  // What the keyring or an integration holds for the pull remote; never asks.
  pullCredential: () => Promise<Credential | null>;
}

export class LfsActions {
  open = $state(false);
  status = $state.raw<GitLfsStatus | null>(null);
  loading = $state(false);
  error = $state('');
  readonly #deps: LfsDeps;

  constructor(deps: LfsDeps) {
    this.#deps = deps;
  }

  async openDialog(): Promise<void> {
    const { busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    this.open = true;
    this.status = null;
    this.error = '';
    await this.load();
    const status = this.status as GitLfsStatus | null;
    recordUsage('git_lfs_dialog_opened', {
      available: status?.available ? 1 : 0,
      repository_uses_lfs: status?.repository_uses_lfs ? 1 : 0,
    });
  }

  async load(): Promise<void> {
    const { call, repository } = this.#deps;
    if (!repository.hasRepository || this.loading) return;
    this.loading = true;
    this.error = '';
    try {
      this.status = await call('git_lfs_status', { path: repository.activePath });
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.loading = false;
    }
  }

  resetForRepository(): void {
    this.open = false;
    this.status = null;
    this.error = '';
  }

  close(): void {
    if (this.#deps.busy.busy) return;
    this.open = false;
    this.status = null;
    this.error = '';
  }

  install(): Promise<boolean> {
    return this.#step('Activating Git LFS', 'git_lfs_activated', (path) =>
      this.#deps.call('git_lfs_install', { path }),
    );
  }

  track(pattern: string, lockable: boolean): Promise<boolean> {
    return this.#step(`Tracking ${pattern} with Git LFS`, 'git_lfs_pattern_added', (path) =>
      this.#deps.call('git_lfs_track', { path, pattern, lockable }),
    );
  }

  untrack(pattern: string): Promise<boolean> {
    return this.#step(`Removing Git LFS pattern ${pattern}`, 'git_lfs_pattern_removed', (path) =>
      this.#deps.call('git_lfs_untrack', { path, pattern }),
    );
  }

  pull(): Promise<boolean> {
    return this.#step('Downloading Git LFS objects', 'git_lfs_objects_pulled', async (path) => {
      const credential = await this.#deps.pullCredential().catch(() => null);
      return this.#deps.call('git_lfs_pull', {
        path,
        remote: this.#deps.syncRemote() || null,
        username: credential?.username ?? null,
        password: credential?.password ?? null,
      });
    });
  }

  prune(): Promise<boolean> {
    return this.#step('Pruning Git LFS cache', 'git_lfs_cache_pruned', (path) =>
      this.#deps.call('git_lfs_prune', { path }),
    );
  }

  async #step(
    label: string,
    event: LfsEvent,
    command: (path: string) => Promise<GitLfsStatus>,
  ): Promise<boolean> {
    const { call, busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return false;
    const path = repository.activePath;
    busy.operation = label;
    this.error = '';
    try {
      const status = await command(path);
      this.status = status;
      const current = await call('get_status', { path });
      if (repository.isActive(path)) repository.apply(current);
      await repository.refresh(path, { branches: false, commits: false, files: true });
      recordUsage(event, { patterns: status.patterns.length, files: status.files.length });
      return true;
    } catch (failure) {
      this.error = errorText(failure);
      return false;
    } finally {
      busy.operation = '';
    }
  }
}
