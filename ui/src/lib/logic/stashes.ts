// What a stash row shows: its message (or its selector when it has none),
// and a detail line of selector, branch and date.
import type { GitStash } from '../api/types';

export interface StashRowText {
  main: string;
  detail: string;
}

export function stashRowText(stash: GitStash, onBranch: (branch: string) => string): StashRowText {
  const main = stash.message.trim() === '' ? stash.selector : stash.message;
  let detail = stash.selector;
  if (stash.branch) detail += ` ${onBranch(stash.branch)}`;
  if (stash.date) detail += ` - ${stash.date}`;
  return { main, detail };
}
