// Credentials for remote operations: the key a remote's URL is stored under,
// the cached keyring lookup, and the keys the remote has refused. All of it
// lives in memory only.
import { call } from '../api/commands';
import type { StoredCredential } from '../api/types';

const SHORT_FORM = /^[^@/]+@([^:/]+):(.+)$/;

// "host/first-segment" (or the host alone) of a remote URL; null for a
// local path or anything that does not parse.
export function credentialKeyForUrl(url: string): string | null {
  const text = url.trim();
  if (text === '') return null;
  let host: string;
  let path: string;
  const short = text.includes('://') ? null : SHORT_FORM.exec(text);
  if (short) {
    host = short[1];
    path = short[2];
  } else {
    try {
      const parsed = new URL(text);
      host = parsed.host;
      path = parsed.pathname;
    } catch {
      return null;
    }
  }
  host = host.toLowerCase();
  if (host === '') return null;
  const segment = path.split('/').filter((part) => part !== '')[0] ?? '';
  return segment === '' ? host : `${host}/${segment}`;
}

// Key → credential, or null for "looked up, nothing stored".
export const credentialCache = new Map<string, StoredCredential | null>();
export const rejectedCredentialKeys = new Set<string>();

export async function loadCredential(key: string | null): Promise<StoredCredential | null> {
  if (!key) return null;
  if (credentialCache.has(key)) return credentialCache.get(key) ?? null;
  try {
    const found = await call('cred_load', { key });
    credentialCache.set(key, found);
    return found;
  } catch {
    return null;
  }
}

// The no-dialog lookup background work uses.
export const storedCredential = (key: string) => loadCredential(key);
