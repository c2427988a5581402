// The session: every manager of the window, built once and wired to each
// other, with the state the window keeps beside them (language, settings
// page, the analytics notice) and the start sequence. The root component
// lays it out; tests build one over a fake bridge.
import { untrack } from 'svelte';
import { type Caller, call as backendCall } from '../api/commands';
import { forgetAnswer, listen, releaseMemory, resume, suspend } from '../api/client';
import type { UnlistenFn } from '../api/bridge';
import { type IntegrationSource, normalizeIntegrationSettings } from '../logic/integrations';
import type { ReviewCenterDeps } from '../managers/reviewCenter.svelte';
import type { IssuesViewDeps } from '../managers/issuesView.svelte';
import type {
  IntegrationIssue,
  IntegrationReviewRequest,
  RepositoryFileEntry,
  StatusFile,
} from '../api/types';
import { AI_DEFAULTS, type AiSettings, loadAiSettings, saveAiSettings } from '../logic/aiSettings';
import { credentialKeyForUrl, remoteScheme } from '../logic/credentials';
import { errorText } from '../logic/errors';
import type { SavedSettings, SettingsPage } from '../logic/settings';
import { forgetStoredPasswords, STORAGE } from '../logic/storage';
import { afterDrawn } from '../logic/tasks';
import { terminalSessionId } from '../logic/terminal';
import { AppearanceState } from '../managers/appearance.svelte';
import { BackgroundRefresh } from '../managers/background.svelte';
import { Bisect } from '../managers/bisect.svelte';
import { BranchActions } from '../managers/branchActions.svelte';
import { BusyState } from '../managers/busy.svelte';
import { CloneInit, CLONING } from '../managers/cloneInit.svelte';
import { CommitState } from '../managers/commit.svelte';
import { CommitNote } from '../managers/commitNote.svelte';
import { Confirmations, confirmations } from '../managers/confirmations.svelte';
import { ConflictState } from '../managers/conflicts.svelte';
import { CredentialStore } from '../managers/credentials.svelte';
import { ExplorerState } from '../managers/explorer.svelte';
import { ExternalTools } from '../managers/externalTools.svelte';
import { HistoryActions } from '../managers/history.svelte';
import { InspectionState } from '../managers/inspection.svelte';
import { InteractiveRebase } from '../managers/interactiveRebase.svelte';
import { LayoutState } from '../managers/layout.svelte';
import { LfsActions } from '../managers/lfs.svelte';
import { LocalResolution } from '../managers/localResolution.svelte';
import { Navigation } from '../managers/navigation.svelte';
import { ShellOverlays } from '../managers/palette.svelte';
import { RemoteActions } from '../managers/remoteActions.svelte';
import { RepositoryState } from '../managers/repository.svelte';
import { RepositoryLists } from '../managers/repositoryLists.svelte';
import { Sequencer } from '../managers/sequencer';
import { saveSettingsInShell } from '../managers/settingsSave';
import { StartupRequests } from '../managers/startup.svelte';
import { SubmoduleCredentials } from '../managers/submoduleCredentials.svelte';
import { SubmoduleActions } from '../managers/submodules.svelte';
import { TagsStashes } from '../managers/tagsStashes.svelte';
import { TerminalSession } from '../managers/terminalSession.svelte';
import { UpdateOffer } from '../managers/update.svelte';
import { WorkingTreeActions } from '../managers/workingTree.svelte';
import { WorktreeActions } from '../managers/worktrees.svelte';
import { desktopUpdater, type Updater } from '../api/updater';
import { appVersion, chooseFolder, mainWindow } from '../api/window';
import { translate } from '../texts/i18n.svelte';
import { applyLanguage } from '../texts/i18n.svelte';
import { type Language, loadLanguage } from '../texts/language';
import { startAnalytics, recordUsage } from '../usage';
import {
  mergeAbortRequest,
  restoreFileRequest,
  stashFilesRequest,
  undoCommitRequest,
} from './confirmTexts';
import { OverlayRegistry } from './overlays';
import { holdSplash, type SplashTimes } from '../logic/splash';
import { MemoryRelease } from '../logic/memoryRelease';
import { HistoryView, ToolbarView } from './views.svelte';

