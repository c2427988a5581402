// Rules of the background refresh: which repositories a pass visits, the
// rotation that spreads passes over all of them, and whether a background
// notes fetch may run against a remote.
import type { GitRemote } from '../api/types';
import { uniquePaths } from './repositoryLists';
import { samePath } from './storage';

export const QUICK_CHECK_MS = 4000;
export const STATUS_PASS_MS = 30000;
export const FETCH_PASS_MS = 180000;
export const STATUS_PASS_SIZE = 4;
export const FETCH_PASS_SIZE = 2;
// The active repository is fetched by the pass only once it has been open this long.
export const FETCH_AFTER_OPEN_MS = 30000;

// Open tabs, then recent, then favourites; the shown repository is left to
// the quick check.
export function passCandidates(
  tabPaths: readonly string[],
  recent: readonly string[],
  favorites: readonly string[],
  shownPath: string,
): string[] {
  const all = uniquePaths([...tabPaths, ...recent, ...favorites]);
  return shownPath === '' ? all : all.filter((path) => !samePath(path, shownPath));
}

// The next `count` candidates from the shared rotation index.
export function rotate(
  candidates: readonly string[],
  index: number,
  count: number,
): { picked: string[]; index: number } {
  const picked: string[] = [];
  let next = index;
  for (let step = 0; step < Math.min(count, candidates.length); step++) {
    if (next >= candidates.length) next = 0;
    picked.push(candidates[next]);
    next++;
  }
  return { picked, index: next };
}

// The stored sync remote, else "origin", else the first.
export function notesRemote(remotes: readonly GitRemote[], syncRemote: string): GitRemote | null {
  return (
    remotes.find((remote) => syncRemote !== '' && remote.name === syncRemote) ??
    remotes.find((remote) => remote.name === 'origin') ??
    remotes[0] ??
    null
  );
}

export const isHttpUrl = (url: string) => /^https?:\/\//i.test(url.trim());

export interface StoredLogin {
  username: string;
  password: string;
}

// Background fetches never ask: a refused key is skipped, and an http(s)
// remote is only tried with a stored credential. Other remotes (SSH, local)
// go without one. Null means: do not try.
export function notesAttempt(
  url: string,
  key: string | null,
  rejected: ReadonlySet<string>,
  stored: StoredLogin | null,
): { username: string | null; password: string | null } | null {
  if (key !== null && rejected.has(key)) return null;
  if (isHttpUrl(url) && !stored) return null;
  return { username: stored?.username ?? null, password: stored?.password ?? null };
}
