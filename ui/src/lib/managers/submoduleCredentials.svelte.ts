// Sign-in for submodule downloads: the first attempt uses what the keyring
// holds for the submodule's address; a refusal opens a dialog of its own and
// the step is tried again with what the user entered.
import { authDetail, authFailed, errorText } from '../logic/errors';
import {
  credentialKeyForUrl,
  dialogPrefill,
  remoteScheme,
  type Credential,
  type CredentialMode,
} from '../logic/credentials';
import { submoduleDialogText } from '../texts/components/submoduleDialog';
import type { Language } from '../texts/language';
import type { CredentialStore } from './credentials.svelte';

export interface SubmoduleDialogState {
  key: string | null;
  username: string;
  mode: CredentialMode;
  error: string;
}

type Step = (username: string | null, password: string | null) => Promise<void>;

interface Waiting {
  resolve: (credential: Credential | null) => void;
}

export class SubmoduleCredentials {
  dialog = $state<SubmoduleDialogState | null>(null);
  busy = $state(false);
  #waiting: Waiting | null = null;
  readonly #store: CredentialStore;
  readonly #language: () => Language;

  constructor(store: CredentialStore, language: () => Language) {
    this.#store = store;
    this.#language = language;
  }

  async runWithSubmoduleCredentials(url: string, step: Step): Promise<void> {
    const key = credentialKeyForUrl(url);
    let credential: Credential | null = this.#store.isRejected(key)
      ? null
      : await this.#store.load(key, remoteScheme(url));
    for (;;) {
      try {
        await step(credential?.username ?? null, credential?.password ?? null);
        this.#store.accept(key);
        return;
      } catch (failure) {
        const text = errorText(failure);
        if (!authFailed(text)) throw failure;
        if (credential && key) this.#store.reject(key);
        const answer = await this.#ask(key, credential, authDetail(text));
        if (!answer) {
          throw new Error(submoduleDialogText('signInCancelled', undefined, this.#language()));
        }
        credential = answer;
      }
    }
  }

  #ask(key: string | null, previous: Credential | null, error: string): Promise<Credential | null> {
    this.dialog = { key, ...dialogPrefill(previous), error };
    return new Promise((resolve) => (this.#waiting = { resolve }));
  }

  async submit(username: string, password: string, save: boolean, mode: CredentialMode) {
    const dialog = this.dialog;
    if (!dialog || this.busy) return;
    const credential = { username, password, mode };
    if (save && dialog.key) {
      this.busy = true;
      try {
        await this.#store.save(dialog.key, credential);
      } catch (failure) {
        dialog.error = errorText(failure);
        return;
      } finally {
        this.busy = false;
      }
    }
    this.#settle(credential);
  }

  cancel(): void {
    if (this.busy) return;
    this.#settle(null);
  }

  #settle(answer: Credential | null) {
    this.dialog = null;
    const waiting = this.#waiting;
    this.#waiting = null;
    waiting?.resolve(answer);
  }
}
