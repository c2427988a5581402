// The worktree dialog's requests: open and close, and the command step that
// every create, remove, move, lock, unlock, prune and repair runs through.
// The list itself is the repository's (loaded with every repository load);
// failures are shown in the dialog and the sidebar panel, not as a toast.
import type { Caller } from '../api/commands';
import type { GitWorktree } from '../api/types';
import { errorText } from '../logic/errors';
import { type AddRequest, isOpenIn, linkedCount } from '../logic/worktrees';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

type WorktreeEvent =
  | 'worktree_created'
  | 'worktree_removed'
  | 'worktree_moved'
  | 'worktree_locked'
  | 'worktree_unlocked'
  | 'worktrees_pruned'
  | 'worktree_repaired';

export interface WorktreeDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  // The paths of the open repository tabs.
  openTabs: () => string[];
  // Opens a folder as a repository tab.
  openTab: (path: string) => Promise<void>;
}

const REMOVE_REFUSED = "Close this worktree's repository tab before removing it.";
const MOVE_REFUSED = "Close this worktree's repository tab before moving it.";

const subject = (worktree: GitWorktree) => worktree.branch ?? 'worktree';

export class WorktreeActions {
  open = $state(false);
  initialBranch = $state('');
  readonly #deps: WorktreeDeps;

  constructor(deps: WorktreeDeps) {
    this.#deps = deps;
  }

  get error(): string {
    return this.#deps.repository.worktreeError;
  }

  refresh(): Promise<void> {
    const { repository } = this.#deps;
    if (!repository.hasRepository) return Promise.resolve();
    return repository.reloadWorktrees(repository.activePath);
  }

  async openDialog(branch = ''): Promise<void> {
    const { busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    this.initialBranch = branch;
    this.open = true;
    await this.refresh();
    recordUsage('worktree_dialog_opened', { linked_worktrees: linkedCount(repository.worktrees) });
  }

  // Another repository became active: the dialog belonged to the last one.
  resetForRepository(): void {
    this.open = false;
    this.initialBranch = '';
  }

  close(): void {
    if (this.#deps.busy.busy) return;
    this.open = false;
    this.initialBranch = '';
    this.#deps.repository.worktreeError = '';
  }

  async openWorktree(worktree: GitWorktree): Promise<void> {
    if (worktree.missing || worktree.bare || this.#deps.busy.busy) return;
    this.open = false;
    this.initialBranch = '';
    await this.#deps.openTab(worktree.path);
  }

  add(request: AddRequest): Promise<boolean> {
    return this.#step('Creating worktree', 'worktree_created', (path) =>
      this.#deps.call('add_worktree', { path, ...request }),
    );
  }

  remove(worktree: GitWorktree, force: boolean): Promise<boolean> {
    if (this.#refusedWhileOpen(worktree, REMOVE_REFUSED)) return Promise.resolve(false);
    return this.#step(`Removing ${subject(worktree)}`, 'worktree_removed', (path) =>
      this.#deps.call('remove_worktree', { path, worktreePath: worktree.path, force }),
    );
  }

  move(worktree: GitWorktree, destination: string): Promise<boolean> {
    if (this.#refusedWhileOpen(worktree, MOVE_REFUSED)) return Promise.resolve(false);
    return this.#step(`Moving ${subject(worktree)}`, 'worktree_moved', (path) =>
      this.#deps.call('move_worktree', { path, worktreePath: worktree.path, destination }),
    );
  }

  lock(worktree: GitWorktree, reason: string): Promise<boolean> {
    return this.#step(`Locking ${subject(worktree)}`, 'worktree_locked', (path) =>
      this.#deps.call('lock_worktree', {
        path,
        worktreePath: worktree.path,
        reason: reason.trim() || null,
      }),
    );
  }

  unlock(worktree: GitWorktree): Promise<boolean> {
    return this.#step(`Unlocking ${subject(worktree)}`, 'worktree_unlocked', (path) =>
      this.#deps.call('unlock_worktree', { path, worktreePath: worktree.path }),
    );
  }

  prune(): Promise<boolean> {
    return this.#step('Pruning stale worktrees', 'worktrees_pruned', (path) =>
      this.#deps.call('prune_worktrees', { path }),
    );
  }

  repair(worktree: GitWorktree, folder: string): Promise<boolean> {
    return this.#step(`Repairing ${subject(worktree)}`, 'worktree_repaired', (path) =>
      this.#deps.call('repair_worktree', { path, worktreePath: folder }),
    );
  }

  #refusedWhileOpen(worktree: GitWorktree, message: string): boolean {
    if (!isOpenIn(this.#deps.openTabs(), worktree.path)) return false;
    this.#deps.repository.worktreeError = message;
    return true;
  }

  async #step(
    label: string,
    event: WorktreeEvent,
    command: (path: string) => Promise<GitWorktree[]>,
  ): Promise<boolean> {
    const { busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return false;
    const path = repository.activePath;
    busy.operation = label;
    repository.worktreeError = '';
    try {
      const list = await command(path);
      if (repository.isActive(path)) repository.worktrees = list;
      await repository.refresh(path, { commits: false, files: false }).catch(() => undefined);
      recordUsage(event, { linked_worktrees: linkedCount(list) });
      return true;
    } catch (failure) {
      repository.worktreeError = errorText(failure);
      return false;
    } finally {
      busy.operation = '';
    }
  }
}
