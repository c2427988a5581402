// Fetch, pull and push with their credentials, the recovery of a rejected
// push and of unrelated histories, the sync settings, and the remote branch
// steps that need a sign-in (rename and deletion on a remote).
import type { Caller } from '../api/commands';
import type { GitRemote, GitSubmodule, PullStrategy, RepoStatus } from '../api/types';
import type { ConfirmRequest } from '../logic/confirm';
import {
  credentialKeyForUrl,
  credentialOutcome,
  dialogPrefill,
  remoteScheme,
  type Credential,
  type CredentialMode,
} from '../logic/credentials';
import { errorText } from '../logic/errors';
import { CREDENTIAL_DIALOG_ERROR } from '../logic/messages';
import { STORAGE } from '../logic/storage';
import { remoteText } from '../texts/remoteTexts';
import type { Language } from '../texts/language';
import type { Params } from '../texts/table';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { CredentialStore } from './credentials.svelte';
import type { RepositoryState } from './repository.svelte';

export type RemoteAction = 'fetch' | 'pull' | 'push' | 'rename' | 'delete';

export interface CredentialDialogState {
  action: RemoteAction;
  key: string | null;
  username: string;
  mode: CredentialMode;
  error: string;
}

export interface PendingRename {
  remote: string;
  oldBranch: string;
  newBranch: string;
}

export interface PendingDeletion {
  remote: string;
  branches: string[];
  label: string;
  folder: boolean;
}

export interface RemoteActionsDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  credentials: CredentialStore;
  askYesNo: (request: ConfirmRequest) => Promise<boolean>;
  language: () => Language;
  // Closes the rename dialog and the delete confirmation once their remote
  // step went through.
  onRemoteRenamed?: () => void;
  onRemoteDeleted?: () => void;
  // Every end of the push flow, also after a pull first or a retry with
  // typed credentials.
  afterPush?: () => void;
}

const REJECTED_PUSH = ['non-fast-forward', 'tip of your current branch is behind', 'fetch first'];
const UNRELATED = 'refusing to merge unrelated histories';

export class RemoteActions {
  dialog = $state<CredentialDialogState | null>(null);
  pruneNextFetch = false;
  forceNextPush = false;
  pullStrategy = $state<PullStrategy>(STORAGE.pullStrategy.read());
  selectedRemote = $state(STORAGE.selectedRemote.read());
  pendingRename = $state<PendingRename | null>(null);
  pendingDeletion = $state<PendingDeletion | null>(null);
  syncOpen = $state(false);
  syncRemotes = $state.raw<GitRemote[]>([]);
  // Submodules a pull brought in that are not downloaded yet; the submodule
  // prompt shows them.
  submodulePrompt = $state.raw<{ path: string; submodules: GitSubmodule[] } | null>(null);
  readonly #deps: RemoteActionsDeps;

  constructor(deps: RemoteActionsDeps) {
    this.#deps = deps;
  }

