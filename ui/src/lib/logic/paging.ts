// The commit list's pages: a page asks for one entry more than it shows,
// and that extra entry only tells whether there is more.
import type { CommitInfo } from '../api/types';

export const PAGE_SIZE = 50;

// The size of a further page. Benchmarks load a long history in one page by
// setting `__QUARN_PAGE_SIZE__` on the page; nothing sets it in normal use.
export function pageSize(): number {
  const wanted = (globalThis as { __QUARN_PAGE_SIZE__?: unknown }).__QUARN_PAGE_SIZE__;
  return typeof wanted === 'number' && Number.isInteger(wanted) && wanted > PAGE_SIZE
    ? wanted
    : PAGE_SIZE;
}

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

// Appends a further page (asked with `size` + 1), leaving out commits
// already shown.
export function appendPage(loaded: CommitInfo[], entries: CommitInfo[], size = PAGE_SIZE) {
  const known = new Set(loaded.map((commit) => commit.hash));
  const added = entries.slice(0, size).filter((commit) => !known.has(commit.hash));
  return { commits: [...loaded, ...added], hasMore: entries.length > size };
}

// How far before the loaded end the next page starts loading: two screens
// of the list, and never less than 240 px, so that a fast flick does not
// meet the end while older history exists.
export const loadAhead = (viewportHeight: number) => Math.max(240, 2 * viewportHeight);

// Whether the end of a list `listHeight` high lies within the load-ahead
// distance below a view scrolled to `scrollTop`.
export const nearEnd = (listHeight: number, scrollTop: number, viewportHeight: number) =>
  listHeight - (scrollTop + viewportHeight) <= loadAhead(viewportHeight);

// The history counts in rows shown, not in commits loaded: a branch
// selection may show only a few of each page. `goal` is the row count the
// user asked for (one page more than were shown when asking); pages load
// until it is reached or the history ends.
export interface RowGoal {
  shown: number;
  goal: number;
  hasMore: boolean;
  loading: boolean;
  failed: boolean;
  busy: boolean;
}

export const goalAfter = (shown: number, goal: number) => Math.max(goal, shown + PAGE_SIZE);

export const wantsPage = (state: RowGoal) =>
  state.hasMore && !state.loading && !state.failed && !state.busy && state.shown < state.goal;
