// What a stash row shows: its message (or its selector when it has none),
// and a detail line of selector, branch and date.
import type { GitStash } from '../api/types';
import { relativeAge } from './dates';

export interface StashRowText {
  main: string;
  detail: string;
}

export function stashRowText(
  stash: GitStash,
  onBranch: (branch: string) => string,
  language = 'en',
): StashRowText {
  const main = stash.message.trim() === '' ? stash.selector : stash.message;
  let detail = stash.selector;
  if (stash.branch) detail += ` ${onBranch(stash.branch)}`;
  if (stash.date) detail += ` - ${relativeAge(stash.date, language)}`;
  return { main, detail };
}
