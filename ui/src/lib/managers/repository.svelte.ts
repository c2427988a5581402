// The active repository: what opening it loads, how a returned status is
// applied, the reloads every action uses afterwards and the commit pages.
// Answers for a repository that is no longer active, or that a newer
// request has overtaken, are dropped.
import type { Caller } from '../api/commands';
import type {
  CommitInfo,
  GitBranch,
  GitStash,
  GitTag,
  GitWorktree,
  RepoStatus,
  RepositoryBundle,
  RepositoryFileEntry,
} from '../api/types';
import { inLane } from '../logic/changes';
import { errorText } from '../logic/errors';
import {
  appendPage,
  firstPage,
  type Page,
  PAGE_SIZE,
  pageSize,
  reloadLimit,
} from '../logic/paging';
import { keepIfSame, sameCommits, sameFiles } from '../logic/sameLists';
import { samePath } from '../logic/storage';
import { afterFrame, mark } from '../logic/tasks';
import { shellText } from '../texts/shellTexts';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { View } from '../logic/tabs';
import type { RepositoryLists } from './repositoryLists.svelte';

export const OPENING = 'Opening repository';
export const REFRESHING = 'Refreshing';
export const OPEN_COMMIT_LIMIT = PAGE_SIZE + 1;
// The most commits the backend answers in one bundle and in one commit
// list: longer lists are asked for in parts.
const BUNDLE_MOST_COMMITS = 500;
const LIST_MOST_COMMITS = 5000;

export type { View } from '../logic/tabs';

export interface RefreshParts {
  branches?: boolean;
  tags?: boolean;
  stashes?: boolean;
  commits?: boolean;
  files?: boolean;
}

export interface RepositoryDeps {
  call: Caller;
  busy: BusyState;
  lists: RepositoryLists;
  // Lets the interface draw once before a long call.
  frame: () => Promise<void>;
  // Resolves once the page has drawn what the running task changed.
  drawn: () => Promise<void>;
  chooseFolder: (title: string, start: string | undefined) => Promise<string | null>;
  language: () => string;
  // Runs after each opening, without being waited for (background fetch).
  opened?: (path: string) => void;
}

export function statusFingerprint(status: RepoStatus | null): string {
  if (!status) return '';
  return JSON.stringify({
    branch: status.current_branch,
    upstream: status.upstream,
    ahead: status.ahead,
    behind: status.behind,
    files: status.files,
  });
}

export class RepositoryState {
  typedPath = $state('');
  activePath = $state('');
  status = $state.raw<RepoStatus | null>(null);
  fingerprint = $state('');
  // The status the file list was loaded with. A status applied on its own
  // (a fetch, an action followed by a light refresh) that changes the
  // working tree's files leaves the list behind, and the next quick check
  // reloads it.
  #filesStatus: RepoStatus | null = null;
  view = $state<View>('management');
  openedAt = 0;

  branches = $state.raw<GitBranch[]>([]);
  // The repository `branches` was loaded for: a list is only ever compared
  // with state of that same repository.
  branchesKey = $state('');
  tags = $state.raw<GitTag[]>([]);
  stashes = $state.raw<GitStash[]>([]);
  files = $state.raw<RepositoryFileEntry[]>([]);
  worktrees = $state.raw<GitWorktree[]>([]);
  worktreesLoading = $state(false);
  worktreeError = $state('');

  commits = $state.raw<CommitInfo[]>([]);
  hasMore = $state(false);
  // An opening has shown the status and waits for the history.
  historyLoading = $state(false);
  loadingMore = $state(false);
  loadMoreError = $state('');
  newestHash = '';
  submoduleCount = $state(0);

  #openCounter = 0;
  #commitCounter = 0;
  #worktreeCounter = 0;
  // The repository whose worktrees are shown.
  #worktreesPath = '';
  #submoduleCounter = 0;
  #deps: RepositoryDeps;

  constructor(deps: RepositoryDeps) {
    this.#deps = deps;
  }