// The splash window stays at least this long, so that it never flashes,
// and at most this long for the first repository's view to be built.
const SPLASH_TIMES: SplashTimes = { minimum: 850, longest: 3000 };
// Performance marks that the start-up benchmark reads.
const SPLASH_CLOSED_MARK = 'quarn:splash-closed';
const REPOSITORY_SHOWN_MARK = 'quarn:repository-shown';
// The longest the first screen waits for the history's further pages.
const FILL_WAIT_MS = 1500;

export interface SessionDeps {
  call: Caller;
  chooseFolder: (title: string, start?: string) => Promise<string | null>;
  confirmations: Confirmations;
  updater: Updater;
  // Asks the page's process to give memory back: all it can after a large
  // view closed, or (light) what its allocator holds free after an open.
  releaseMemory?: (light: boolean) => unknown;
}

const DESKTOP: SessionDeps = {
  call: backendCall,
  chooseFolder,
  confirmations,
  updater: desktopUpdater,
  releaseMemory,
};

// Lets the page draw once; a hidden page (the main window behind the
// splash) draws nothing and goes on at once.
function drawOnce(): Promise<void> {
  if (document.visibilityState === 'hidden') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// One frame: the next animation frame, or 50 ms when none comes.
function frame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 50);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

export interface ReviewCreation {
  source: IntegrationSource;
  onCreated: (request: IntegrationReviewRequest) => void;
}

export interface IssueCreationRequest {
  source: IntegrationSource;
  initialRepository: string;
  onCreated: (issue: IntegrationIssue) => void;
}

export class Session {
  language = $state<Language>('en');
  autoRefresh = $state(STORAGE.autoRefreshEnabled.read());
  integrations = $state(STORAGE.integrations.read());
  // The issue creation dialog while it is shown: the account it creates
  // in, the repository to preselect and where the created issue goes.
  issueCreation = $state.raw<IssueCreationRequest | null>(null);
  // The defaults until the start sequence has loaded the stored record.
  aiSettings = $state<AiSettings>({ ...AI_DEFAULTS });
  noticeOpen = $state(false);
  settingsPage = $state<SettingsPage | null>(null);
  // The page the settings showed last, in this run.
  lastSettingsPage: SettingsPage = 'integrations';
  // The review-request creation dialog while it is open: the account it
  // creates on and who takes the created request.
  reviewCreation = $state.raw<ReviewCreation | null>(null);
  version = $state('');
  suspended = false;

  readonly call: Caller;
  readonly chooseFolder: SessionDeps['chooseFolder'];
  readonly confirmations: Confirmations;
  readonly appearance = new AppearanceState();
  readonly busy = new BusyState();
  readonly lists = new RepositoryLists();
  readonly layout = new LayoutState();
  readonly repository: RepositoryState;
  readonly background: BackgroundRefresh;
  readonly navigation: Navigation;
  readonly sequencer: Sequencer;
  readonly commitHistory: HistoryActions;
  readonly startup: StartupRequests;
  readonly externalTools: ExternalTools;
  readonly workingTree: WorkingTreeActions;
  readonly commit: CommitState;
  readonly conflicts: ConflictState;
  readonly credentials: CredentialStore;
  readonly submoduleCredentials: SubmoduleCredentials;
  readonly branchActions: BranchActions;
  readonly remote: RemoteActions;
  readonly worktrees: WorktreeActions;
  readonly rebase: InteractiveRebase;
  readonly lfs: LfsActions;
  readonly submodules: SubmoduleActions;
  readonly cloneInit: CloneInit;
  readonly refs: TagsStashes;
  readonly commitNote: CommitNote;
  readonly bisect: Bisect;
  readonly overlays: ShellOverlays;
  readonly inspection: InspectionState;
  readonly explorer: ExplorerState;
  readonly update: UpdateOffer;
  readonly registry: OverlayRegistry;
  readonly toolbarView: ToolbarView;
  readonly historyView: HistoryView;
  readonly memory: MemoryRelease;
  readonly localResolution: LocalResolution;

