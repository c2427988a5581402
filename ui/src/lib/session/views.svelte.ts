// The small view models of the window's larger panels: what each shows,
// read from the managers, and what its controls do. Built once by the
// session; the panels read them field by field.
import type { ChangedFile, CommitInfo } from '../api/types';
import type { HistoryPanelModel, ToolbarModel } from '../logic/panelModels';
import { compareDialog } from './overlays';
import type { Session } from './session.svelte';

export class ToolbarView implements ToolbarModel {
  readonly #s: Session;

  constructor(session: Session) {
    this.#s = session;
  }

  get hasRepository() {
    return this.#s.repository.shown;
  }
  get isBusy() {
    return this.#s.busy.busy;
  }
  get operation() {
    return this.#s.busy.operation;
  }
  get ahead() {
    return this.#s.repository.status?.ahead ?? 0;
  }
  get behind() {
    return this.#s.repository.status?.behind ?? 0;
  }
  get localOnly() {
    return this.#s.repository.localOnly;
  }
  get editorName() {
    return this.#s.externalTools.nameOf('editor') || 'Editor';
  }
  get terminalName() {
    return this.#s.externalTools.nameOf('terminal') || 'Terminal';
  }
  get fileManagerName() {
    return this.#s.externalTools.nameOf('fileManager') || 'Explorer';
  }
  get uninitializedSubmoduleCount() {
    return this.#s.repository.submoduleCount;
  }

  readonly onRefresh = () => void this.#s.repository.manualRefresh();
  readonly onCompare = () => this.#s.commitHistory.openSelector();
  readonly onFetch = () => void this.#s.remote.start('fetch');
  readonly onPull = () => void this.#s.remote.start('pull');
  readonly onPush = () => void this.#s.remote.start('push');
  readonly onFetchPrune = () => void this.#s.remote.fetchPrune();
  readonly onForcePush = () => void this.#s.remote.forcePush();
  readonly onSyncOptions = () => void this.#s.remote.openSync();
  readonly onOpenInEditor = () => void this.#s.externalTools.openRepositoryInEditor();
  readonly onOpenTerminal = () => void this.#s.externalTools.openTerminal();
  readonly onOpenInExplorer = () => void this.#s.externalTools.openFileManager();
  readonly onBisect = () => void this.#s.bisect.show();
  readonly onInteractiveRebase = () => this.#s.rebase.openDialog();
  readonly onOpenLfs = () => void this.#s.lfs.openDialog();
  readonly onOpenSubmodules = () => void this.#s.submodules.openDialog();
  readonly onSearch = () => this.#s.inspection.openSearch();
  readonly onReflog = () => void this.#s.inspection.openReflog();
}

export class HistoryView implements HistoryPanelModel {
  readonly #s: Session;
  // Each list changes only with the branches it is made from.
  readonly localBranchNames: string[] = $derived(this.#branchNames(false));
  readonly remoteBranchNames: string[] = $derived(this.#branchNames(true));

  constructor(session: Session) {
    this.#s = session;
  }

  #branchNames(remote: boolean): string[] {
    return this.#s.repository.branches
      .filter((b) => Boolean(b.remote) === remote)
      .map((b) => b.name);
  }

  get commits() {
    return this.#s.repository.commits;
  }
  get selectedCommitHash() {
    return this.#s.commitHistory.selectedCommitHash;
  }
  get localBranchUpstreams() {
    return this.#s.upstreams;
  }
  get activeBranch() {
    return this.#s.repository.status?.current_branch ?? '';
  }
  get activeUpstream() {
    return this.#s.repository.status?.upstream ?? '';
  }
  get activeAhead() {
    return this.#s.repository.status?.ahead ?? 0;
  }
  get activeBehind() {
    return this.#s.repository.status?.behind ?? 0;
  }
  get repositoryKey() {
    return this.#s.repository.activePath;
  }
  get branchesKey() {
    return this.#s.repository.branchesKey;
  }
  get hasRepository() {
    return this.#s.repository.hasRepository;
  }
  get isBusy() {
    return this.#s.busy.busy;
  }
  get hasMore() {
    return this.#s.repository.hasMore;
  }
  get isLoadingHistory() {
    return this.#s.repository.historyLoading;
  }
  get isLoadingMore() {
    return this.#s.repository.loadingMore;
  }
  get loadMoreError() {
    return this.#s.repository.loadMoreError;
  }
  get expandedCommitHashes() {
    return this.#s.commitHistory.expandedCommitHashes;
  }

  readonly onLoadMore = () => void this.#s.repository.loadMore();
  readonly onScrolled = (pixels: number) => this.#s.memory.scrolled(pixels);
  readonly onRestoreCommit = (commit: CommitInfo) =>
    void this.#s.commitHistory.restoreCommit(commit);
  readonly onPreviewCommitFile = (commit: CommitInfo, file: ChangedFile) => {
    // The dialog's module loads while the backend makes the diff.
    void compareDialog();
    void this.#s.commitHistory.previewCommitFile(commit, file);
  };
  readonly onToggleCommitFiles = (hash: string) => this.#s.commitHistory.toggleCommitFiles(hash);
  readonly onCreateBranchFromCommit = (commit: CommitInfo) =>
    this.#s.commitHistory.openBranchFromCommit(commit);
  readonly onCherryPickCommit = (commit: CommitInfo) =>
    void this.#s.commitHistory.cherryPickCommit(commit);
  readonly onRevertCommit = (commit: CommitInfo) => void this.#s.commitHistory.revertCommit(commit);
  readonly onOpenCommitNote = (commit: CommitInfo) => void this.#s.commitNote.open(commit);
  readonly onLoadCommitNote = (commit: CommitInfo) => this.#s.commitHistory.loadCommitNote(commit);
  readonly onSelectCommit = (commit: CommitInfo) => this.#s.commitHistory.selectCommit(commit);
}
