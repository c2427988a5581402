// The shell's clone and init steps: the clone dialog's error, the pending
// clone that a sign-in repeats, the clone's own credential dialog and the
// init dialog. A clone from a hosting account sends that account's token
// only when the clone address lives on the account's own host and scheme.
import type { Caller } from '../api/commands';
import type { StartupCloneRequest } from '../api/types';
import { DEFAULT_CLONE_OPTIONS, suggestedName, type CloneOptions } from '../logic/clone';
import {
  credentialKeyForUrl,
  credentialOutcome,
  dialogPrefill,
  integrationCandidates,
  remoteScheme,
  type CredentialMode,
} from '../logic/credentials';
import { authDetail, authFailed, errorText } from '../logic/errors';
import { integrationAccountKey, type IntegrationProvider } from '../logic/integrations';
import { CREDENTIAL_DIALOG_ERROR } from '../logic/messages';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { CredentialStore } from './credentials.svelte';
import { OPEN_COMMIT_LIMIT, type RepositoryState } from './repository.svelte';

export const CLONING = 'Cloning repository';
export const INITIALIZING = 'Initializing repository';
const CLONE_ERROR = 'cloneError';

export interface PendingClone {
  remoteUrl: string;
  parentPath: string;
  directoryName: string;
  cloneOptions: CloneOptions;
}

export interface CloneCredentialDialog {
  key: string | null;
  username: string;
  mode: CredentialMode;
  error: string;
}

export interface CloneInitDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  credentials: CredentialStore;
  opened: (path: string) => void;
  cancelSearch?: () => void;
}

interface Attempt {
  username: string;
  password: string;
  key: string | null;
  fromStorage: boolean;
  mode: CredentialMode;
}

export class CloneInit {
  dialogOpen = $state(false);
  initOpen = $state(false);
  error = $state('');
  pending = $state.raw<PendingClone | null>(null);
  credentialDialog = $state<CloneCredentialDialog | null>(null);
  readonly #deps: CloneInitDeps;

  constructor(deps: CloneInitDeps) {
    this.#deps = deps;
  }

  // The folder name the loading overlay shows while a clone runs.
  get overlayName(): string {
    const pending = this.pending;
    if (!pending) return '';
    return pending.directoryName.trim() || suggestedName(pending.remoteUrl);
  }