  readonly tools = $derived.by(() => this.externalTools.settings);
  // Each local branch's upstream, for the history's branch labels.
  readonly upstreams = $derived.by(() =>
    Object.fromEntries(
      this.repository.branches
        .filter((branch) => !branch.remote && branch.upstream)
        .map((branch) => [branch.name, branch.upstream as string]),
    ),
  );
  // The name the loading overlay shows.
  readonly overlayName = $derived.by(() => {
    if (this.busy.operation === CLONING) return this.cloneInit.overlayName;
    const path = this.repository.typedPath.trim() || this.repository.activePath;
    return path.split('/').filter(Boolean).pop() ?? '';
  });

  constructor(deps: SessionDeps = DESKTOP) {
    forgetStoredPasswords();
    resume();
    const { call } = deps;
    this.call = call;
    this.chooseFolder = deps.chooseFolder;
    this.confirmations = deps.confirmations;
    this.memory = new MemoryRelease((light) => void deps.releaseMemory?.(light));
    const released = () => this.memory.request();
    // A repository opened here or by a clone or an init. Behind the
    // splash, the light release waits for the close (see startSequence),
    // so that it never comes with the first frame the user sees.
    const opened = (path: string) => {
      this.background.afterOpen(path);
      if (this.startup.ready) this.memory.opened();
    };
    const askYesNo = deps.confirmations.askYesNo.bind(deps.confirmations);
    const ask = deps.confirmations.ask.bind(deps.confirmations);
    const language = () => this.language;
    const { busy, lists } = this;
    this.language = loadLanguage();
    applyLanguage(this.language);
    lists.load();
    this.layout.load();

    const repository = (this.repository = new RepositoryState({
      call,
      busy,
      lists,
      frame: drawOnce,
      drawn: afterDrawn,
      chooseFolder: deps.chooseFolder,
      language,
      opened,
    }));
    lists.activePath = () => repository.activePath;
    this.background = new BackgroundRefresh({
      call,
      busy,
      repository,
      lists,
      suspended: () => this.suspended,
      autoRefresh: () => this.autoRefresh,
      quickCheckBlocked: () => this.registry.quickCheckHeld(),
      notePanelPath: () => this.commitNote.openPath,
      syncRemote: () => this.remote.selectedRemote,
      credentialKey: credentialKeyForUrl,
      storedCredential: (key, url) => this.credentials.load(key, remoteScheme(url)),
      credentials: () => this.credentials,
    });
    this.navigation = new Navigation({
      busy,
      repository,
      lists,
      statusPass: () => void this.background.statusPass(4, false),
      integrations: () => normalizeIntegrationSettings(this.integrations),
    });
    this.sequencer = new Sequencer({ call, busy, repository, askYesNo });
    this.commitHistory = new HistoryActions({
      call,
      busy,
      repository,
      ask: askYesNo,
      language,
      released,
    });
    this.startup = new StartupRequests({
      call,
      isBusy: () => busy.busy,
      open: (path) => repository.open(path),
      clone: (request) => this.cloneInit.cloneAtStartup(request),
    });

    // Changes, commits and conflicts.
    this.externalTools = new ExternalTools({
      call,
      busy,
      activePath: () => repository.activePath,
      hasRepository: () => repository.shown,
    });
    this.externalTools.load();
    const tools = () => this.tools;
    this.workingTree = new WorkingTreeActions({
      call,
      busy,
      repository,
      ask,
      tools,
      texts: { stash: stashFilesRequest },
    });
    this.commit = new CommitState({
      call,
      busy,
      repository,
      ask,
      ai: () => this.aiSettings,
      undoRequest: undoCommitRequest,
    });
    this.conflicts = new ConflictState({
      call,
      busy,
      repository,
      ask,
      tools,
      abortRequest: mergeAbortRequest,
    });

    // Branches, remotes and credentials.
    const credentials = (this.credentials = new CredentialStore({ call }));
    // Used by the submodule downloads through `runWithSubmoduleCredentials`.
    this.submoduleCredentials = new SubmoduleCredentials(credentials, language);
    this.branchActions = new BranchActions({
      call,
      busy,
      repository,
      get remote() {
        return remote;
      },
      askYesNo,
      logError: (message) => console.error(message),
    });
    const remote = (this.remote = new RemoteActions({
      call,
      busy,
      repository,
      credentials,
      askYesNo,
      language,
      onRemoteRenamed: () => (this.branchActions.renameTarget = null),
      onRemoteDeleted: () => {
        this.branchActions.deleteTarget = null;
        this.branchActions.deleteForce = false;
      },
      afterPush: () => this.localResolution.checkCompletion(),
    }));

    // Worktrees, the interactive rebase, large files and submodules.
    this.worktrees = new WorktreeActions({
      call,
      busy,
      repository,
      openTabs: () => lists.tabs.map((tab) => tab.path),
      openTab: (path) =>
        this.navigation.isActiveTab(path)
          ? repository.manualRefresh()
          : this.navigation.selectTab(path),
    });
    this.rebase = new InteractiveRebase({ call, busy, repository });
    this.lfs = new LfsActions({
      call,
      busy,
      repository,
      syncRemote: () => remote.selectedRemote,
      pullCredential: () => remote.storedCredential('pull'),
    });
    this.submodules = new SubmoduleActions({
      call,
      busy,
      repository,
      remote,
      credentials: this.submoduleCredentials,
      language,
      openTab: (path) => this.navigation.selectTab(path),
    });

    // Clone and init, tags and stashes, commit notes and bisect.
    this.cloneInit = new CloneInit({
      call,
      busy,
      repository,
      credentials,
      opened,
      cancelSearch: () => void this.inspection.cancelSearch(),
    });
    this.refs = new TagsStashes({
      call,
      busy,
      repository,
      credentials,
      askYesNo,
      syncRemote: () => remote.selectedRemote,
      text: translate,
    });
    this.commitNote = new CommitNote({
      call,
      repository,
      credentials,
      syncRemote: () => remote.selectedRemote,
      waitForNotesFetch: (path) => this.background.waitForNotesFetch(path),
      selectCommit: (commit) => this.commitHistory.selectCommit(commit),
      language,
    });
    this.bisect = new Bisect({ call, busy, repository });

    // The palette and help, the file explorer and the inspection dialogs.
    this.overlays = new ShellOverlays({
      call,
      activePath: () => repository.activePath,
      showError: (message) => busy.showError(message),
      selectCommit: (commit) => this.commitHistory.selectCommit(commit),
      revealInExplorer: (file) => this.explorer.revealFile(file),
    });
    this.inspection = new InspectionState({
      call,
      busy,
      repository,
      ask: askYesNo,
      selection: () => this.explorer.selection,
      showComparison: (result, from, to, selected) =>
        this.commitHistory.showComparison(result, from, to, selected),
      showWorkingTreeComparison: (result, commit, file, highlight) => {
        this.commitHistory.showWorkingTreeComparison(result, commit, file);
        this.commitHistory.highlight = highlight;
      },
      restoreRequest: (path, hash, folder) => restoreFileRequest(this.language, path, hash, folder),
      forget: forgetAnswer,
      released,
    });
    this.explorer = new ExplorerState({
      call,
      busy,
      repository,
      tools,
      openInEditor: (file) => this.externalTools.openFileInEditor(file),
      ignore: (target, kind) => this.workingTree.ignore(target, kind),
      stopTracking: (paths, kind) => this.workingTree.stopTracking(paths, kind),
      openFileHistory: () => this.inspection.openFileHistory(),
      closeFileHistory: () => this.inspection.closeFileHistory(true),
      openBlame: (file) => this.inspection.openBlame(file),
    });
    this.update = new UpdateOffer({ updater: deps.updater, timers: busy.timers });
    this.registry = new OverlayRegistry(this);
    this.toolbarView = new ToolbarView(this);
    this.historyView = new HistoryView(this);

    // A review request's conflicts resolved in its local clone. The flow
    // names its remote to the push for its own run only and gives the
    // user's sync remote back when it ends; nothing of it is stored.
    this.localResolution = new LocalResolution({
      call,
      loadCredential: (key) => credentials.load(key),
      integrations: () => normalizeIntegrationSettings(this.integrations),
      knownPaths: () => lists.entries.map((entry) => entry.path),
      language,
      busy,
      repository,
      openRepository: async (path) => {
        if (repository.isActive(path) && repository.hasRepository) repository.view = 'repository';
        else await this.navigation.selectTab(path);
      },
      showReviewCenter: () => (repository.view = 'review-center'),
      frame,
      openConflictEditor: () => this.conflicts.openResolver(),
      closeConflictEditor: () => this.conflicts.close(),
      continueMerge: () => this.conflicts.continueMerge(),
      abortMerge: () => this.conflicts.abortMerge(),
      push: (name) => {
        remote.selectedRemote = name;
        return remote.start('push');
      },
      credentialDialogOpen: () => remote.dialog !== null,
      syncRemote: () => remote.selectedRemote,
      setSyncRemote: (name) => (remote.selectedRemote = name),
    });
  }

