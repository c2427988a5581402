// The shell's credential memory for the whole run: the cached keyring
// lookups and the keys a remote refused. Shared by the remote actions, the
// background notes fetch and the hosting views. Nothing here is persisted.
import type { Caller } from '../api/commands';
import {
  createCredentialState,
  credentialKeyForUrl,
  loadCredential,
  remoteScheme,
  type Credential,
  type CredentialState,
} from '../logic/credentials';
import { normalizeIntegrationSettings, type StoredIntegrations } from '../logic/integrations';
import { STORAGE } from '../logic/storage';

export interface CredentialStoreDeps {
  call: Caller;
  // The integration settings as last saved; read at every lookup so a save
  // in the settings view takes effect at once.
  integrations?: () => StoredIntegrations;
}

export interface RemoteCredential {
  key: string | null;
  scheme: string | null;
  credential: Credential | null;
  rejected: boolean;
}

export class CredentialStore {
  readonly state: CredentialState = createCredentialState();
  readonly #deps: CredentialStoreDeps;

  constructor(deps: CredentialStoreDeps) {
    this.#deps = deps;
  }

  get credentialCache() {
    return this.state.credentialCache;
  }

  get rejectedCredentialKeys() {
    return this.state.rejectedCredentialKeys;
  }

  integrations(): StoredIntegrations {
    return this.#deps.integrations?.() ?? normalizeIntegrationSettings(STORAGE.integrations.read());
  }

  load(key: string | null, scheme: string | null = null): Promise<Credential | null> {
    return loadCredential(
      this.state,
      {
        credLoad: (candidate) => this.#deps.call('cred_load', { key: candidate }),
        integrations: () => this.integrations(),
      },
      key,
      scheme,
    );
  }

  // Key, transport and stored credential of a remote address, without asking.
  async forUrl(url: string): Promise<RemoteCredential> {
    const key = credentialKeyForUrl(url);
    const scheme = remoteScheme(url);
    return {
      key,
      scheme,
      credential: await this.load(key, scheme),
      rejected: key !== null && this.state.rejectedCredentialKeys.has(key),
    };
  }

  isRejected(key: string | null): boolean {
    return key !== null && this.state.rejectedCredentialKeys.has(key);
  }

  // `refusal` is what the sign-in dialog says when an action finds the key
  // refused (empty: nothing).
  reject(key: string | null, refusal = ''): void {
    if (key === null) return;
    this.state.rejectedCredentialKeys.add(key);
    this.state.refusals.set(key, refusal);
  }

  refusal(key: string | null): string {
    return key !== null && this.isRejected(key) ? (this.state.refusals.get(key) ?? '') : '';
  }

  accept(key: string | null): void {
    if (key === null) return;
    this.state.rejectedCredentialKeys.delete(key);
    this.state.refusals.delete(key);
  }

  // Saves in the keyring first; the memory follows only what was stored.
  async save(key: string, credential: Credential): Promise<void> {
    await this.#deps.call('cred_save', { key, ...credential });
    this.state.credentialCache.set(key, { ...credential });
  }

  // Remote keys may have been answered with a hosting token that a save has
  // just changed or removed; they are read again on their next use.
  forgetRemoteCredentials(): void {
    for (const key of [...this.state.credentialCache.keys()])
      if (!key.startsWith('integration:')) this.state.credentialCache.delete(key);
  }

  remember(key: string, credential: Credential | null): void {
    this.state.credentialCache.set(key, credential ? { ...credential } : null);
  }
}
