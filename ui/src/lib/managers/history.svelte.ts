// What the shell does for the history panel and the two compare dialogs:
// the commit actions with their confirmations and busy labels, the compare
// selector's values and the open comparison.
import type { Caller } from '../api/commands';
import { branchNameError } from '../logic/branchNames';
import type { ConfirmRequest } from '../logic/confirm';
import { setOf, toggled } from '../logic/sets';
import type { Language } from '../texts/language';
import type {
  ChangedFile,
  CommitComparison,
  CommitInfo,
  FileStat,
  PatchAction,
  StatusFile,
} from '../api/types';
import { errorText } from '../logic/errors';
import { LINE_PATCH_ERROR } from '../logic/messages';
import { type DictionaryKey, lookup } from '../texts/dictionary';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

export interface HistoryDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  ask: (request: ConfirmRequest) => Promise<boolean>;
  language: () => Language;
  // A large view has closed: the page may give its memory back.
  released?: () => void;
}

export const COMPARING = 'Comparing revisions';
const HEADS = 'refs/heads/';
const REMOTES = 'refs/remotes/';

export interface RestoreSource {
  commit: string;
  file: string;
}

// The line patch dialog in restore mode: lines of a commit's version of a
// file brought back into the working file.
export interface RestoreLinesState {
  file: StatusFile;
  commit: string;
  // The repository the comparison was made in.
  repository: string;
  patch: string;
  loading: boolean;
  error: string;
}

export const REPOSITORY_CHANGED = 'The active repository changed. Reopen the comparison.';

export class HistoryActions {
  selectedCommitHash = $state('');
  expandedCommitHashes = $state.raw<ReadonlySet<string>>(setOf([]));
  branchCommit = $state.raw<CommitInfo | null>(null);
  // A refused name, shown at the new branch dialog's field.
  branchError = $state('');

  compareBase = $state('');
  compareTarget = $state('');
  selectorOpen = $state(false);
  comparison = $state.raw<CommitComparison | null>(null);
  fromLabel = $state('');
  toLabel = $state('');
  selectedPath = $state('');
  highlight = $state('');
  restoreSource = $state.raw<RestoreSource | null>(null);
  compareOpen = $state(false);
  // Offered by the working-tree comparisons that lead to the line restore.
  restoreLinesOffered = $state(false);
  // The commit a working-tree comparison was made against.
  workingTreeCommit = $state('');

  restoreLines = $state.raw<RestoreLinesState | null>(null);
  #restoreTicket = 0;

  #deps: HistoryDeps;

  constructor(deps: HistoryDeps) {
    this.#deps = deps;
  }