  // The reactions between managers; run inside the component (or the test's
  // effect root) that owns the session.
  wire(): void {
    const { repository, commitHistory, explorer, inspection } = this;
    $effect(() => applyLanguage(this.language));
    $effect.pre(() => {
      void repository.activePath;
      commitHistory.resetForRepository();
    });
    $effect(() => {
      void repository.commits;
      commitHistory.dropStaleSelections();
    });
    $effect(() => this.commit.settleAmend());
    // The tool dialogs show one repository's data; another one closes them.
    $effect.pre(() => {
      void repository.activePath;
      untrack(() => {
        for (const tool of [this.worktrees, this.rebase, this.lfs, this.submodules])
          tool.resetForRepository();
      });
    });
    $effect.pre(() => {
      void repository.activePath;
      untrack(() => {
        explorer.reset();
        inspection.resetForRepository();
      });
    });
    // Every reload of the file list: the tree, and the file history when shown.
    $effect(() => {
      const files = repository.files;
      untrack(() => {
        void explorer.takeFiles(files, repository.activePath);
        void inspection.loadFileHistory();
      });
    });
    // The end of the first frame after the splash closed that draws a
    // repository with its first history rows (behind the splash the window
    // draws offscreen, out of the user's sight).
    let shownMarked = false;
    $effect(() => {
      if (!this.startup.ready || !repository.shown || repository.commits.length === 0) return;
      if (shownMarked) return;
      shownMarked = true;
      requestAnimationFrame(() => setTimeout(() => performance.mark(REPOSITORY_SHOWN_MARK), 0));
    });
    // Conflicts resolved by any means move the local resolution on.
    $effect(() => {
      void repository.status;
      untrack(() => this.localResolution.observe());
    });
    // The tab menu closes whenever the view leaves the repository view.
    $effect(() => {
      if (repository.view !== 'repository') this.navigation.closeTabMenu();
    });
  }

