// Resolving a review request's merge conflicts in a local clone: find the
// clone of the request's repository, fetch, check out the source branch,
// merge the target into it, let the user resolve the conflicts, commit the
// merge and push the source branch. The flow names its remote to its own
// fetch and push and leaves the user's sync remote as it found it.
import type { Caller } from '../api/commands';
import type { IntegrationReviewRequest, RepoStatus } from '../api/types';
import { credentialKeyForUrl, integrationCandidates, remoteScheme } from '../logic/credentials';
import { errorText } from '../logic/errors';
import {
  enabledIntegrationSources,
  integrationAccountKey,
  type IntegrationSource,
  type StoredIntegrations,
} from '../logic/integrations';
import { type NamedRemote, remoteForRequest, sourceHost } from '../logic/remoteIdentity';
import { missingTokenText, type ResolutionView } from '../logic/reviews';
import { resolutionText } from '../texts/reviewActionTexts';
import type { Params } from '../texts/table';
import type { Language } from '../texts/language';
import { recordUsage } from '../usage';
import type { LoadCredential } from './hostingAccount';

export type ResolutionPhase = ResolutionView['phase'];

// What the flow needs of the shell.
export interface LocalResolutionDeps {
  call: Caller;
  loadCredential: LoadCredential;
  integrations: () => StoredIntegrations;
  // Every repository the dashboard knows, in its order.
  knownPaths: () => string[];
  language: () => Language;
  busy: { readonly busy: boolean; operation: string; errorMessage: string };
  repository: {
    readonly activePath: string;
    readonly status: RepoStatus | null;
    apply(status: RepoStatus): void;
    refresh(path: string): Promise<void>;
  };
  // Opens the repository in the repository view.
  openRepository: (path: string) => Promise<void>;
  showReviewCenter: () => void;
  frame: () => Promise<void>;
  openConflictEditor: () => Promise<void>;
  closeConflictEditor: () => void;
  // The shell's merge continue and abort; abort asks first.
  continueMerge: () => Promise<void>;
  abortMerge: () => Promise<void>;
  // The shell's push flow on the given remote (credentials, pull first).
  push: (remote: string) => Promise<void>;
  credentialDialogOpen: () => boolean;
  // The sync remote of the repository view, kept and given back.
  syncRemote: () => string;
  setSyncRemote: (remote: string) => void;
}

const conflicted = (status: RepoStatus | null) =>
  (status?.files ?? []).filter(
    (file) => file.staged === 'conflicted' || file.unstaged === 'conflicted',
  );

export class LocalResolution {
  requestId = $state('');
  phase = $state<ResolutionPhase>('idle');
  message = $state('');
  #path = '';
  #remote = '';
  #pushed = false;
  #previousRemote: string | null = null;
  readonly #deps: LocalResolutionDeps;

  constructor(deps: LocalResolutionDeps) {
    this.#deps = deps;
  }

  #text(key: Parameters<typeof resolutionText>[0], params?: Params): string {
    return resolutionText(key, params, this.#deps.language());
  }

  get path(): string {
    return this.#path;
  }

  // The clone and remote of a request, dashboard order, origin first.
  async findLocal(
    request: IntegrationReviewRequest,
    source: IntegrationSource | undefined,
  ): Promise<{ path: string; remote: NamedRemote } | null> {
    const host = sourceHost(source);
    if (host === '') return null;
    for (const path of this.#deps.knownPaths()) {
      try {
        const remotes = await this.#deps.call('list_remotes', { path });
        const remote = remoteForRequest(remotes, host, request.repositoryName);
        if (remote) return { path, remote };
      } catch {
        // A repository that cannot be read is skipped.
      }
    }
    return null;
  }

  #restoreSyncRemote(): void {
    if (this.#previousRemote === null) return;
    this.#deps.setSyncRemote(this.#previousRemote);
    this.#previousRemote = null;
  }