  get #path(): string {
    return this.#deps.repository.activePath;
  }

  #text(key: Parameters<typeof remoteText>[0], params?: Params): string {
    return remoteText(key, params, this.#deps.language());
  }

  // The remote a step talks to: the pending rename's or deletion's remote,
  // else the sync remote (the backend's choice when none is set).
  #remoteOf(action: RemoteAction): string | null {
    if (action === 'rename') return this.pendingRename?.remote ?? null;
    if (action === 'delete') return this.pendingDeletion?.remote ?? null;
    return this.selectedRemote === '' ? null : this.selectedRemote;
  }

  async #remoteUrl(action: RemoteAction): Promise<string | null> {
    if (!this.#deps.repository.hasRepository) return null;
    try {
      return await this.#deps.call('get_remote_url', {
        path: this.#path,
        remote: this.#remoteOf(action),
        push: action === 'push' || action === 'rename' || action === 'delete',
      });
    } catch {
      return null;
    }
  }

  async credentialKeyForOperation(action: RemoteAction): Promise<string | null> {
    const url = await this.#remoteUrl(action);
    return url ? credentialKeyForUrl(url) : null;
  }

  // The stored credential of an operation's remote (the keyring item or the
  // hosting token of the same host), rejected or not; never asks.
  async storedCredential(action: RemoteAction): Promise<Credential | null> {
    const url = await this.#remoteUrl(action);
    const key = url ? credentialKeyForUrl(url) : null;
    if (url === null || key === null) return null;
    return this.#deps.credentials.load(key, remoteScheme(url));
  }

  // Looks the credential up and runs the step with it, or asks first.
  async #withCredential(action: RemoteAction): Promise<void> {
    const url = await this.#remoteUrl(action);
    const key = url ? credentialKeyForUrl(url) : null;
    // A local remote has nothing to sign in to, and without any remote there
    // is nobody to sign in to (the backend then says what is missing): both
    // run without credentials.
    if (key === null) {
      await this.#run(action, '', '', null, true, 'credentials');
      return;
    }
    const { credentials } = this.#deps;
    const found = await credentials.load(key, url ? remoteScheme(url) : null);
    if (found && !credentials.isRejected(key)) {
      await this.#run(action, found.username, found.password, key, true, found.mode);
      return;
    }
    // A key refused before (by a background fetch, say) says why.
    this.openDialog(action, key, found, found ? credentials.refusal(key) : '');
  }

  // The dialog's error clears itself after 6 s, unless a newer one took
  // its place.
  #showDialogError(message: string): void {
    if (this.dialog) this.dialog.error = message;
    this.#deps.busy.timers.set(CREDENTIAL_DIALOG_ERROR, message, (shown) => {
      if (this.dialog?.error === shown) this.dialog.error = '';
    });
  }

  openDialog(
    action: RemoteAction,
    key: string | null,
    found: Pick<Credential, 'username' | 'mode'> | null,
    error = '',
  ): void {
    if (!this.#deps.repository.hasRepository) return;
    this.dialog = { action, key, ...dialogPrefill(found), error: '' };
    this.#showDialogError(error);
    recordUsage('credential_dialog_opened', { action });
  }

  async submitCredentials(
    username: string,
    password: string,
    save: boolean,
    mode: CredentialMode,
  ): Promise<void> {
    const dialog = this.dialog;
    if (!dialog || this.#deps.busy.busy) return;
    if (save && dialog.key) {
      try {
        await this.#deps.credentials.save(dialog.key, { username, password, mode });
      } catch (failure) {
        this.#showDialogError(errorText(failure));
        return;
      }
    }
    await this.#run(dialog.action, username, password, dialog.key, false, mode);
  }

  cancelCredentials(): void {
    if (this.#deps.busy.busy) return;
    this.dialog = null;
    this.pendingDeletion = null;
  }

  async #run(
    action: RemoteAction,
    username: string,
    password: string,
    key: string | null,
    fromStorage: boolean,
    mode: CredentialMode,
  ): Promise<void> {
    const run = { username, password, key, fromStorage, mode };
    if (action === 'fetch') await this.#fetchRun(run);
    else if (action === 'pull') await this.#pullRun(run);
    else if (action === 'push') await this.#pushRun(run);
    else if (action === 'rename') await this.#renameRun(run);
    else await this.#deleteRun(run);
  }

  #outcome(action: RemoteAction, run: Run): void {
    const { busy, credentials } = this.#deps;
    const error = busy.errorMessage === '' ? null : busy.errorMessage;
    const outcome = credentialOutcome({ error, ...run });
    if (outcome.kind === 'done') {
      credentials.accept(run.key);
      this.dialog = null;
      return;
    }
    busy.showError('');
    if (outcome.kind === 'toast') {
      busy.showError(outcome.text);
      return;
    }
    if (outcome.reject) credentials.reject(run.key, run.fromStorage ? outcome.error : '');
    if (outcome.reopen) this.openDialog(action, run.key, outcome.reopen, outcome.error);
    else if (this.dialog) this.#showDialogError(outcome.error);
    else this.openDialog(action, run.key, run, outcome.error);
  }

  // Requests of the toolbar.
  async start(action: 'fetch' | 'pull' | 'push'): Promise<void> {
    if (!this.#deps.repository.hasRepository) return;
    recordUsage('remote_action_started', { action });
    await this.#withCredential(action);
  }

  async fetchPrune(): Promise<void> {
    if (!this.#deps.repository.hasRepository) return;
    this.pruneNextFetch = true;
    await this.start('fetch');
  }

  async forcePush(): Promise<void> {
    if (!this.#deps.repository.hasRepository) return;
    const confirmed = await this.#deps.askYesNo({
      title: this.#text('forcePushTitle'),
      message: this.#text('forcePushMessage'),
      note: this.#text('forcePushNote'),
      confirmLabel: this.#text('forcePushAction'),
    });
    if (!confirmed) return;
    this.forceNextPush = true;
    await this.start('push');
  }

  async #fetchRun(run: Run): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    busy.showError('');
    await busy.run('Fetching', async () => {
      const status = await call('fetch', {
        path,
        username: run.username || null,
        password: run.password || null,
        prune: this.pruneNextFetch,
        remote: this.selectedRemote,
      });
      this.pruneNextFetch = false;
      repository.apply(status);
      await repository.lightRefresh(path);
      recordUsage('repository_fetched', {
        from_stored_credential: run.fromStorage ? 1 : 0,
        ahead: status.ahead,
        behind: status.behind,
      });
    });
    this.#outcome('fetch', run);
  }

  async #pull(path: string, run: Run, allowUnrelatedHistories: boolean): Promise<RepoStatus> {
    const status = await this.#deps.call('pull', {
      path,
      username: run.username || null,
      password: run.password || null,
      strategy: this.pullStrategy,
      remote: this.selectedRemote,
      allowUnrelatedHistories,
    });
    this.#deps.repository.apply(status);
    await this.#deps.repository.refresh(path);
    return status;
  }

  // Pulls under the label; unrelated histories are merged only after the
  // user agreed. True when the branch is up to date with the remote.
  async #pullCore(run: Run, label: string): Promise<boolean> {
    const { busy } = this.#deps;
    const path = this.#path;
    await busy.run(label, async () => void (await this.#pull(path, run, false)));
    const error = busy.errorMessage;
    if (error === '') return true;
    if (!error.toLowerCase().includes(UNRELATED)) return false;
    if (this.pullStrategy !== 'merge') {
      busy.showError(this.#text('unrelatedRebase'));
      return false;
    }
    busy.showError('');
    const confirmed = await this.#deps.askYesNo({
      title: this.#text('unrelatedTitle'),
      message: this.#text('unrelatedMessage'),
      note: this.#text('unrelatedNote'),
      confirmLabel: this.#text('unrelatedAction'),
      danger: false,
    });
    if (!confirmed) {
      busy.showError(this.#text('unrelatedCancelled'));
      return false;
    }
    await busy.run(
      this.#text('mergingHistories'),
      async () => void (await this.#pull(path, run, true)),
    );
    return busy.errorMessage === '';
  }

  async #pullRun(run: Run): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    busy.showError('');
    const pulled = await this.#pullCore(run, 'Pulling');
    if (pulled) {
      recordUsage('repository_pulled', {
        from_stored_credential: run.fromStorage ? 1 : 0,
        changed_files: repository.status?.files.length ?? 0,
      });
    }
    this.#outcome('pull', run);
    if (!pulled || !repository.isActive(path)) return;
    let submodules: GitSubmodule[];
    try {
      submodules = await call('list_submodules', { path, recursive: true });
    } catch {
      if (repository.isActive(path)) {
        busy.showError(this.#text('submoduleStatusUnread'));
      }
      return;
    }
    if (!repository.isActive(path)) return;
    const missing = submodules.filter((submodule) => !submodule.local_commit);
    this.submodulePrompt = missing.length > 0 ? { path, submodules: missing } : null;
  }

  async #push(
    path: string,
    run: Run,
    force: boolean,
    label: string,
    event: 'repository_pushed' | 'repository_pushed_after_pull',
  ) {
    const { busy, call, repository } = this.#deps;
    await busy.run(label, async () => {
      const status = await call('push', {
        path,
        username: run.username || null,
        password: run.password || null,
        forceWithLease: force,
        remote: this.selectedRemote,
      });
      this.forceNextPush = false;
      repository.apply(status);
      await repository.refresh(path, { files: false });
      recordUsage(event, {
        from_stored_credential: run.fromStorage ? 1 : 0,
        changed_files: status.files.length,
      });
    });
  }

  async #pushRun(run: Run): Promise<void> {
    const { busy, repository } = this.#deps;
    const path = this.#path;
    busy.showError('');
    await this.#push(path, run, this.forceNextPush, 'Pushing', 'repository_pushed');
    const error = busy.errorMessage;
    const lower = error.toLowerCase();
    if (
      error !== '' &&
      !error.startsWith('AUTH_FAILED:') &&
      REJECTED_PUSH.some((part) => lower.includes(part))
    ) {
      busy.showError('');
      const confirmed = await this.#deps.askYesNo({
        title: this.#text('pullFirstTitle'),
        message: this.#text('pullFirstMessage'),
        note: this.#text('pullFirstNote'),
        confirmLabel: this.#text('pullFirstAction'),
        danger: false,
      });
      if (!confirmed) {
        const text = this.#text('pushRejected');
        if (run.fromStorage || !this.dialog) busy.showError(text);
        else this.#showDialogError(text);
        return;
      }
      if (!run.fromStorage && this.dialog) this.#showDialogError('');
      if (!(await this.#pullCore(run, 'Pulling before push'))) {
        this.#outcome('pull', run);
        return;
      }
      if (repository.conflictedFiles.length > 0) {
        this.dialog = null;
        busy.showError(this.#text('pullConflicts'));
        return;
      }
      await this.#push(path, run, false, 'Pushing after pull', 'repository_pushed_after_pull');
    }
    this.#outcome('push', run);
    this.#deps.afterPush?.();
  }

  // Remote branch rename and deletion, after the rename dialog or the
  // delete confirmation.
  async renameOnRemote(pending: PendingRename): Promise<void> {
    this.pendingRename = pending;
    await this.#withCredential('rename');
  }

  async deleteOnRemote(pending: PendingDeletion): Promise<void> {
    this.pendingDeletion = pending;
    await this.#withCredential('delete');
  }

  async #renameRun(run: Run): Promise<void> {
    const pending = this.pendingRename;
    if (!pending) return;
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    await busy.run(`Renaming ${pending.remote}/${pending.oldBranch} on remote`, async () => {
      const status = await call('rename_remote_branch', {
        path,
        ...pending,
        username: run.username || null,
        password: run.password || null,
      });
      repository.apply(status);
      this.#deps.onRemoteRenamed?.();
      this.pendingRename = null;
      await repository.lightRefresh(path);
      recordUsage('branch_renamed', { remote: 1 });
    });
    this.#outcome('rename', run);
  }

  async #deleteRun(run: Run): Promise<void> {
    const pending = this.pendingDeletion;
    if (!pending) return;
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    const credentials = { username: run.username || null, password: run.password || null };
    await busy.run(`Deleting ${pending.label} from remote`, async () => {
      const status = pending.folder
        ? await call('delete_remote_branches', {
            path,
            remote: pending.remote,
            branches: pending.branches,
            ...credentials,
          })
        : await call('delete_remote_branch', {
            path,
            remote: pending.remote,
            branch: pending.branches[0],
            ...credentials,
          });
      repository.apply(status);
      this.#deps.onRemoteDeleted?.();
      this.pendingDeletion = null;
      await repository.lightRefresh(path);
      if (pending.folder) {
        recordUsage('branch_folder_deleted', {
          attempted: pending.branches.length,
          failed: 0,
          remote: 1,
        });
      } else {
        recordUsage('remote_branch_deleted');
      }
    });
    this.#outcome('delete', run);
  }

  // Sync settings and remotes.
  async openSync(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository) return;
    try {
      this.syncRemotes = await call('list_remotes', { path: this.#path });
      this.syncOpen = true;
    } catch (failure) {
      busy.showError(errorText(failure));
    }
  }

  closeSync(): void {
    if (this.#deps.busy.busy) return;
    this.syncOpen = false;
  }

  async saveSync(strategy: PullStrategy, remote: string, upstream: string): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const branch = repository.status?.current_branch ?? '';
    if (!repository.hasRepository || branch === '') return;
    const path = this.#path;
    await busy.run('Saving sync settings', async () => {
      this.pullStrategy = strategy;
      this.selectedRemote = remote;
      STORAGE.pullStrategy.write(strategy);
      STORAGE.selectedRemote.write(remote);
      const status = await call('set_branch_upstream', {
        path,
        branch,
        upstream: upstream === '' ? null : upstream,
      });
      repository.apply(status);
      await repository.refresh(path, { commits: false, files: false });
      this.syncOpen = false;
    });
  }

  async addRemote(name: string, url: string): Promise<boolean> {
    const path = this.#path;
    try {
      this.syncRemotes = await this.#deps.call('add_remote', { path, name, url });
    } catch (failure) {
      this.#deps.busy.showError(errorText(failure));
      return false;
    }
    await this.#deps.repository
      .refresh(path, { commits: false, files: false })
      .catch(() => undefined);
    return true;
  }

  async updateRemote(name: string, url: string): Promise<boolean> {
    try {
      this.syncRemotes = await this.#deps.call('update_remote', { path: this.#path, name, url });
      return true;
    } catch (failure) {
      this.#deps.busy.showError(errorText(failure));
      return false;
    }
  }

  // Hands a failure back to the dialog as its message; null on success.
  async removeRemote(name: string): Promise<string | null> {
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    busy.operation = `Removing remote ${name}`;
    try {
      const remotes = await call('remove_remote', { path, name });
      this.syncRemotes = remotes;
      if (remotes.some((remote) => remote.name === name)) {
        return `Remote '${name}' still exists after removal.`;
      }
      if (this.selectedRemote === name) {
        this.selectedRemote = '';
        STORAGE.selectedRemote.write('');
      }
      repository.apply(await call('get_status', { path }));
      await repository.refresh(path, { commits: false, files: false });
      return null;
    } catch (failure) {
      return errorText(failure);
    } finally {
      busy.operation = '';
    }
  }
}

interface Run {
  username: string;
  password: string;
  key: string | null;
  fromStorage: boolean;
  mode: CredentialMode;
}
