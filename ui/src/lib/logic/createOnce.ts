// The bookkeeping that keeps a created issue or review request from being
// created twice: each attempt does only the steps still missing, and once
// the object exists the failure texts say that only the details are left.
import type { Language } from '../texts/language';
import { reviewListText as t } from '../texts/reviewActionTexts';

export type CreationStep = 'create' | 'assignees' | 'labels';

export interface CreationProgress<T> {
  created: T | null;
  assigneesSaved: boolean;
  labelsSaved: boolean;
}

export const freshProgress = <T>(): CreationProgress<T> => ({
  created: null,
  assigneesSaved: false,
  labelsSaved: false,
});

export function pendingSteps(
  progress: CreationProgress<unknown>,
  wanted: { assignees: number; labels: number },
): CreationStep[] {
  const steps: CreationStep[] = [];
  if (progress.created === null) steps.push('create');
  if (wanted.assignees > 0 && !progress.assigneesSaved) steps.push('assignees');
  if (wanted.labels > 0 && !progress.labelsSaved) steps.push('labels');
  return steps;
}

export function issueCreationError(created: boolean, error: string, language: Language): string {
  if (!created) {
    return t('issueUnconfirmed', { error }, language);
  }
  return t('issuePartlySaved', { error }, language);
}

export function reviewCreationError(created: boolean, error: string, language: Language): string {
  if (!created) return error;
  return t('reviewAssignmentUnconfirmed', { error }, language);
}
