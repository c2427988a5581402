// Which credential a remote operation sends: the key derived from the
// remote's address, the cached keyring lookup (a hosting token for the same
// host first), the prefill of the sign-in dialog and what happens after a
// run. Credentials live in memory only: never in local storage, logs or
// usage events.
import type { StoredCredential } from '../api/types';
import { authDetail, authFailed, remoteLine } from './errors';
import {
  enabledIntegrationSources,
  integrationAccountKey,
  type StoredIntegrations,
} from './integrations';

export type CredentialMode = 'credentials' | 'token';

export interface Credential {
  username: string;
  password: string;
  mode: CredentialMode;
}

export type CredentialAction = 'pull' | 'push' | 'fetch' | 'clone' | 'rename' | 'delete';

// The scp-like form user@host:path (no "://").
const SHORT_FORM = /^[^@/]+@([^:/]+):(.+)$/;

function hostAndPath(url: string): { host: string; path: string } | null {
  const short = url.includes('://') ? null : SHORT_FORM.exec(url);
  if (short) return { host: short[1], path: short[2] };
  try {
    const parsed = new URL(url);
    return { host: parsed.host, path: parsed.pathname };
  } catch {
    return null;
  }
}

// "host/first-segment", or the host alone; null for local paths and texts
// that are no remote address.
export function credentialKeyForUrl(url: string): string | null {
  const trimmed = url.trim();
  if (trimmed === '') return null;
  const parts = hostAndPath(trimmed);
  if (!parts) return null;
  const host = parts.host.toLowerCase();
  if (host === '') return null;
  const segment = parts.path.split('/').find((part) => part !== '') ?? '';
  return segment === '' ? host : `${host}/${segment}`;
}

// The transport of a remote address in lower case ("https", "http", "ssh",
// "file", …); the scp-like form is ssh. Null for local paths.
export function remoteScheme(url: string): string | null {
  const trimmed = url.trim();
  if (!trimmed.includes('://') && SHORT_FORM.test(trimmed)) return 'ssh';
  try {
    const parsed = new URL(trimmed);
    if (parsed.host === '') return null;
    return parsed.protocol.replace(/:$/, '').toLowerCase();
  } catch {
    return null;
  }
}

const isWebScheme = (scheme: string | null): scheme is 'http' | 'https' =>
  scheme === 'http' || scheme === 'https';

export function storedMode(
  credential: Pick<StoredCredential, 'mode' | 'username'>,
): CredentialMode {
  return credential.mode === 'token' || credential.username === 'oauth2' ? 'token' : 'credentials';
}

export function toCredential(stored: StoredCredential): Credential {
  return { username: stored.username, password: stored.password, mode: storedMode(stored) };
}

// What the dialog shows when it opens for a credential found earlier.
export function dialogPrefill(found: Pick<StoredCredential, 'mode' | 'username'> | null): {
  username: string;
  mode: CredentialMode;
} {
  if (!found) return { username: '', mode: 'credentials' };
  return { username: found.username === 'oauth2' ? '' : found.username, mode: storedMode(found) };
}

// Secrets in an address's user part are hidden wherever the address is
// shown: the password of "user:password@", and in a web address a lone user
// part too, which is where hosting tokens go ("https://<token>@host/...").
export function maskUrlSecret(url: string): string {
  const match = /^([a-z][a-z0-9+.-]*:\/\/)([^/@\s]*)@/i.exec(url);
  if (!match) return url;
  const [whole, scheme, userinfo] = match;
  const colon = userinfo.indexOf(':');
  let shown: string;
  if (colon >= 0) shown = `${userinfo.slice(0, colon)}:***`;
  else if (userinfo !== '' && /^https?:\/\/$/i.test(scheme)) shown = '***';
  else return url;
  return `${scheme}${shown}@${url.slice(whole.length)}`;
}

// Held by the shell for the whole run; "null" in the cache means looked up,
// nothing stored.
export interface CredentialState {
  credentialCache: Map<string, Credential | null>;
  rejectedCredentialKeys: Set<string>;
  // What the remote said when it refused a key's stored credential, for the
  // sign-in dialog that a later action opens for the key.
  refusals: Map<string, string>;
}

