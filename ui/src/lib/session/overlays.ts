// Every overlay of the window, registered once, topmost first (see
// logic/overlays). Adding a dialog: one entry here and its component.
import type {
  AiCommitPlan,
  BisectVerdict,
  CommitInfo,
  FileHistoryEntry,
  FileStat,
  GitBranch,
  GitSubmodule,
  GitWorktree,
  IntegrationReviewRequest,
  MergeStrategy,
  PatchAction,
  PullStrategy,
  RebasePlanItem,
  ReflogEntry,
  RepositoryFileEntry,
  SearchMatch,
  SubmoduleAction,
} from '../api/types';
import type { CloneOptions } from '../logic/clone';
import type { ConfirmAnswer } from '../logic/confirm';
import type { Resolution } from '../logic/conflicts';
import type { CredentialMode } from '../logic/credentials';
import type { IntegrationProvider, IntegrationSource } from '../logic/integrations';
import type { AiSettings } from '../logic/aiSettings';
import type { SavedSettings, SettingsPage } from '../logic/settings';
import type { AddRequest } from '../logic/worktrees';
import AnalyticsNotice from '../components/AnalyticsNotice.svelte';
import CommandPalette from '../components/CommandPalette.svelte';
import ConfirmDialog from '../components/ConfirmDialog.svelte';
import TabMenu from '../components/TabMenu.svelte';
import { chooseFile } from '../api/window';
import {
  eager,
  escapeTarget,
  lazy,
  type Overlay,
  quickCheckHeld,
  viewShortcutBlocked,
} from '../logic/overlays';
import { deleteRequest } from '../managers/branchActions.svelte';
import { COMPARING } from '../managers/history.svelte';
import { CLONING, INITIALIZING } from '../managers/cloneInit.svelte';
import { RESTORING_REFLOG } from '../managers/inspection.svelte';
import { analyticsSettings, answerNotice } from '../usage';
import { discardRequest } from './confirmTexts';
import type { IntegrationIssue } from '../api/types';
import type { Session } from './session.svelte';

// The dialogs are modules of their own, loaded when first shown. The entry
// keeps the few that must answer at once: the palette (keys typed right
// after its shortcut go to its field), the confirmations, the first-start
// notice and the tab menu.
export const compareDialog = () => import('../components/history/CompareDialog.svelte');
const linePatchDialog = () => import('../components/LinePatchDialog.svelte');
const credentialDialog = () => import('../components/branches/CredentialDialog.svelte');