  openSettings(page: SettingsPage): void {
    this.settingsPage = page;
    this.lastSettingsPage = page;
  }

  // The Review Center's link goes back to where the user left the settings.
  openLastSettings(): void {
    this.openSettings(this.lastSettingsPage);
  }

  async saveSettings(values: SavedSettings): Promise<void> {
    await saveSettingsInShell(values, {
      call: this.call,
      remember: (key, credential) => this.credentials.remember(key, credential),
      forgetRemoteCredentials: () => this.credentials.forgetRemoteCredentials(),
      language: () => this.language,
      showError: (message) => this.busy.showError(message),
      autoRefresh: () => this.autoRefresh,
      apply: (saved) => {
        this.appearance.setTheme(saved.theme);
        this.appearance.setAppearance(saved.appearance, saved.palette);
        this.language = saved.language;
        this.autoRefresh = saved.autoRefresh;
        this.externalTools.adopt(saved.externalTools);
        this.integrations = saved.integrations;
      },
      refreshActive: () => void this.background.quickCheck(),
      close: () => (this.settingsPage = null),
    });
  }

  takeAiSettings(settings: AiSettings): void {
    saveAiSettings(settings);
    this.aiSettings = settings;
  }

  // Each panel start is a session of its own (see terminalSessionId).
  connectTerminal(cwd: string): TerminalSession {
    return new TerminalSession(
      { call: this.call, listen },
      terminalSessionId(cwd, crypto.randomUUID()),
      cwd,
    );
  }