export function createCredentialState(): CredentialState {
  return { credentialCache: new Map(), rejectedCredentialKeys: new Set(), refusals: new Map() };
}

export interface CredentialLookup {
  credLoad: (key: string) => Promise<StoredCredential | null>;
  integrations: () => StoredIntegrations;
}

function hostOf(url: string): string | null {
  try {
    return new URL(url.trim()).host.toLowerCase();
  } catch {
    return null;
  }
}

function schemeOf(url: string): string | null {
  try {
    return new URL(url.trim()).protocol.replace(/:$/, '').toLowerCase();
  } catch {
    return null;
  }
}

// Hosting tokens that may answer for a remote key: accounts on the same host
// whose base address uses the remote's own web scheme, so a token never
// travels over plain http for an https account, nor to an ssh remote.
export function integrationCandidates(
  key: string,
  scheme: string | null,
  settings: StoredIntegrations,
): string[] {
  if (key.startsWith('integration:') || !isWebScheme(scheme)) return [];
  const host = key.split('/')[0].toLowerCase();
  const keys: string[] = [];
  for (const source of enabledIntegrationSources(settings)) {
    if (hostOf(source.baseUrl) !== host || schemeOf(source.baseUrl) !== scheme) continue;
    const accountKey = integrationAccountKey(source.provider, source.accountId);
    if (!keys.includes(accountKey)) keys.push(accountKey);
  }
  return keys;
}

// The cached keyring lookup. `scheme` is the remote's transport
// (`remoteScheme`); hosting keys ("integration:…") ignore it.
export async function loadCredential(
  state: CredentialState,
  lookup: CredentialLookup,
  key: string | null,
  scheme: string | null = null,
): Promise<Credential | null> {
  if (!key) return null;
  const cache = state.credentialCache;
  const own = cache.get(key);
  if (own) return own;
  const integrationKeys = integrationCandidates(key, scheme, lookup.integrations());
  // A remembered absence under the key itself still lets a hosting token of
  // the right scheme answer; hosting tokens are cached under their own keys
  // only, so a lookup for the same host over another scheme never sees them.
  const candidates = own === null ? integrationKeys : [...integrationKeys, key];
  for (const candidate of candidates) {
    if (cache.has(candidate)) {
      const cached = cache.get(candidate);
      if (cached) return cached;
      continue;
    }
    let stored: StoredCredential | null;
    try {
      stored = await lookup.credLoad(candidate);
    } catch {
      return null;
    }
    const found = stored && stored.password !== '' ? toCredential(stored) : null;
    cache.set(candidate, found);
    if (found) return found;
  }
  if (!cache.has(key)) cache.set(key, null);
  return null;
}

// What follows a remote action that may have asked for credentials.
export type CredentialOutcome =
  | { kind: 'done' }
  | { kind: 'toast'; text: string }
  | {
      kind: 'dialog';
      error: string;
      reject: boolean;
      // Set when the dialog has to be opened anew with this prefill.
      reopen: { username: string; mode: CredentialMode } | null;
    };

export interface OutcomeInput {
  error: string | null;
  fromStorage: boolean;
  key: string | null;
  username: string;
  mode: CredentialMode;
}

export function detailLines(detail: string): string[] {
  return detail
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

// What the sign-in dialog says after a remote refused a stored credential.
export function storedRefusal(error: string): string {
  const detail = authDetail(error).trim();
  return detailLines(detail).length === 0
    ? 'Credentials were rejected or have expired. Please sign in again.'
    : `${remoteLine(detail)} — please sign in again.`;
}

export function credentialOutcome(input: OutcomeInput): CredentialOutcome {
  if (input.error === null) return { kind: 'done' };
  const refused = authFailed(input.error);
  const detail = authDetail(input.error).trim();
  if (input.fromStorage) {
    if (!refused) return { kind: 'toast', text: detail };
    return {
      kind: 'dialog',
      error: storedRefusal(input.error),
      reject: input.key !== null,
      reopen: { username: input.username === 'oauth2' ? '' : input.username, mode: input.mode },
    };
  }
  return {
    kind: 'dialog',
    error: detail === '' ? 'Sign-in failed.' : detail,
    reject: refused && input.key !== null,
    reopen: null,
  };
}
