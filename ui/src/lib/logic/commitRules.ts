// What the commit panel allows, why it refuses, and the checks on an AI
// commit plan before and while it is applied.
import type { AiCommitPlan, RepoStatus } from '../api/types';
import { commitText } from '../texts/commitTexts';
import type { Language } from '../texts/language';
import { inLane, isConflicted } from './changes';

export { isConflicted };

export interface CommitInputs {
  hasRepository: boolean;
  status: RepoStatus | null;
  commitCount: number;
  amendMode: boolean;
  message: string;
  busy: boolean;
}

function conflicts(status: RepoStatus | null): number {
  return status ? status.files.filter(isConflicted).length : 0;
}

export function stagedCountOf(status: RepoStatus | null): number {
  return status ? status.files.filter(inLane('staged')).length : 0;
}

export function canAmend(inputs: CommitInputs): boolean {
  const status = inputs.status;
  if (!inputs.hasRepository || !status || inputs.commitCount === 0) return false;
  if (conflicts(status) > 0 || status.rebase_in_progress || status.cherry_pick_in_progress)
    return false;
  return !status.upstream || status.ahead > 0;
}

export function canCommit(inputs: CommitInputs): boolean {
  const status = inputs.status;
  if (!inputs.hasRepository || !status || inputs.busy) return false;
  if (!inputs.amendMode && stagedCountOf(status) === 0) return false;
  if (inputs.message.trim() === '') return false;
  return conflicts(status) === 0 && !status.rebase_in_progress && !status.cherry_pick_in_progress;
}

export function commitBlockReason(status: RepoStatus | null, language?: Language): string {
  if (!status) return '';
  if (status.rebase_in_progress) return commitText('blockRebase', undefined, language);
  if (status.cherry_pick_in_progress) return commitText('blockCherryPick', undefined, language);
  const count = conflicts(status);
  if (count > 0) return commitText('blockConflicts', { count }, language);
  return '';
}

// The error toast when a commit is refused outright.
export function commitRefusal(status: RepoStatus | null): string {
  if (!status) return '';
  if (conflicts(status) > 0) return commitText('refuseConflicts');
  if (status.rebase_in_progress) return commitText('refuseRebase');
  if (status.cherry_pick_in_progress) return commitText('refuseCherryPick');
  return '';
}

export function planComplete(plan: AiCommitPlan): boolean {
  return (
    plan.groups.length >= 2 &&
    plan.groups.every((group) => group.message.trim() !== '' && group.files.length > 0)
  );
}

// Why the plan cannot be applied to this status, or '' when it can.
export function splitRefusal(status: RepoStatus, plan: AiCommitPlan): string {
  const staged = status.files
    .filter((file) => file.staged !== null)
    .map((file) => file.path)
    .sort();
  const planned = plan.groups.flatMap((group) => group.files).sort();
  const same = staged.length === planned.length && staged.every((path, i) => path === planned[i]);
  if (!same) return commitText('stagedSetChanged');
  if (status.files.some((file) => file.staged !== null && file.unstaged !== null))
    return commitText('partlyStaged');
  return '';
}

// The paths one group's files stand for in the index: a renamed file moves
// with its old path, or its deletion would be left staged for a later commit.
export function groupPaths(status: RepoStatus, files: readonly string[]): string[] {
  const paths: string[] = [];
  for (const path of files) {
    const file = status.files.find((item) => item.path === path);
    if (file?.old_path) paths.push(file.old_path);
    paths.push(path);
  }
  return paths;
}

export function stagedPaths(status: RepoStatus): string[] {
  return groupPaths(
    status,
    status.files.filter((file) => file.staged !== null).map((file) => file.path),
  );
}

export function splitFailure(made: number, total: number, message: string): string {
  return commitText('splitFailure', { made, total, message });
}

// The footer's note on a plan: what still blocks it, else how it is made.
export type PlanNote = 'needsFile' | 'needsMessage' | 'ready';

export function planValidation(plan: AiCommitPlan): { note: PlanNote; error: boolean } {
  if (plan.groups.some((group) => group.files.length === 0))
    return { note: 'needsFile', error: true };
  if (plan.groups.some((group) => group.message.trim() === ''))
    return { note: 'needsMessage', error: true };
  return { note: 'ready', error: false };
}

// Moves a file to the end of another group's list.
export function moveFile(plan: AiCommitPlan, from: number, file: string, to: number): AiCommitPlan {
  if (from === to) return plan;
  return {
    ...plan,
    groups: plan.groups.map((group, index) => {
      if (index === from) return { ...group, files: group.files.filter((item) => item !== file) };
      if (index === to) return { ...group, files: [...group.files, file] };
      return group;
    }),
  };
}

export function clonePlan(plan: AiCommitPlan): AiCommitPlan {
  return {
    summary: plan.summary,
    groups: plan.groups.map((group) => ({ ...group, files: [...group.files] })),
  };
}