  openLink(url: string): void {
    this.call('open_in_browser', { url }).catch((failure: unknown) =>
      this.busy.showError(errorText(failure)),
    );
  }

  // The header buttons of the tags and stash sections unfold their section.
  openTagForm(): void {
    if (this.layout.folded.tags) this.layout.toggleFold('tags');
    this.refs.tagFormOpen = true;
  }

  toggleStashRow(): void {
    if (this.layout.folded.stash) {
      this.layout.toggleFold('stash');
      this.refs.stashRowOpen = true;
    } else {
      this.refs.stashRowOpen = !this.refs.stashRowOpen;
    }
  }

  // The Review Center is built anew each time it is shown; this is what it
  // reads from the shell.
  reviewCenterDeps(): ReviewCenterDeps {
    return {
      call: this.call,
      loadCredential: (key) => this.credentials.load(key),
      ask: (request) => this.confirmations.ask(request),
      integrations: () => normalizeIntegrationSettings(this.integrations),
      language: () => this.language,
      localRepositoryPath: () => this.repository.activePath,
      openCreate: (source, onCreated) => (this.reviewCreation = { source, onCreated }),
      onCleanupStateChange: async (active, path) => {
        const { busy, repository } = this;
        if (active) {
          busy.showError('');
          busy.operation = 'Merging PR and cleaning up branch';
          return;
        }
        try {
          if (repository.isActive(path))
            await repository.refresh(path, { branches: true, commits: true, files: true });
        } finally {
          busy.operation = '';
        }
      },
    };
  }

  // The dialog reports a created request once and closes.
  finishReviewCreation(request: IntegrationReviewRequest | null): void {
    const creation = this.reviewCreation;
    this.reviewCreation = null;
    if (request) creation?.onCreated(request);
  }

  // The Issues view is built anew each time it is shown, like the Review
  // Center.
  issuesViewDeps(): IssuesViewDeps {
    return {
      call: this.call,
      loadCredential: (key) => this.credentials.load(key),
      integrations: () => normalizeIntegrationSettings(this.integrations),
      language: () => this.language,
    };
  }

  openIssueCreation(request: IssueCreationRequest): void {
    this.issueCreation = request;
  }

  // The dialog closes before the view takes the issue up, so the view can
  // select it at once.
  finishIssueCreation(issue: IntegrationIssue | null): void {
    const request = this.issueCreation;
    this.issueCreation = null;
    if (request && issue) request.onCreated(issue);
  }

  loadIntegrationRepositories(source: IntegrationSource) {
    return this.call('list_integration_repositories', {
      provider: source.provider,
      baseUrl: source.baseUrl,
      accountId: source.accountId ?? null,
    });
  }

  selectSearchFile(file: RepositoryFileEntry): void {
    this.explorer.revealFile(file.path);
    void this.inspection.loadFileHistory(true);
    recordUsage('explorer_file_selected', { source: 'search', tracked: file.tracked ? 1 : 0 });
  }

  selectChangedFile(file: StatusFile): void {
    this.explorer.revealFile(file.path);
    this.inspection.closeFileHistory(true);
    recordUsage('explorer_file_selected', {
      source: 'status',
      status: file.unstaged ?? file.staged ?? 'unknown',
    });
  }