  #setError(text: string): void {
    this.error = text;
    this.#deps.busy.timers.set(CLONE_ERROR, text, (shown) => {
      if (this.error === shown) this.error = '';
    });
  }

  openDialog(): void {
    if (this.#deps.busy.busy) return;
    this.#setError('');
    this.dialogOpen = true;
    recordUsage('clone_dialog_opened');
  }

  closeDialog(): void {
    if (this.#deps.busy.busy) return;
    this.dialogOpen = false;
  }

  openInit(): void {
    this.initOpen = true;
  }

  closeInit(): void {
    if (this.#deps.busy.busy) return;
    this.initOpen = false;
  }

  // The request of the clone dialog.
  async cloneFromDialog(
    url: string,
    parent: string,
    name: string,
    options: CloneOptions,
    provider: IntegrationProvider | null,
    accountId: string | null,
  ): Promise<void> {
    const key = provider ? this.#accountKey(url, provider, accountId) : null;
    await this.#step(url, parent, name, options, {
      username: '',
      password: '',
      key,
      fromStorage: false,
      mode: provider ? 'token' : 'credentials',
    });
  }

  // A clone handed over on the command line, with the default options.
  async cloneAtStartup(request: StartupCloneRequest): Promise<void> {
    await this.#step(
      request.remoteUrl,
      request.parentPath,
      request.directoryName,
      { ...DEFAULT_CLONE_OPTIONS },
      { username: '', password: '', key: null, fromStorage: false, mode: 'credentials' },
    );
  }

  // The account's key when the address is on the account's host and scheme;
  // otherwise the address's own key, so the token never goes elsewhere.
  #accountKey(url: string, provider: IntegrationProvider, accountId: string | null): string | null {
    const own = credentialKeyForUrl(url);
    const accountKey = integrationAccountKey(provider, accountId ?? undefined);
    if (own === null) return null;
    const allowed = integrationCandidates(
      own,
      remoteScheme(url),
      this.#deps.credentials.integrations(),
    );
    return allowed.includes(accountKey) ? accountKey : own;
  }

  async #step(
    url: string,
    parent: string,
    name: string,
    options: CloneOptions,
    attempt: Attempt,
  ): Promise<void> {
    const { busy, call, credentials, repository } = this.#deps;
    if (busy.busy) return;
    if (url.trim() === '') {
      busy.showError('Enter a remote URL.');
      return;
    }
    if (parent.trim() === '') {
      busy.showError('Select a destination folder.');
      return;
    }
    this.pending = {
      remoteUrl: url,
      parentPath: parent,
      directoryName: name,
      cloneOptions: options,
    };
    const key = attempt.key ?? credentialKeyForUrl(url);
    if (attempt.username === '' && attempt.password === '') {
      const found = await credentials.load(key, remoteScheme(url));
      if (found && credentials.isRejected(key)) {
        this.#openCredentials(key, found, credentials.refusal(key));
        return;
      }
      if (found) {
        await this.#step(url, parent, name, options, {
          username: found.username,
          password: found.password,
          key,
          fromStorage: true,
          mode: found.mode,
        });
        return;
      }
    }
    busy.operation = CLONING;
    busy.showError('');
    this.#setError('');
    try {
      const bundle = await call('clone_repository', {
        remoteUrl: url,
        parentPath: parent,
        directoryName: name,
        username: attempt.username || null,
        password: attempt.password || null,
        commitLimit: OPEN_COMMIT_LIMIT,
        ...options,
      });
      this.#deps.cancelSearch?.();
      repository.invalidateOpenings();
      repository.reset(false);
      repository.applyBundle(bundle.status.repo_path, bundle, OPEN_COMMIT_LIMIT);
      repository.view = 'repository';
      repository.openedAt = Date.now();
      this.dialogOpen = false;
      this.pending = null;
      busy.showError(bundle.warning ?? '');
      this.credentialDialog = null;
      credentials.accept(key);
      this.#deps.opened(repository.activePath);
      recordUsage('repository_cloned', {
        changed_files: bundle.status.files.length,
        has_upstream: bundle.status.upstream ? 1 : 0,
        lfs_warning: bundle.warning ? 1 : 0,
      });
    } catch (failure) {
      this.#failed(errorText(failure), key, attempt);
    } finally {
      busy.operation = '';
    }
  }

  #failed(message: string, key: string | null, attempt: Attempt): void {
    this.#deps.busy.showError('');
    if (!authFailed(message)) {
      this.#setError(authDetail(message));
      return;
    }
    this.#setError('');
    if (attempt.fromStorage) {
      const outcome = credentialOutcome({ error: message, ...attempt, key });
      if (outcome.kind !== 'dialog') return;
      if (outcome.reject) this.#deps.credentials.reject(key, outcome.error);
      this.#openCredentials(key, outcome.reopen ?? attempt, outcome.error);
      return;
    }
    const detail = authDetail(message);
    const error = detail === '' ? 'Sign-in is required to clone this repository.' : detail;
    if (this.credentialDialog) this.#showCredentialError(error);
    else this.#openCredentials(key, attempt, error);
  }

  // The credential dialog's error clears itself after 6 s, unless a newer
  // one took its place.
  #showCredentialError(message: string): void {
    if (this.credentialDialog) this.credentialDialog.error = message;
    this.#deps.busy.timers.set(CREDENTIAL_DIALOG_ERROR, message, (shown) => {
      if (this.credentialDialog?.error === shown) this.credentialDialog.error = '';
    });
  }

  #openCredentials(
    key: string | null,
    found: { username: string; mode: CredentialMode } | null,
    error: string,
  ): void {
    this.credentialDialog = { key, ...dialogPrefill(found), error: '' };
    this.#showCredentialError(error);
    recordUsage('credential_dialog_opened', { action: 'clone' });
  }

  async submitCredentials(
    username: string,
    password: string,
    save: boolean,
    mode: CredentialMode,
  ): Promise<void> {
    const dialog = this.credentialDialog;
    const pending = this.pending;
    if (!dialog || !pending || this.#deps.busy.busy) return;
    if (save && dialog.key) {
      try {
        await this.#deps.credentials.save(dialog.key, { username, password, mode });
      } catch (failure) {
        this.#showCredentialError(errorText(failure));
        return;
      }
    }
    await this.#step(
      pending.remoteUrl,
      pending.parentPath,
      pending.directoryName,
      pending.cloneOptions,
      { username, password, key: dialog.key, fromStorage: false, mode },
    );
  }

  cancelCredentials(): void {
    if (this.#deps.busy.busy) return;
    this.credentialDialog = null;
  }

  // The init dialog's request: create, then open like a chosen folder.
  async init(path: string, branch: string): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const target = path.trim();
    if (target === '') return;
    let created = '';
    await busy.run(INITIALIZING, async () => {
      const status = await call('init_repository', { path: target, initialBranch: branch });
      created = status.repo_path || target;
      this.initOpen = false;
    });
    if (created !== '') await repository.open(created);
  }
}