  get hasRepository(): boolean {
    return this.activePath !== '' && this.status !== null;
  }
  get shown(): boolean {
    return this.view === 'repository' && this.hasRepository;
  }
  get changedFiles() {
    return this.status?.files ?? [];
  }
  get stagedCount(): number {
    return this.changedFiles.filter(inLane('staged')).length;
  }
  get unstagedCount(): number {
    return this.changedFiles.filter(inLane('unstaged')).length;
  }
  get conflictedFiles() {
    return this.changedFiles.filter(
      (file) => file.staged === 'conflicted' || file.unstaged === 'conflicted',
    );
  }
  get hasConflicts(): boolean {
    return this.conflictedFiles.length > 0;
  }
  get rebaseInProgress(): boolean {
    return this.status?.rebase_in_progress ?? false;
  }
  get cherryPickInProgress(): boolean {
    return this.status?.cherry_pick_in_progress ?? false;
  }
  get mergeInProgress(): boolean {
    return this.status?.merge_in_progress ?? false;
  }
  get localOnly(): boolean {
    return !!this.status?.current_branch && !this.status.upstream;
  }

  isActive(path: string): boolean {
    return this.activePath !== '' && samePath(path, this.activePath);
  }

  // Changes with every opening, tab close and workspace change: background
  // answers started before are not applied.
  get openTicket(): number {
    return this.#openCounter;
  }

  // Any change of the active repository by tabs or workspaces invalidates
  // openings still under way.
  invalidateOpenings(): void {
    this.#openCounter++;
  }

