// What a stash row shows: its message (or its selector when it has none),
// and a detail line of selector, branch and date.
import type { GitStash } from '../api/types';
import { gitAge, gitAgeRefresh, relativeAge } from './dates';

export interface StashRowText {
  main: string;
  // Selector and branch, then " - " and the age: the whole line.
  detail: string;
  // The line's two parts, for a row that shows them apart (the age where
  // a narrow row still has room for it).
  place: string;
  age: string;
}

export function stashRowText(
  stash: GitStash,
  onBranch: (branch: string) => string,
  language = 'en',
  now = Date.now(),
): StashRowText {
  const main = stash.message.trim() === '' ? stash.selector : stash.message;
  let place = stash.selector;
  if (stash.branch) place += ` ${onBranch(stash.branch)}`;
  const age = stashAge(stash, now, language);
  return { main, detail: age ? `${place} - ${age}` : place, place, age };
}

// The stash's age as of `now`; git's wording from the listing when it gave
// no moment.
export function stashAge(stash: GitStash, now: number, language: string): string {
  return relativeAge(stash.time > 0 ? gitAge(stash.time * 1000, now) : stash.date, language);
}

// How soon the first of these stashes' ages changes.
export function stashAgesRefresh(stashes: readonly GitStash[], now: number): number {
  let wait = Infinity;
  for (const stash of stashes)
    if (stash.time > 0) wait = Math.min(wait, gitAgeRefresh(stash.time * 1000, now));
  return wait;
}