  get #path(): string {
    return this.#deps.repository.activePath;
  }
  #text(key: DictionaryKey, params: Record<string, string | number> = {}) {
    return lookup(this.#deps.language(), key, params);
  }

  // ------------------------------------------------------------- panel

  selectCommit(commit: CommitInfo): void {
    this.selectedCommitHash = commit.hash;
  }

  toggleCommitFiles(hash: string): void {
    this.expandedCommitHashes = toggled(this.expandedCommitHashes, hash);
  }

  // Expanded lists belong to one repository.
  resetForRepository(): void {
    this.expandedCommitHashes = setOf([]);
    this.selectedCommitHash = '';
    this.compareBase = '';
    this.compareTarget = '';
  }

  async previewCommitFile(commit: CommitInfo, file: ChangedFile): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    await busy.run(`Diffing ${file.path}`, async () => {
      const result = await call('compare_file_to_parent', {
        path,
        commit: commit.hash,
        file: file.path,
        oldFile: file.old_path ?? null,
      });
      if (!repository.isActive(path)) return;
      const match =
        result.files.find(
          (entry) =>
            entry.path === file.path ||
            (entry.old_path !== null && entry.old_path === (file.old_path ?? file.path)),
        ) ?? result.files[0];
      this.#show(result, '', '', match?.path ?? '');
      this.restoreSource = { commit: commit.hash, file: file.path };
      recordUsage('diff_opened', { source: 'commit_file', files: result.files.length });
    });
  }

  openBranchFromCommit(commit: CommitInfo): void {
    if (this.#deps.busy.busy || !this.#deps.repository.hasRepository) return;
    this.branchCommit = commit;
    this.branchError = '';
    recordUsage('branch_from_commit_dialog_opened');
  }

  async createBranchFromCommit(name: string): Promise<void> {
    const branch = name.trim();
    const commit = this.branchCommit;
    if (branch === '' || !commit) return;
    this.branchError = branchNameError(branch);
    if (this.branchError !== '') return;
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    const outcome = await busy.runAtField(`Creating ${branch}`, async () => {
      const status = await call('create_branch', { path, branch, startPoint: commit.hash });
      repository.apply(status);
      this.branchCommit = null;
      await repository.refresh(path);
      recordUsage('branch_created_from_commit');
    });
    if (this.branchCommit === commit) this.branchError = outcome.error;
  }

  async loadCommitNote(commit: CommitInfo): Promise<string | null> {
    return this.#deps.call('get_commit_note', { path: this.#path, commit: commit.hash });
  }

  async restoreCommit(commit: CommitInfo): Promise<void> {
    const { ask, busy, call, repository } = this.#deps;
    if (busy.busy) return;
    const confirmed = await ask({
      title: this.#text('confirm.restoreTree.title', { hash: commit.short_hash }),
      message: this.#text('confirm.restoreTree.message'),
      note: this.#text('confirm.restoreTree.note'),
      confirmLabel: this.#text('confirm.restoreTree.action'),
      danger: false,
    });
    if (!confirmed) return;
    const path = this.#path;
    await busy.run(`Restoring ${commit.short_hash}`, async () => {
      repository.apply(await call('restore_to_commit', { path, commit: commit.hash }));
      await repository.refresh(path);
      recordUsage('commit_restored');
    });
  }

  async cherryPickCommit(commit: CommitInfo): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (repository.rebaseInProgress || repository.cherryPickInProgress) return;
    const path = this.#path;
    await busy.run(`Cherry-picking ${commit.short_hash}`, async () => {
      repository.apply(await call('cherry_pick_commit', { path, commit: commit.hash }));
      await repository.refresh(path);
      recordUsage('commit_cherry_picked');
    });
  }

  async revertCommit(commit: CommitInfo): Promise<void> {
    const { ask, busy, call, repository } = this.#deps;
    if (busy.busy) return;
    const confirmed = await ask({
      title: this.#text('confirm.revert.title', { hash: commit.short_hash }),
      message: this.#text('confirm.revert.message'),
      items: [commit.summary],
      confirmLabel: this.#text('confirm.revert.action'),
      danger: false,
    });
    if (!confirmed) return;
    const path = this.#path;
    await busy.run(`Reverting ${commit.short_hash}`, async () => {
      repository.apply(await call('revert_commit', { path, commit: commit.hash }));
      await repository.refresh(path, { branches: false });
    });
  }

  // ---------------------------------------------------------- selector

  openSelector(): void {
    const { repository } = this.#deps;
    if (!repository.hasRepository) return;
    if (this.compareBase === '') this.compareBase = this.#currentRef();
    this.selectorOpen = true;
    recordUsage('compare_opened');
  }

  openSelectorForBranch(branch: string, remote: boolean): void {
    if (!this.#deps.repository.hasRepository) return;
    this.compareBase = this.#currentRef();
    const target = (remote ? REMOTES : HEADS) + branch;
    this.compareTarget = target === this.compareBase ? '' : target;
    this.selectorOpen = true;
    recordUsage('compare_opened', { source: 'branch_context', remote: remote ? 1 : 0 });
  }

  #currentRef(): string {
    const branch = this.#deps.repository.status?.current_branch;
    return branch ? HEADS + branch : '';
  }

  get canCompare(): boolean {
    return (
      this.#deps.repository.hasRepository &&
      this.compareBase !== '' &&
      this.compareTarget !== '' &&
      this.compareBase !== this.compareTarget &&
      !this.#deps.busy.busy
    );
  }

  #label(value: string): string {
    const { repository } = this.#deps;
    for (const branch of repository.branches) {
      if (value === (branch.remote ? REMOTES : HEADS) + branch.name) return branch.name;
    }
    return repository.commits.find((commit) => commit.hash === value)?.short_hash ?? '';
  }

  async compare(): Promise<void> {
    if (!this.canCompare) return;
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    const from = this.compareBase;
    const to = this.compareTarget;
    await busy.run(COMPARING, async () => {
      const result = await call('compare_commits', { path, from, to });
      if (!repository.isActive(path)) return;
      this.#show(result, this.#label(from), this.#label(to), result.files[0]?.path ?? '');
      this.selectorOpen = false;
      recordUsage('compare_completed', { files: result.files.length });
    });
  }

  // After the commit list is reloaded: values that name nothing loaded go.
  dropStaleSelections(): void {
    const { repository } = this.#deps;
    const valid = setOf([
      ...repository.commits.map((commit) => commit.hash),
      ...repository.branches.map((branch) => (branch.remote ? REMOTES : HEADS) + branch.name),
    ]);
    if (this.compareBase !== '' && !valid.has(this.compareBase)) this.compareBase = '';
    if (this.compareTarget !== '' && !valid.has(this.compareTarget)) this.compareTarget = '';
  }

  // ---------------------------------------------------------- dialog

  #show(result: CommitComparison, from: string, to: string, selected: string): void {
    this.comparison = result;
    this.fromLabel = from;
    this.toLabel = to;
    this.selectedPath = selected;
    this.highlight = '';
    this.restoreSource = null;
    this.restoreLinesOffered = false;
    this.workingTreeCommit = '';
    this.compareOpen = true;
  }

  // A comparison made elsewhere (the reflog's preview), with its labels.
  showComparison(result: CommitComparison, from: string, to: string, selected: string): void {
    this.#show(result, from, to, selected);
  }

  // A file's working-tree comparison against a commit (file history, code
  // search): it offers the line restore.
  showWorkingTreeComparison(result: CommitComparison, commit: string, file: string): void {
    this.#show(result, '', '', file);
    this.restoreLinesOffered = true;
    this.workingTreeCommit = commit;
  }

  selectFile(file: FileStat): void {
    this.selectedPath = file.path;
    recordUsage('diff_file_selected', { additions: file.additions, deletions: file.deletions });
  }

  closeCompare(): void {
    this.compareOpen = false;
    this.restoreSource = null;
    recordUsage('compare_closed');
    this.#deps.released?.();
  }

  async restoreFile(): Promise<void> {
    const source = this.restoreSource;
    const { ask, busy, call, repository } = this.#deps;
    if (!source || busy.busy) return;
    const short = source.commit.slice(0, 7);
    const confirmed = await ask({
      title: this.#text('confirm.restoreFile.title', { path: source.file, hash: short }),
      message: this.#text('confirm.restoreFile.message'),
      confirmLabel: this.#text('confirm.restoreTree.action'),
      danger: false,
    });
    if (!confirmed) return;
    const path = this.#path;
    let restored = false;
    await busy.run(`Restoring ${source.file}`, async () => {
      repository.apply(
        await call('restore_file_from_commit', { path, commit: source.commit, file: source.file }),
      );
      await repository.refresh(path, { branches: false, commits: false });
      recordUsage('commit_file_restored');
      restored = true;
    });
    if (restored) this.closeCompare();
  }

  // ---------------------------------------------------- restore lines

  get restoreLinesAvailable(): boolean {
    const file = this.comparison?.files.find((entry) => entry.path === this.selectedPath);
    return (
      this.restoreLinesOffered &&
      this.workingTreeCommit !== '' &&
      this.comparison?.to_hash === '' &&
      file?.status === 'modified' &&
      !file.old_path &&
      !this.#deps.busy.busy
    );
  }

  async openRestoreLines(): Promise<void> {
    if (!this.restoreLinesAvailable) return;
    this.restoreLines = {
      file: { path: this.selectedPath, old_path: null, staged: null, unstaged: 'modified' },
      commit: this.workingTreeCommit,
      repository: this.#path,
      patch: '',
      loading: true,
      error: '',
    };
    this.compareOpen = false;
    await this.loadRestorePatch();
  }

  // The restore dialog's error clears itself after 6 s, unless a newer one
  // took its place.
  #showRestoreError(message: string): void {
    if (this.restoreLines) this.restoreLines = { ...this.restoreLines, error: message };
    this.#deps.busy.timers.set(LINE_PATCH_ERROR, message, (shown) => {
      if (this.restoreLines?.error === shown)
        this.restoreLines = { ...this.restoreLines, error: '' };
    });
  }

  async loadRestorePatch(): Promise<void> {
    const dialog = this.restoreLines;
    if (!dialog) return;
    const ticket = ++this.#restoreTicket;
    this.restoreLines = { ...dialog, loading: true, error: '' };
    try {
      const patch = await this.#deps.call('get_file_restore_patch', {
        path: dialog.repository,
        commit: dialog.commit,
        file: dialog.file.path,
      });
      if (ticket === this.#restoreTicket && this.restoreLines)
        this.restoreLines = { ...this.restoreLines, patch, loading: false };
    } catch (failure) {
      if (ticket === this.#restoreTicket && this.restoreLines) {
        this.restoreLines = { ...this.restoreLines, loading: false };
        this.#showRestoreError(errorText(failure));
      }
    }
  }

  // Failures stay in the dialog: restoring shows no error toast.
  async applyRestoreLines(action: PatchAction, patch: string): Promise<void> {
    const dialog = this.restoreLines;
    const { busy, call, repository } = this.#deps;
    if (!dialog || action !== 'restore-lines' || busy.busy) return;
    if (!repository.isActive(dialog.repository)) {
      this.#showRestoreError(REPOSITORY_CHANGED);
      return;
    }
    const path = dialog.repository;
    const label =
      this.#deps.language() === 'de'
        ? 'Ausgewählte Zeilen wiederherstellen'
        : 'Restoring selected lines';
    await busy.run(label, async () => {
      try {
        const args = { path, commit: dialog.commit, file: dialog.file.path };
        repository.apply(
          await call('apply_file_patch', { path, file: dialog.file.path, patch, action }),
        );
        const next = await call('get_file_restore_patch', args);
        if (this.restoreLines) this.restoreLines = { ...this.restoreLines, patch: next, error: '' };
        const comparison = await call('diff_file_against_working_tree', args);
        if (repository.isActive(path)) this.comparison = comparison;
        await repository.refresh(path, { branches: false, commits: false });
      } catch (failure) {
        this.#showRestoreError(errorText(failure));
      }
    });
  }

  // Closing goes back to the comparison it came from.
  closeRestoreLines(): void {
    if (this.#deps.busy.busy || !this.restoreLines) return;
    this.#restoreTicket++;
    this.restoreLines = null;
    if (this.comparison) this.compareOpen = true;
  }
}