  // The opening asks for the status on its own first, so the changed files
  // show while the rest loads: the bundle of everything but the file list
  // (which in a large working tree is the bulk of the answer) is asked for
  // once the status is in and drawn, so its git runs slow neither the
  // status's nor the drawing of the changed files, and the file list after
  // the bundle. The history says it is loading until the bundle is in.
  async open(path?: string): Promise<void> {
    const { busy, call, frame, drawn } = this.#deps;
    const target = (path ?? this.typedPath).trim();
    if (target === '') {
      busy.showError(shellText('open.enterPath'));
      return;
    }
    if (busy.busy) return;
    const ticket = ++this.#openCounter;
    this.typedPath = target;
    await busy.run(OPENING, async () => {
      // Asked at once; the page draws the busy state meanwhile.
      const [status] = await Promise.all([
        call('get_status', { path: target }).catch((failure: unknown) => {
          // No repository (any more) at the path: the dashboard must not go
          // on showing its last known state.
          this.#deps.lists.forgetStatus(target);
          throw failure;
        }),
        frame(),
      ]);
      if (ticket !== this.#openCounter) return;
      mark('open: status');
      this.reset(false);
      // The submodules are counted once the opening is over: reading the
      // whole index of a large repository would take the machine from the
      // page while it draws the changed files.
      this.#show(status);
      this.view = 'repository';
      const shown = this.status;
      this.historyLoading = true;
      await drawn();
      if (ticket !== this.#openCounter) return;
      let bundle: RepositoryBundle;
      try {
        bundle = await call('open_repository_bundle', {
          path: target,
          commitLimit: OPEN_COMMIT_LIMIT,
          withFiles: false,
        });
      } finally {
        if (ticket === this.#openCounter) this.historyLoading = false;
      }
      if (ticket !== this.#openCounter) return;
      // The bundle's status is the newer one unless another status was
      // applied meanwhile; one that says the same keeps the shown status,
      // so the changes panel is not drawn again.
      const current = this.status;
      const keep =
        current !== null &&
        (current !== shown || statusFingerprint(bundle.status) === this.fingerprint);
      this.applyBundle(
        target,
        keep ? { ...bundle, status: current } : bundle,
        OPEN_COMMIT_LIMIT,
        false,
      );
      this.openedAt = Date.now();
      // A status applied since (the bundle's or another) has counted them.
      if (keep && current === shown) void this.countSubmodules(this.activePath);
      recordUsage('repository_opened', {
        changed_files: this.changedFiles.length,
        has_upstream: this.status?.upstream ? 1 : 0,
      });
      this.#deps.opened?.(this.activePath);
      void this.loadFiles(this.activePath).catch(() => undefined);
    });
  }

  apply(status: RepoStatus): void {
    this.#show(status);
    void this.countSubmodules(this.activePath);
  }

  // The status applied, without counting the submodules again.
  #show(status: RepoStatus): void {
    this.status = status;
    this.activePath = status.repo_path || this.activePath || this.typedPath.trim();
    this.typedPath = this.activePath;
    this.fingerprint = statusFingerprint(status);
    this.#deps.lists.register(this.activePath, status);
    this.#deps
      .call('set_sync_badge', {
        ahead: status.ahead,
        behind: status.behind,
        changes: status.files.length,
      })
      .catch(() => undefined);
  }

  // Whether the file list shown was loaded with the current branch and
  // changed files.
  get filesCurrent(): boolean {
    const loaded = this.#filesStatus;
    const current = this.status;
    if (loaded === current) return true;
    if (loaded === null || current === null) return false;
    return (
      loaded.current_branch === current.current_branch &&
      JSON.stringify(loaded.files) === JSON.stringify(current.files)
    );
  }

  // `requestedLimit` is the commit limit the bundle was asked for; a bundle
  // asked for without the file list (`withFiles` false) leaves the list as
  // it is.
  applyBundle(
    path: string,
    bundle: RepositoryBundle,
    requestedLimit: number,
    withFiles = true,
  ): void {
    if (bundle.status !== this.status) this.apply(bundle.status);
    const active = this.activePath || path;
    if (!this.isActive(active)) return;
    this.#takeRefs(active, bundle);
    if (withFiles) {
      this.#takeFiles(bundle.files);
      this.#filesStatus = this.status;
    }
    this.#takeFirstPage(bundle.commits, requestedLimit);
    void this.reloadWorktrees(active);
  }

  // The same as `applyBundle`, spread over tasks for the background: the
  // status, branches, tags and stashes first, then the file list, then the
  // history, each in a task of its own after the page has drawn what the one
  // before changed, so that the updates each one sets off and their drawing
  // never add up to one long hold of the page. It stops when `wanted()`
  // turns false or another state has been applied meanwhile.
  async applyBundleInSteps(
    path: string,
    bundle: RepositoryBundle,
    requestedLimit: number,
    wanted: () => boolean,
    pause: () => Promise<void> = afterFrame,
  ): Promise<void> {
    mark('refresh: status');
    // A status that says the same as the shown one (the reload was for the
    // file list) keeps it, so the changes panel is not drawn again.
    if (statusFingerprint(bundle.status) !== this.fingerprint) this.apply(bundle.status);
    const active = this.activePath || path;
    if (!this.isActive(active)) return;
    const applied = this.fingerprint;
    const going = () => wanted() && this.isActive(active) && this.fingerprint === applied;
    this.#takeRefs(active, bundle);
    await pause();
    if (!going()) return;
    mark('refresh: files');
    this.#takeFiles(bundle.files);
    this.#filesStatus = this.status;
    await pause();
    if (!going()) return;
    mark('refresh: history');
    this.#takeFirstPage(bundle.commits, requestedLimit);
    void this.reloadWorktrees(active);
  }

  #takeFirstPage(entries: CommitInfo[], requestedLimit: number): void {
    this.#commitCounter++;
    this.loadingMore = false;
    this.loadMoreError = '';
    this.#takePage(firstPage(entries, requestedLimit));
  }

  // A reload that brings nothing new keeps the lists shown, so the history
  // and the file tree are not laid out again.
  #takePage(page: Page): void {
    if (!sameCommits(this.commits, page.commits)) this.commits = page.commits;
    this.hasMore = page.hasMore;
    this.newestHash = page.newestHash;
  }

  // Branches, tags and stashes that a reload brings unchanged keep the lists
  // shown, so the branch tree, the graph's refs and the panels built on them
  // are not computed and drawn again.
  #takeRefs(
    active: string,
    lists: { branches?: GitBranch[]; tags?: GitTag[]; stashes?: GitStash[] },
  ): void {
    if (lists.branches) {
      this.branches = keepIfSame(this.branches, lists.branches);
      this.branchesKey = active;
    }
    if (lists.tags) this.tags = keepIfSame(this.tags, lists.tags);
    if (lists.stashes) this.stashes = keepIfSame(this.stashes, lists.stashes);
  }