export function registrations(s: Session): Overlay[] {
  const { busy, repository, commitHistory: history, inspection, remote, branchActions } = s;
  // Dialogs of the repository view count only while it shows them.
  const inRepository = (shown: () => boolean) => () => repository.shown && shown();
  return [
    {
      id: 'commandPalette',
      shown: () => s.overlays.paletteOpen,
      escape: 'always',
      close: () => (s.overlays.paletteOpen = false),
      blocksViews: true,
      view: eager(CommandPalette, () => ({
        language: s.language,
        hasRepository: repository.hasRepository,
        isBusy: busy.busy,
        branches: repository.branches,
        files: repository.files,
        commits: repository.commits,
        onClose: () => (s.overlays.paletteOpen = false),
        onCheckoutBranch: (branch: GitBranch) => void branchActions.checkout(branch),
        onOpenFile: (file: RepositoryFileEntry) => void s.overlays.openFile(file),
        onSelectCommit: (commit: CommitInfo) => s.overlays.selectCommit(commit),
        onFetch: () => void remote.start('fetch'),
        onPull: () => void remote.start('pull'),
        onPush: () => void remote.start('push'),
        onRefresh: () => void repository.manualRefresh(),
        onOpenSearch: () => inspection.openSearch(),
        onOpenCompare: () => history.openSelector(),
        onOpenReflog: () => void inspection.openReflog(),
        onOpenInteractiveRebase: () => s.rebase.openDialog(),
        onOpenBisect: () => void s.bisect.show(),
        onOpenWorktrees: () => void s.worktrees.openDialog(),
        onOpenSyncSettings: () => void remote.openSync(),
        onOpenSettings: () => s.openSettings('integrations'),
        onOpenAiSettings: () => s.openSettings('ai'),
        onOpenHelp: () => s.overlays.openHelp(),
      })),
    },
    {
      // Escape is the dialog's own; the shell holds back while it is shown.
      id: 'confirmation',
      shown: () => s.confirmations.request !== null,
      view: eager(ConfirmDialog, () => ({
        request: s.confirmations.request!,
        onConfirm: (answer: ConfirmAnswer) => s.confirmations.confirm(answer),
        onCancel: () => s.confirmations.cancel(),
      })),
    },
    {
      id: 'submoduleCredentials',
      shown: () => s.submoduleCredentials.dialog !== null,
      blocksViews: true,
      view: lazy(credentialDialog, () => ({
        action: 'submodule' as const,
        error: s.submoduleCredentials.dialog!.error,
        isBusy: s.submoduleCredentials.busy,
        initialUsername: s.submoduleCredentials.dialog!.username,
        initialMode: s.submoduleCredentials.dialog!.mode,
        onSubmit: (username: string, password: string, save: boolean, mode: CredentialMode) =>
          void s.submoduleCredentials.submit(username, password, save, mode),
        onCancel: () => s.submoduleCredentials.cancel(),
      })),
    },
    {
      id: 'remoteCredentials',
      shown: inRepository(() => remote.dialog !== null),
      blocksViews: true,
      view: lazy(
        credentialDialog,
        () => ({
          action: remote.dialog!.action,
          error: remote.dialog!.error,
          isBusy: busy.busy,
          initialUsername: remote.dialog!.username,
          initialMode: remote.dialog!.mode,
          onSubmit: (username: string, password: string, save: boolean, mode: CredentialMode) =>
            void remote.submitCredentials(username, password, save, mode),
          onCancel: () => remote.cancelCredentials(),
        }),
        () => remote.dialog!.action + (remote.dialog!.key ?? '') + remote.dialog!.username,
      ),
    },
    {
      id: 'cloneCredentials',
      shown: () => s.cloneInit.credentialDialog !== null,
      blocksViews: true,
      view: lazy(
        credentialDialog,
        () => ({
          action: 'clone' as const,
          error: s.cloneInit.credentialDialog!.error,
          isBusy: busy.busy,
          initialUsername: s.cloneInit.credentialDialog!.username,
          initialMode: s.cloneInit.credentialDialog!.mode,
          onSubmit: (username: string, password: string, save: boolean, mode: CredentialMode) =>
            void s.cloneInit.submitCredentials(username, password, save, mode),
          onCancel: () => s.cloneInit.cancelCredentials(),
        }),
        () => {
          const dialog = s.cloneInit.credentialDialog!;
          return (dialog.key ?? '') + dialog.username + dialog.mode;
        },
      ),
    },
    {
      id: 'syncDialog',
      shown: inRepository(() => remote.syncOpen),
      view: lazy(
        () => import('../components/branches/SyncDialog.svelte'),
        () => ({
          remotes: remote.syncRemotes,
          remoteBranches: repository.branches.filter((b) => b.remote).map((b) => b.name),
          currentBranch: repository.status?.current_branch ?? '',
          currentUpstream: repository.status?.upstream ?? '',
          strategy: remote.pullStrategy,
          selectedRemote: remote.selectedRemote,
          isBusy: busy.busy,
          onSaveSync: (strategy: PullStrategy, name: string, upstream: string) =>
            void remote.saveSync(strategy, name, upstream),
          onAddRemote: (name: string, url: string) => remote.addRemote(name, url),
          onUpdateRemote: (name: string, url: string) => remote.updateRemote(name, url),
          onRemoveRemote: (name: string) => remote.removeRemote(name),
          onClose: () => remote.closeSync(),
        }),
      ),
    },
    {
      // Not modal: Escape, the view shortcut and the quick check pass it by.
      id: 'updateToast',
      shown: () => s.update.shown,
      view: lazy(
        () => import('../components/UpdateToast.svelte'),
        () => ({
          phase: s.update.state.phase,
          view: s.update.view,
          onDismiss: () => s.update.dismiss(),
          onInstall: () => void s.update.install(),
        }),
      ),
    },
    {
      id: 'analyticsNotice',
      shown: () => s.noticeOpen,
      view: eager(AnalyticsNotice, () => ({
        onContinue: (allowed: boolean) => {
          s.noticeOpen = false;
          answerNotice(allowed);
        },
      })),
    },
    {
      id: 'settings',
      shown: () => s.settingsPage !== null,
      blocksViews: true,
      view: lazy(
        () => import('../components/SettingsView.svelte'),
        () => ({
          initialPage: s.settingsPage!,
          theme: s.appearance.theme,
          appearance: s.appearance.appearance,
          customTheme: s.appearance.palette,
          language: s.language,
          autoRefresh: s.autoRefresh,
          analytics: analyticsSettings(),
          aiSettings: s.aiSettings,
          externalTools: s.externalTools.config,
          detectedTools: s.externalTools.detected,
          detectingTools: s.externalTools.detecting,
          toolDetectionFailed: s.externalTools.detectionFailed,
          onDetectTools: () => void s.externalTools.detect(false),
          onChooseToolProgram: (title: string) => chooseFile(title).catch(() => null),
          integrations: s.integrations,
          onSave: (values: SavedSettings) => s.saveSettings(values),
          onClose: () => (s.settingsPage = null),
          onPageChange: (page: SettingsPage) => (s.lastSettingsPage = page),
          onSaveAiSettings: (settings: AiSettings) => s.takeAiSettings(settings),
        }),
      ),
    },
    {
      // Below the settings, which the palette opens over it: their controls
      // must be within reach while the handbook stays open beneath.
      id: 'help',
      shown: () => s.overlays.helpOpen,
      escape: 'always',
      close: () => (s.overlays.helpOpen = false),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/help/HelpOverlay.svelte'),
        () => ({ language: s.language, onClose: () => (s.overlays.helpOpen = false) }),
      ),
    },
    {
      // The lines of a file restored from a commit, over the comparison.
      id: 'restoreLines',
      shown: () => history.restoreLines !== null,
      blocksViews: true,
      view: lazy(linePatchDialog, () => {
        const restore = history.restoreLines!;
        return {
          file: restore.file,
          staged: false,
          restoreCommit: restore.commit,
          patch: restore.patch,
          isBusy: busy.busy,
          isLoading: restore.loading,
          error: restore.error,
          onClose: () => history.closeRestoreLines(),
          onRefresh: () => void history.loadRestorePatch(),
          onApply: (action: PatchAction, patch: string) =>
            void history.applyRestoreLines(action, patch),
          onExternalDiff: () => undefined,
        };
      }),
    },
    {
      id: 'compareDialog',
      shown: () => history.compareOpen && history.comparison !== null,
      escape: 'always',
      close: () => history.closeCompare(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(compareDialog, () => ({
        language: s.language,
        comparison: history.comparison!,
        fromLabel: history.fromLabel,
        toLabel: history.toLabel,
        selectedPath: history.selectedPath,
        highlight: history.highlight,
        isBusy: busy.busy,
        restoreLinesOffered: history.restoreLinesOffered,
        restoreFileOffered: history.restoreSource !== null,
        onSelectFile: (file: FileStat) => history.selectFile(file),
        onRestoreLines: () => void history.openRestoreLines(),
        onRestoreFile: () => void history.restoreFile(),
        onClose: () => history.closeCompare(),
      })),
    },
    {
      id: 'fileHistory',
      shown: inRepository(() => inspection.historyOpen),
      escape: 'idle',
      close: () => inspection.closeFileHistory(),
      blocksViews: true,
      view: lazy(
        () => import('../components/inspection/FileHistoryDialog.svelte'),
        () => ({
          path: s.explorer.selection?.path ?? '',
          entries: inspection.historyEntries,
          isLoading: inspection.historyLoading,
          error: inspection.historyError,
          isBusy: busy.busy,
          language: s.language,
          onDiff: (entry: FileHistoryEntry) => void inspection.fileHistoryDiff(entry),
          onRestore: (entry: FileHistoryEntry) => void inspection.fileHistoryRestore(entry),
          onClose: () => inspection.closeFileHistory(),
        }),
      ),
    },
    {
      id: 'tabMenu',
      shown: () => s.navigation.tabMenu !== null && repository.view === 'repository',
      escape: 'always',
      close: () => s.navigation.closeTabMenu(),
      view: eager(TabMenu, () => {
        const menu = s.navigation.tabMenu!;
        const tabs = s.lists.tabs;
        const index = tabs.findIndex((tab) => tab.path === menu.path);
        return {
          name: tabs[index]?.name ?? '',
          x: menu.x,
          y: menu.y,
          isBusy: busy.busy,
          isOnly: tabs.length === 1,
          isLast: index === tabs.length - 1,
          onCloseTab: () => void s.navigation.closeTab(menu.path),
          onCloseOthers: () => void s.navigation.closeOtherTabs(menu.path),
          onCloseRight: () => void s.navigation.closeTabsToRight(menu.path),
        };
      }),
    },
    {
      id: 'commitPlan',
      shown: inRepository(() => s.commit.planShown && s.commit.plan !== null),
      view: lazy(
        () => import('../components/CommitPlanDialog.svelte'),
        () => ({
          plan: s.commit.plan!,
          isApplying: s.commit.splitting,
          onApply: (plan: AiCommitPlan) => void s.commit.applyPlan(plan),
          onClose: () => (s.commit.planShown = false),
        }),
      ),
    },
    {
      id: 'aiReview',
      shown: inRepository(() => s.commit.reviewShown && s.commit.review !== null),
      blocksViews: true,
      view: lazy(
        () => import('../components/AiReviewPanel.svelte'),
        () => ({
          result: s.commit.review!,
          provider: s.aiSettings.provider,
          isReviewing: s.commit.reviewing,
          onRerun: () => void s.commit.runReview(),
          onClose: () => (s.commit.reviewShown = false),
        }),
      ),
    },
    {
      id: 'discardConfirmation',
      shown: inRepository(() => s.workingTree.discardRequest !== null),
      escape: 'idle',
      close: () => s.workingTree.cancelDiscard(),
      blocksViews: true,
      view: eager(ConfirmDialog, () => ({
        request: discardRequest(s.workingTree.discardRequest!),
        isBusy: busy.busy,
        onConfirm: () => void s.workingTree.confirmDiscard(),
        onCancel: () => s.workingTree.cancelDiscard(),
      })),
    },
    {
      id: 'linePatchDialog',
      shown: inRepository(() => s.workingTree.dialog !== null),
      blocksViews: true,
      view: lazy(linePatchDialog, () => {
        const dialog = s.workingTree.dialog!;
        return {
          file: dialog.file,
          staged: dialog.staged,
          restoreCommit: '',
          patch: dialog.patch,
          isBusy: busy.busy,
          isLoading: dialog.loading,
          error: dialog.error,
          diffName: s.tools.diffName,
          onClose: () => s.workingTree.closePatch(),
          onRefresh: () => void s.workingTree.loadPatch(),
          onApply: (action: PatchAction, patch: string, scope?: 'hunk' | 'lines') =>
            void s.workingTree.applyFromDialog(action, patch, scope ?? 'hunk'),
          onExternalDiff: () => void s.workingTree.externalDiffFromDialog(),
        };
      }),
    },
    {
      id: 'conflictResolver',
      // Also over the Review Center, where a request's local resolution
      // opens it on the clone it prepared.
      shown: () =>
        s.conflicts.open &&
        repository.hasRepository &&
        (repository.view === 'repository' || repository.view === 'review-center'),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/ResolveDialog.svelte'),
        () => ({
          conflictedFiles: s.conflicts.files,
          conflictTarget: s.conflicts.target,
          conflict: s.conflicts.conflict,
          preparedResolutions: s.conflicts.prepared,
          isBusy: busy.busy,
          mergeName: s.tools.mergeName,
          onClose: () => s.conflicts.close(),
          onSelectFile: (path: string) => void s.conflicts.selectFile(path),
          onMarkResolved: (path: string, resolution: Resolution) =>
            void s.conflicts.markResolved(path, resolution),
          onApply: () =>
            void s.conflicts.applyPrepared().then(() => s.localResolution.resolverApplied()),
          onExternalMerge: (path: string) => void s.conflicts.externalMerge(path),
        }),
      ),
    },
    {
      id: 'mergeDialog',
      shown: inRepository(() => branchActions.mergeSource !== null),
      view: lazy(
        () => import('../components/branches/MergeDialog.svelte'),
        () => ({
          branch: branchActions.mergeSource!,
          currentBranch: repository.status?.current_branch ?? '',
          isBusy: busy.busy,
          onMerge: (strategy: MergeStrategy) => void branchActions.merge(strategy),
          onClose: () => branchActions.closeMerge(),
        }),
      ),
    },
    {
      id: 'branchFromCommit',
      shown: () => history.branchCommit !== null,
      escape: 'always',
      close: () => (history.branchCommit = null),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/history/BranchFromCommitDialog.svelte'),
        () => ({
          commit: history.branchCommit!,
          isBusy: busy.busy,
          error: history.branchError,
          onCreate: (name: string) => void history.createBranchFromCommit(name),
          onClose: () => (history.branchCommit = null),
        }),
      ),
    },
    {
      id: 'renameDialog',
      shown: inRepository(() => branchActions.renameTarget !== null),
      escape: 'always',
      close: () => branchActions.closeRename(),
      blocksViews: true,
      view: lazy(
        () => import('../components/branches/RenameBranchDialog.svelte'),
        () => ({
          branch: branchActions.renameTarget!,
          isBusy: busy.busy,
          error: branchActions.renameError,
          onRename: (name: string) => void branchActions.rename(name),
          onClose: () => branchActions.closeRename(),
        }),
      ),
    },
    {
      id: 'branchDeleteConfirmation',
      shown: inRepository(() => branchActions.deleteTarget !== null),
      escape: 'idle',
      close: () => branchActions.cancelDelete(),
      blocksViews: true,
      view: eager(ConfirmDialog, () => ({
        request: deleteRequest(branchActions.deleteTarget!, branchActions.deleteForce),
        isBusy: busy.busy,
        onConfirm: () => void branchActions.confirmDelete(),
        onCancel: () => branchActions.cancelDelete(),
      })),
    },
    {
      id: 'submodulePrompt',
      shown: inRepository(() => s.submodules.prompt !== null),
      escape: 'idle',
      close: () => s.submodules.later(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/submodules/SubmoduleInitDialog.svelte'),
        () => ({
          modules: s.submodules.prompt!.submodules,
          isBusy: busy.busy,
          error: s.submodules.promptError,
          onInitialize: () => void s.submodules.initialize(),
          onLater: () => s.submodules.later(),
        }),
      ),
    },
    {
      id: 'submoduleDialog',
      shown: inRepository(() => s.submodules.open),
      busy: () => busy.busy || s.submodules.loading,
      escape: 'idle',
      close: () => s.submodules.close(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/submodules/SubmoduleDialog.svelte'),
        () => {
          const submodules = s.submodules;
          return {
            repoPath: repository.activePath,
            modules: submodules.modules,
            isLoading: submodules.loading,
            isBusy: busy.busy,
            error: submodules.error,
            recursive: submodules.recursive,
            onChooseFolder: s.chooseFolder,
            onRecursive: (checked: boolean) => void submodules.setRecursive(checked),
            onRefresh: () => void submodules.load(),
            onClose: () => submodules.close(),
            onOpen: (entry: GitSubmodule) => void submodules.openModule(entry),
            onLoadTags: (entry: GitSubmodule) => submodules.loadTags(entry),
            onCheckout: (entry: GitSubmodule, revision: string, kind: 'tag' | 'commit') =>
              void submodules.checkout(entry, revision, kind),
            onAdd: (url: string, destination: string, branch: string) =>
              submodules.add(url, destination, branch),
            onAction: (entry: GitSubmodule, action: SubmoduleAction) =>
              submodules.action(entry, action),
          };
        },
      ),
    },
    {
      id: 'worktreeDialog',
      shown: inRepository(() => s.worktrees.open),
      escape: 'idle',
      close: () => s.worktrees.close(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/worktrees/WorktreeDialog.svelte'),
        () => {
          const worktrees = s.worktrees;
          return {
            worktrees: repository.worktrees,
            branches: repository.branches,
            initialBranch: worktrees.initialBranch,
            isLoading: repository.worktreesLoading,
            isBusy: busy.busy,
            error: worktrees.error,
            onChooseFolder: s.chooseFolder,
            onRefresh: () => void worktrees.refresh(),
            onOpen: (worktree: GitWorktree) => void worktrees.openWorktree(worktree),
            onAdd: (request: AddRequest) => worktrees.add(request),
            onRemove: (worktree: GitWorktree, force: boolean) => worktrees.remove(worktree, force),
            onMove: (worktree: GitWorktree, destination: string) =>
              void worktrees.move(worktree, destination),
            onLock: (worktree: GitWorktree, reason: string) => worktrees.lock(worktree, reason),
            onUnlock: (worktree: GitWorktree) => void worktrees.unlock(worktree),
            onPrune: () => void worktrees.prune(),
            onRepair: (worktree: GitWorktree, folder: string) =>
              void worktrees.repair(worktree, folder),
            onClose: () => worktrees.close(),
          };
        },
      ),
    },
    {
      id: 'largeFileDialog',
      shown: inRepository(() => s.lfs.open),
      escape: 'idle',
      close: () => s.lfs.close(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/lfs/GitLfsDialog.svelte'),
        () => {
          const lfs = s.lfs;
          return {
            status: lfs.status,
            isLoading: lfs.loading,
            isBusy: busy.busy,
            error: lfs.error,
            onRefresh: () => void lfs.load(),
            onInstall: () => void lfs.install(),
            onTrack: (pattern: string, lockable: boolean) => lfs.track(pattern, lockable),
            onUntrack: (pattern: string) => void lfs.untrack(pattern),
            onPull: () => void lfs.pull(),
            onPrune: () => void lfs.prune(),
            onClose: () => lfs.close(),
          };
        },
      ),
    },
    {
      id: 'interactiveRebase',
      shown: inRepository(() => s.rebase.open),
      escape: 'idle',
      close: () => s.rebase.close(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/rebase/InteractiveRebaseDialog.svelte'),
        () => {
          const rebase = s.rebase;
          return {
            branches: repository.branches,
            currentBranch: repository.status?.current_branch ?? '',
            base: rebase.base,
            commits: rebase.commits,
            isLoading: rebase.loading,
            isBusy: busy.busy,
            operation: busy.operation,
            error: rebase.error,
            onBaseChange: (name: string) => void rebase.loadBase(name),
            onStart: (plan: RebasePlanItem[]) => void rebase.start(plan),
            onClose: () => rebase.close(),
          };
        },
      ),
    },
    {
      id: 'blame',
      shown: inRepository(() => inspection.blamePath !== ''),
      view: lazy(
        () => import('../components/inspection/BlameDialog.svelte'),
        () => ({
          path: inspection.blamePath,
          lines: inspection.blameLines,
          isLoading: inspection.blameLoading,
          error: inspection.blameError,
          isBusy: busy.busy,
          language: s.language,
          onClose: () => inspection.closeBlame(),
        }),
      ),
    },
    {
      id: 'reflog',
      shown: inRepository(() => inspection.reflogOpen),
      escape: 'idle',
      close: () => inspection.closeReflog(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/inspection/ReflogDialog.svelte'),
        () => ({
          entries: inspection.reflogEntries,
          isLoading: inspection.reflogLoading,
          error: inspection.reflogError,
          isBusy: busy.busy,
          isRestoring: busy.operation === RESTORING_REFLOG,
          onPreview: (entry: ReflogEntry) => void inspection.previewReflogEntry(entry),
          onRestore: (entry: ReflogEntry, branch: string) =>
            void inspection.restoreReflogEntry(entry, branch),
          onClose: () => inspection.closeReflog(),
        }),
      ),
    },
    {
      id: 'bisect',
      shown: inRepository(() => s.bisect.open),
      busy: () => busy.busy || s.bisect.loading,
      escape: 'idle',
      close: () => s.bisect.close(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/history/BisectDialog.svelte'),
        () => {
          const bisect = s.bisect;
          return {
            language: s.language,
            bisectState: bisect.state,
            isLoading: bisect.loading,
            isBusy: busy.busy,
            operation: busy.operation,
            error: bisect.error,
            onStart: (good: string, bad: string) => void bisect.start(good, bad),
            onMark: (verdict: BisectVerdict) => void bisect.mark(verdict),
            onReset: () => void bisect.reset(),
            onClose: () => bisect.close(),
          };
        },
      ),
    },
    {
      id: 'compareSelector',
      shown: inRepository(() => history.selectorOpen),
      escape: 'always',
      close: () => (history.selectorOpen = false),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/history/CompareSelector.svelte'),
        () => ({
          language: s.language,
          branches: repository.branches,
          commits: repository.commits,
          currentBranch: repository.status?.current_branch ?? '',
          base: history.compareBase,
          target: history.compareTarget,
          isBusy: busy.busy,
          isComparing: busy.operation === COMPARING,
          canCompare: history.canCompare,
          onBase: (value: string) => (history.compareBase = value),
          onTarget: (value: string) => (history.compareTarget = value),
          onCompare: () => {
            void compareDialog();
            void history.compare();
          },
          onClose: () => (history.selectorOpen = false),
        }),
      ),
    },
    {
      id: 'globalSearch',
      shown: inRepository(() => inspection.searchOpen),
      escape: 'always',
      close: () => inspection.closeSearch(),
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/inspection/GlobalSearchDialog.svelte'),
        () => ({
          hasRepository: repository.hasRepository,
          isBusy: busy.busy,
          isSearching: inspection.searching,
          error: inspection.searchError,
          results: inspection.searchResults,
          files: repository.files,
          fileHistory: inspection.historyEntries,
          isHistoryLoading: inspection.historyLoading,
          selectedFilePath: s.explorer.selection?.kind === 'file' ? s.explorer.selection.path : '',
          onClose: () => inspection.closeSearch(),
          onSearch: (query: string, caseSensitive: boolean, limit: number) =>
            void inspection.search(query, caseSensitive, limit),
          onCancel: () => void inspection.cancelSearch(),
          onDiff: (hit: SearchMatch) => void inspection.searchDiff(hit),
          onSelectFile: (file: RepositoryFileEntry) => s.selectSearchFile(file),
          onFileHistoryDiff: (entry: FileHistoryEntry) => void inspection.fileHistoryDiff(entry),
          onFileHistoryRestore: (entry: FileHistoryEntry) =>
            void inspection.fileHistoryRestore(entry),
        }),
      ),
    },
    {
      id: 'initDialog',
      shown: () => s.cloneInit.initOpen,
      blocksViews: true,
      view: lazy(
        () => import('../components/clone/InitRepositoryDialog.svelte'),
        () => ({
          isBusy: busy.operation === INITIALIZING,
          onInit: (path: string, branch: string) => void s.cloneInit.init(path, branch),
          onClose: () => s.cloneInit.closeInit(),
          onChooseFolder: s.chooseFolder,
        }),
      ),
    },
    {
      id: 'cloneDialog',
      shown: () => s.cloneInit.dialogOpen,
      blocksViews: true,
      view: lazy(
        () => import('../components/clone/CloneDialog.svelte'),
        () => ({
          isBusy: busy.operation === CLONING,
          error: s.cloneInit.error,
          language: s.language,
          integrations: s.integrations,
          onClone: (
            url: string,
            parent: string,
            name: string,
            options: CloneOptions,
            provider: IntegrationProvider | null,
            accountId: string | null,
          ) => void s.cloneInit.cloneFromDialog(url, parent, name, options, provider, accountId),
          onClose: () => s.cloneInit.closeDialog(),
          onLoadRepositories: (source: IntegrationSource) => s.loadIntegrationRepositories(source),
          onChooseFolder: s.chooseFolder,
        }),
      ),
    },
    {
      // Escape and the backdrop are the dialog's own: it stays while it
      // generates or creates.
      id: 'reviewCreate',
      shown: () => s.reviewCreation !== null,
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/reviews/ReviewCreateDialog.svelte'),
        () => ({
          aiSettings: s.aiSettings,
          localRepositoryPath: repository.activePath,
          source: s.reviewCreation!.source,
          de: s.language === 'de',
          loadCredential: (key: string) => s.credentials.load(key),
          onClose: () => s.finishReviewCreation(null),
          onCreated: (request: IntegrationReviewRequest) => s.finishReviewCreation(request),
        }),
        () => s.reviewCreation?.source.id ?? '',
      ),
    },
    {
      // Escape is the dialog's own: it does not close while creating.
      id: 'issueCreation',
      shown: () => s.issueCreation !== null,
      blocksViews: true,
      view: lazy(
        () => import('../components/issues/IssueCreateDialog.svelte'),
        () => ({
          source: s.issueCreation!.source,
          de: s.language === 'de',
          initialRepository: s.issueCreation!.initialRepository,
          call: s.call,
          loadCredential: (key: string) => s.credentials.load(key),
          onClose: () => s.finishIssueCreation(null),
          onCreated: (issue: IntegrationIssue) => s.finishIssueCreation(issue),
        }),
      ),
    },
    {
      id: 'commitNote',
      shown: inRepository(() => s.commitNote.commit !== null),
      busy: () => s.commitNote.busy || s.commitNote.loading,
      blocksViews: true,
      holdsQuickCheck: true,
      view: lazy(
        () => import('../components/history/CommitNotePanel.svelte'),
        () => {
          const note = s.commitNote;
          return {
            commit: note.commit!,
            note: note.note,
            remotes: note.remotes,
            preferredRemote: note.preferredRemote,
            language: s.language,
            isLoading: note.loading,
            isBusy: note.busy,
            error: note.error,
            status: note.status,
            onSave: (text: string) => void note.save(text),
            onDelete: () => void note.delete(),
            onFetch: (name: string) => void note.fetch(name),
            onPush: (name: string) => void note.push(name),
            onClose: () => note.close(),
          };
        },
      ),
    },
  ];
}

export class OverlayRegistry {
  readonly list: readonly Overlay[];
  readonly #session: Session;

  constructor(session: Session) {
    this.#session = session;
    this.list = registrations(session);
  }

  escapeTarget(): Overlay | null {
    return escapeTarget(this.list, this.#session.busy.busy);
  }

  viewShortcutBlocked(): boolean {
    return viewShortcutBlocked(this.list, this.#session.busy.busy);
  }

  quickCheckHeld(): boolean {
    return quickCheckHeld(this.list);
  }
}
