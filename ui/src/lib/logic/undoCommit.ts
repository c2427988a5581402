// Undoing the last commit moves the branch back one commit and keeps the
// commit's changes staged. For a merge commit that is not the same as
// before the commit: committing again records an ordinary commit, and the
// merged branch no longer counts as merged. The confirmation says so.
import type { CommitInfo } from '../api/types';
import type { ConfirmRequest } from './confirm';

// The checked-out commit carries the "HEAD -> branch" decoration, or a bare
// "HEAD" when detached.
const isHeadDecoration = (ref: string) => ref === 'HEAD' || ref.startsWith('HEAD -> ');

// Whether HEAD is a merge commit, read from a page of the history; null
// when HEAD is not among these commits.
export function headIsMerge(commits: readonly CommitInfo[]): boolean | null {
  const head = commits.find((commit) => commit.refs.some(isHeadDecoration));
  return head ? head.parents.length > 1 : null;
}

export type UndoTexts = (key: 'title' | 'message' | 'note' | 'action', merge: boolean) => string;

export function undoCommitRequest(merge: boolean, text: UndoTexts): ConfirmRequest {
  return {
    title: text('title', merge),
    message: text('message', merge),
    note: text('note', merge),
    confirmLabel: text('action', merge),
    // The merge itself is lost; an ordinary undo loses nothing.
    danger: merge,
  };
}
