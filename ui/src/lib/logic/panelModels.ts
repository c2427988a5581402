// What the window's larger panels take: what each shows and what its
// controls do, one object per panel (the session builds them, see
// session/views).
import type { ChangedFile, CommitInfo } from '../api/types';

// What the repository toolbar shows and does.
export interface ToolbarModel {
  readonly hasRepository: boolean;
  readonly isBusy: boolean;
  readonly operation: string;
  readonly ahead: number;
  readonly behind: number;
  readonly localOnly: boolean;
  readonly editorName: string;
  readonly terminalName: string;
  readonly fileManagerName: string;
  readonly uninitializedSubmoduleCount: number;
  readonly onFetch: () => void;
  readonly onPull: () => void;
  readonly onPush: () => void;
  readonly onFetchPrune: () => void;
  readonly onForcePush: () => void;
  readonly onSyncOptions: () => void;
  readonly onOpenLfs: () => void;
  readonly onSearch: () => void;
  readonly onCompare: () => void;
  readonly onReflog: () => void;
  readonly onInteractiveRebase: () => void;
  readonly onBisect: () => void;
  readonly onOpenSubmodules: () => void;
  readonly onOpenInEditor: () => void;
  readonly onOpenTerminal: () => void;
  readonly onOpenInExplorer: () => void;
  readonly onRefresh: () => void;
}

// What the history panel shows and does.
export interface HistoryPanelModel {
  readonly commits: CommitInfo[];
  readonly selectedCommitHash: string;
  readonly localBranchNames: string[];
  readonly localBranchUpstreams: Record<string, string>;
  readonly remoteBranchNames: string[];
  readonly activeBranch: string;
  readonly activeUpstream: string;
  readonly activeAhead: number;
  readonly activeBehind: number;
  readonly repositoryKey: string;
  // The repository the branch lists were loaded for.
  readonly branchesKey: string;
  readonly hasRepository: boolean;
  readonly isBusy: boolean;
  readonly hasMore: boolean;
  readonly isLoadingMore: boolean;
  // The repository's changed files are shown and its history is on its way.
  readonly isLoadingHistory: boolean;
  readonly loadMoreError: string;
  readonly expandedCommitHashes: ReadonlySet<string>;
  readonly onLoadMore: () => void;
  readonly onRestoreCommit: (commit: CommitInfo) => void;
  readonly onPreviewCommitFile: (commit: CommitInfo, file: ChangedFile) => void;
  readonly onToggleCommitFiles: (hash: string) => void;
  readonly onCreateBranchFromCommit: (commit: CommitInfo) => void;
  readonly onCherryPickCommit: (commit: CommitInfo) => void;
  readonly onRevertCommit: (commit: CommitInfo) => void;
  readonly onOpenCommitNote: (commit: CommitInfo) => void;
  readonly onLoadCommitNote: (commit: CommitInfo) => Promise<string | null>;
  readonly onSelectCommit: (commit: CommitInfo) => void;
  // The list moved by this many pixels (either way).
  readonly onScrolled?: (pixels: number) => void;
}