  #fail(failure: unknown): void {
    this.#deps.busy.operation = '';
    this.phase = 'error';
    this.message = errorText(failure);
    this.#restoreSyncRemote();
    this.#deps.showReviewCenter();
  }

  async start(request: IntegrationReviewRequest, sourceId: string): Promise<void> {
    const deps = this.#deps;
    if (deps.busy.busy || request.sourceBranch === '' || request.targetBranch === '') return;
    this.#restoreSyncRemote();
    this.requestId = request.id;
    this.phase = 'preparing';
    this.message = this.#text('preparing');
    this.#path = '';
    this.#remote = '';
    this.#pushed = false;
    try {
      const sources = enabledIntegrationSources(deps.integrations());
      const source = sources.find((candidate) => candidate.id === sourceId);
      const found = await this.findLocal(request, source);
      if (!found) throw new Error(this.#text('noLocalRepository'));
      await deps.openRepository(found.path);
      deps.showReviewCenter();
      const status = deps.repository.status;
      if (deps.repository.activePath !== found.path || !status)
        throw new Error(deps.busy.errorMessage || this.#text('openFailed'));
      if (status.merge_in_progress) throw new Error(this.#text('mergeInProgress'));
      if (!status.clean) throw new Error(this.#text('dirtyTree'));
      if (!source) throw new Error(this.#text('integrationGone'));
      const accountKey = integrationAccountKey(source.provider, source.accountId);
      const stored = await deps.loadCredential(accountKey);
      if (!stored?.password) throw new Error(missingTokenText(deps.language()));
      deps.busy.operation = this.#text('preparingOperation');
      deps.busy.errorMessage = '';
      const path = found.path;
      const remote = found.remote.name;
      this.#path = path;
      this.#remote = remote;
      this.#previousRemote = deps.syncRemote();
      deps.setSyncRemote(remote);
      // The token goes only where the shell's own lookup would send it: a
      // web remote on the account's host and scheme.
      const url = found.remote.fetch_url;
      const key = credentialKeyForUrl(url);
      const sendToken =
        key !== null &&
        integrationCandidates(key, remoteScheme(url), deps.integrations()).includes(accountKey);
      deps.repository.apply(
        await deps.call('fetch', {
          path,
          remote,
          prune: false,
          ...(sendToken ? { username: stored.username, password: stored.password } : {}),
        }),
      );
      const branches = await deps.call('list_branches', { path });
      const remoteSource = `${remote}/${request.sourceBranch}`;
      const remoteTarget = `${remote}/${request.targetBranch}`;
      const local = branches.some(
        (branch) => !branch.remote && branch.name === request.sourceBranch,
      );
      const onRemote = branches.some((branch) => branch.remote && branch.name === remoteSource);
      if (!local && !onRemote)
        throw new Error(
          this.#text('sourceMissing', { sourceBranch: request.sourceBranch, remote }),
        );
      if (deps.repository.status?.current_branch !== request.sourceBranch)
        deps.repository.apply(
          await deps.call('checkout_branch', {
            path,
            branch: local ? request.sourceBranch : remoteSource,
          }),
        );
      if (onRemote)
        deps.repository.apply(
          await deps.call('merge_branch', { path, branch: remoteSource, strategy: 'ff-only' }),
        );
      const targetOnRemote = branches.some(
        (branch) => branch.remote && branch.name === remoteTarget,
      );
      deps.repository.apply(
        await deps.call('merge_branch', {
          path,
          branch: targetOnRemote ? remoteTarget : request.targetBranch,
          strategy: 'default',
        }),
      );
      await deps.repository.refresh(path);
      deps.showReviewCenter();
      await deps.frame();
      deps.busy.operation = '';
      const conflicts = conflicted(deps.repository.status);
      if (conflicts.length > 0) {
        this.phase = 'conflicts';
        this.message = this.#text('chooseVersions');
        await deps.frame();
        // The editor shows its own busy label ("Loading conflicts").
        await deps.openConflictEditor();
        recordUsage('review_conflict_editor_opened', { conflicts: conflicts.length });
      } else {
        this.phase = 'ready-to-push';
        this.message = this.#text('mergedClean');
        await deps.frame();
        await this.push();
      }
      recordUsage('review_conflict_resolution_started', {});
    } catch (failure) {
      this.#fail(failure);
    }
  }

  #ours(): boolean {
    return this.requestId !== '' && this.#deps.repository.activePath === this.#path;
  }

  async openResolver(): Promise<void> {
    if (this.phase === 'conflicts' && conflicted(this.#deps.repository.status).length > 0)
      await this.#deps.openConflictEditor();
  }

  // Called whenever the shell's status changes: all conflicts resolved by
  // any means moves the flow on.
  observe(): void {
    const status = this.#deps.repository.status;
    if (this.phase !== 'conflicts' || !this.#ours() || !status?.merge_in_progress) return;
    if (conflicted(status).length > 0) return;
    this.phase = 'ready-to-continue';
    this.message = this.#text('allResolved');
  }

  // The conflict editor applied its choices.
  async resolverApplied(): Promise<void> {
    const deps = this.#deps;
    const status = deps.repository.status;
    // The status watch may have moved the phase on already.
    if (this.phase !== 'conflicts' && this.phase !== 'ready-to-continue') return;
    if (!this.#ours() || !status?.merge_in_progress) return;
    if (conflicted(status).length > 0 || deps.busy.errorMessage !== '') return;
    this.phase = 'ready-to-continue';
    deps.showReviewCenter();
    await this.continueMerge();
  }

  async continueMerge(): Promise<void> {
    const deps = this.#deps;
    const status = deps.repository.status;
    if (this.requestId === '' || deps.busy.busy || !status?.merge_in_progress) return;
    if (conflicted(status).length > 0) return;
    this.phase = 'ready-to-continue';
    this.message = this.#text('creatingCommit');
    await deps.continueMerge();
    deps.showReviewCenter();
    const error = deps.busy.errorMessage;
    if (error === '' && !deps.repository.status?.merge_in_progress) {
      this.phase = 'ready-to-push';
      this.message = this.#text('mergeComplete');
      await deps.frame();
      await this.push();
    } else if (error !== '') {
      this.message = this.#text('commitFailed', { error });
    }
  }

  async push(): Promise<void> {
    const deps = this.#deps;
    if (this.phase !== 'ready-to-push' || this.#path === '' || deps.busy.busy) return;
    this.#pushed = true;
    await deps.push(this.#remote);
    deps.showReviewCenter();
    this.checkCompletion();
  }

  // Also run when the shell's push flow finishes by other ways (after a
  // pull, after credentials were entered).
  checkCompletion(): void {
    const deps = this.#deps;
    const status = deps.repository.status;
    if (this.phase !== 'ready-to-push' || !this.#pushed || !this.#ours()) return;
    if (deps.busy.errorMessage !== '' || deps.credentialDialogOpen()) return;
    if (!status || status.merge_in_progress || status.ahead !== 0) return;
    this.phase = 'complete';
    this.message = this.#text('pushed');
    this.#restoreSyncRemote();
    recordUsage('review_conflict_resolution_pushed', {});
  }

  async abort(): Promise<void> {
    const deps = this.#deps;
    if (deps.repository.status?.merge_in_progress) await deps.abortMerge();
    if (deps.repository.status?.merge_in_progress) return;
    deps.closeConflictEditor();
    this.phase = 'idle';
    this.requestId = '';
    this.message = '';
    this.#pushed = false;
    this.#restoreSyncRemote();
    deps.showReviewCenter();
  }
}