  suspendInterface(): void {
    if (this.suspended) return;
    this.suspended = true;
    suspend();
    this.background.stop();
  }

  private async startSequence(): Promise<void> {
    const { startup, repository, background } = this;
    const started = performance.now();
    // Telemetry stays off until the user has agreed to it.
    this.noticeOpen = startAnalytics();
    // The first repository opens while the splash shows: its view is built
    // in the hidden main window, which shows it as the splash closes.
    const behind = startup.take().then(() => this.openBehindSplash());
    void this.update.check();
    this.aiSettings = loadAiSettings();
    await frame();
    await frame();
    // A repository that takes long to open shows its loading in the main
    // window instead.
    await holdSplash(SPLASH_TIMES, () => performance.now() - started, behind);
    // The main window shows the picture its page last drew behind the
    // splash: the opened view is drawn once before the hand-over, or the
    // first picture on screen would be the one from before it came in. A
    // page whose frames do not come hands over after 100 ms all the same.
    await afterDrawn(100);
    await this.call('close_splashscreen').catch(() => undefined);
    performance.mark(SPLASH_CLOSED_MARK);
    startup.markReady();
    // What the start and the open behind the splash left free goes back a
    // moment after the close.
    this.memory.opened();
    await behind.catch(() => undefined);
    await startup.take();
    const sessionPath = this.lists.session.activePath;
    if (repository.activePath === '' && sessionPath !== '' && !this.#sessionOpened) {
      await repository.open(sessionPath);
    }
    if (this.suspended) return;
    background.start();
    void background.startupFetch();
    void background.statusPass(4, false);
  }

  #sessionOpened = false;

  // The repository the window shows first: the start-up request's, else the
  // one the last session showed. A start-up clone goes first and waits.
  private async openBehindSplash(): Promise<void> {
    const { startup, repository } = this;
    if (startup.pendingClone) return;
    let path = startup.pendingPath;
    if (path !== '') startup.pendingPath = '';
    else {
      path = this.lists.session.activePath;
      this.#sessionOpened = path !== '';
    }
    if (path !== '') {
      await repository.open(path);
      await this.historyFilled();
    }
  }

  // Where the branch selection shows few rows of the first page, the history
  // loads further pages as soon as it is drawn. The first screen waits for
  // them (up to FILL_WAIT_MS), so that it comes with a full list and no row
  // or scrollbar comes in after it: until the list has been drawn twice
  // with no page loading.
  private async historyFilled(): Promise<void> {
    const until = performance.now() + FILL_WAIT_MS;
    let quiet = 0;
    while (quiet < 2 && performance.now() < until) {
      await afterDrawn(100);
      quiet = this.repository.loadingMore ? 0 : quiet + 1;
    }
  }

  // Subscriptions that finish after the interface was suspended are dropped at once.
  private keep(subscription: Promise<UnlistenFn>, into: UnlistenFn[]): void {
    subscription.then(
      (unlisten) => {
        if (this.suspended) unlisten();
        else into.push(unlisten);
      },
      () => undefined,
    );
  }

  // Starts the window's life: the start sequence, the shell's events and
  // the window's listeners. Returns the teardown.
  start(): () => void {
    const suspendInterface = () => this.suspendInterface();
    const unlisteners: UnlistenFn[] = [this.appearance.start()];
    void this.startSequence();
    void this.externalTools.detect(true);
    this.keep(
      listen('open-startup-repository', () => void this.startup.take()),
      unlisteners,
    );
    appVersion().then(
      (value) => (this.version = value),
      () => (this.version = ''),
    );
    this.keep(mainWindow.onCloseRequested(suspendInterface), unlisteners);
    window.addEventListener('beforeunload', suspendInterface);
    window.addEventListener('pagehide', suspendInterface);
    return () => {
      window.removeEventListener('beforeunload', suspendInterface);
      window.removeEventListener('pagehide', suspendInterface);
      this.background.stop();
      for (const unlisten of unlisteners) unlisten();
      this.startup.dispose();
      this.busy.timers.dispose();
    };
  }
}