  #takeFiles(files: RepositoryFileEntry[]): void {
    if (!sameFiles(this.files, files)) this.files = files;
  }

  async refresh(path: string, parts: RefreshParts = {}): Promise<void> {
    const { call } = this.#deps;
    const want = { branches: true, tags: false, stashes: false, commits: true, files: true };
    Object.assign(want, parts);
    const steps: Promise<void>[] = [];
    const keep = <T>(load: Promise<T>, take: (value: T) => void) =>
      steps.push(load.then((value) => (this.isActive(path) ? take(value) : undefined)));
    if (want.branches)
      keep(call('list_branches', { path }), (branches) =>
        this.#takeRefs(this.activePath, { branches }),
      );
    if (want.tags) keep(call('list_tags', { path }), (tags) => this.#takeRefs(path, { tags }));
    if (want.stashes)
      keep(call('list_stashes', { path }), (stashes) => this.#takeRefs(path, { stashes }));
    if (want.files) steps.push(this.loadFiles(path));
    if (want.commits) steps.push(this.reloadFirstPage(path));
    const results = await Promise.allSettled(steps);
    const failed = results.find((result) => result.status === 'rejected');
    if (failed) throw failed.reason;
  }

  // The file list, marked as loaded with the status shown when it was asked for.
  async loadFiles(path: string): Promise<void> {
    const asked = this.status;
    const files = await this.#deps.call('list_repository_files', { path });
    if (!this.isActive(path)) return;
    this.#takeFiles(files);
    this.#filesStatus = asked;
  }

  async lightRefresh(path: string): Promise<void> {
    await this.refresh(path, { branches: true, tags: true, commits: true, files: false });
  }

  async reloadFirstPage(path: string): Promise<void> {
    const limit = reloadLimit(this.commits.length);
    const ticket = ++this.#commitCounter;
    this.loadingMore = false;
    this.loadMoreError = '';
    const entries = await this.#listCommits(path, limit, 0);
    if (ticket !== this.#commitCounter || !this.isActive(path)) return;
    this.#takePage(firstPage(entries, limit));
  }

  // Up to `limit` commits from `skip` on, in as many calls as the backend's
  // most per call asks for.
  async #listCommits(path: string, limit: number, skip: number): Promise<CommitInfo[]> {
    let entries: CommitInfo[] = [];
    while (entries.length < limit) {
      const wanted = Math.min(LIST_MOST_COMMITS, limit - entries.length);
      const part = await this.#deps.call('list_commits', {
        path,
        limit: wanted,
        skip: skip + entries.length,
      });
      entries = entries.length === 0 ? part : entries.concat(part);
      if (part.length < wanted) break;
    }
    return entries;
  }

  // The bundle with the first `limit` commits, also where they are more
  // than one bundle holds: a reload never cuts the loaded history short.
  async loadBundle(path: string, limit: number): Promise<RepositoryBundle> {
    const bundle = await this.#deps.call('open_repository_bundle', {
      path,
      commitLimit: Math.min(limit, BUNDLE_MOST_COMMITS),
    });
    if (limit <= BUNDLE_MOST_COMMITS) return bundle;
    return { ...bundle, commits: await this.#listCommits(path, limit, 0) };
  }

  async reload(path: string): Promise<void> {
    const limit = reloadLimit(this.commits.length);
    const bundle = await this.loadBundle(path, limit);
    if (this.isActive(path)) this.applyBundle(path, bundle, limit);
  }

  // A list already shown for the repository stays as it is while it is
  // loaded again, and stays the same list when nothing in it changed: a
  // reload after every change outside would otherwise flash the loading note.
  async reloadWorktrees(path: string): Promise<void> {
    const ticket = ++this.#worktreeCounter;
    if (this.#worktreesPath !== path || this.worktreeError !== '') {
      this.worktreesLoading = true;
      this.worktreeError = '';
    }
    try {
      const list = await this.#deps.call('list_worktrees', { path });
      if (ticket === this.#worktreeCounter && this.isActive(path)) {
        this.worktrees = this.#worktreesPath === path ? keepIfSame(this.worktrees, list) : list;
        this.#worktreesPath = path;
      }
    } catch (failure) {
      if (ticket === this.#worktreeCounter && this.isActive(path))
        this.worktreeError = errorText(failure);
    } finally {
      if (ticket === this.#worktreeCounter) this.worktreesLoading = false;
    }
  }

  async countSubmodules(path: string): Promise<void> {
    const ticket = ++this.#submoduleCounter;
    try {
      const list = await this.#deps.call('list_submodules', { path, recursive: true });
      if (ticket === this.#submoduleCounter && this.isActive(path))
        this.submoduleCount = list.filter((module) => module.local_commit === null).length;
    } catch {
      // The count stays as it was.
    }
  }

  async loadMore(): Promise<void> {
    if (!this.hasRepository || this.loadingMore || !this.hasMore || this.#deps.busy.busy) return;
    const path = this.activePath;
    const ticket = ++this.#commitCounter;
    this.loadingMore = true;
    this.loadMoreError = '';
    const size = pageSize();
    try {
      const entries = await this.#listCommits(path, size + 1, this.commits.length);
      if (ticket !== this.#commitCounter || !this.isActive(path)) return;
      const next = appendPage(this.commits, entries, size);
      this.commits = next.commits;
      this.hasMore = next.hasMore;
    } catch (failure) {
      if (ticket === this.#commitCounter && this.isActive(path))
        this.loadMoreError = errorText(failure);
    } finally {
      if (ticket === this.#commitCounter) this.loadingMore = false;
    }
  }

  reset(clearActive: boolean): void {
    if (clearActive) {
      this.activePath = '';
      this.typedPath = '';
      this.status = null;
      this.fingerprint = '';
      this.#deps.call('set_sync_badge', { ahead: 0, behind: 0, changes: 0 }).catch(() => undefined);
    }
    this.branches = [];
    this.branchesKey = '';
    this.stashes = [];
    this.commits = [];
    this.hasMore = false;
    this.loadingMore = false;
    this.loadMoreError = '';
    this.historyLoading = false;
    this.newestHash = '';
    this.#commitCounter++;
    this.files = [];
    this.#filesStatus = null;
    this.worktrees = [];
    this.#worktreesPath = '';
    this.#worktreeCounter++;
    this.submoduleCount = 0;
    this.#submoduleCounter++;
  }

  async openFolder(): Promise<void> {
    const { busy, chooseFolder } = this.#deps;
    if (busy.busy) return;
    const start = this.typedPath.trim() || this.activePath || undefined;
    let chosen: string | null;
    try {
      chosen = await chooseFolder(shellText('open.selectFolder'), start);
    } catch (failure) {
      busy.showError(errorText(failure));
      return;
    }
    if (!chosen) return;
    this.typedPath = chosen;
    recordUsage('repository_folder_selected');
    await this.open(chosen);
  }

  async manualRefresh(): Promise<void> {
    if (this.activePath === '') {
      await this.open();
      return;
    }
    const path = this.activePath;
    await this.#deps.busy.run(REFRESHING, async () => {
      await this.reload(path);
      recordUsage('repository_refreshed', { changed_files: this.changedFiles.length });
    });
  }
}
