// The commit list's pages: a page asks for one entry more than it shows,
// and that extra entry only tells whether there is more.
import type { CommitInfo } from '../api/types';

export const PAGE_SIZE = 50;

export interface Page {
  commits: CommitInfo[];
  hasMore: boolean;
  newestHash: string;
}

// The limit to ask for when the first page is reloaded: at least one page,
// and everything already loaded, plus the probe.
export const reloadLimit = (loadedCount: number) => Math.max(PAGE_SIZE, loadedCount) + 1;

// The first page out of an answer to a request for `requestedLimit` entries.
// The page size follows the request, not the answer: with all 75 commits
// loaded, a reload asks for 76, gets 75, and shows all of them.
export function firstPage(entries: CommitInfo[], requestedLimit: number): Page {
  const size = Math.max(PAGE_SIZE, requestedLimit - 1);
  return {
    commits: entries.slice(0, size),
    hasMore: entries.length > size,
    newestHash: entries[0]?.hash ?? '',
  };
}

// Appends a further page (asked with PAGE_SIZE + 1), leaving out commits
// already shown.
export function appendPage(loaded: CommitInfo[], entries: CommitInfo[]) {
  const known = new Set(loaded.map((commit) => commit.hash));
  const added = entries.slice(0, PAGE_SIZE).filter((commit) => !known.has(commit.hash));
  return { commits: [...loaded, ...added], hasMore: entries.length > PAGE_SIZE };
}
