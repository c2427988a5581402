// The bookkeeping that keeps a created issue or review request from being
// created twice: each attempt does only the steps still missing, and once
// the object exists the failure texts say that only the details are left.
import { pick } from '../texts/language';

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

export function issueCreationError(created: boolean, error: string, language: string): string {
  if (!created) {
    return pick(
      language,
      `Issue creation could not be confirmed. ${error}`,
      `Issue konnte nicht bestätigt werden. ${error}`,
    );
  }
  return pick(
    language,
    `Issue created, but assignment or labels could not be fully saved. Retry saves only the remaining details. ${error}`,
    `Issue wurde erstellt, aber Zuweisung oder Labels konnten nicht vollständig gespeichert werden. Erneut versuchen speichert nur die ausstehenden Angaben. ${error}`,
  );
}

export function reviewCreationError(created: boolean, error: string, language: string): string {
  if (!created) return error;
  return (
    pick(
      language,
      'PR created, but assignment could not be confirmed. Retry the assignment or continue with Done. ',
      'PR wurde erstellt, aber die Zuweisung konnte nicht bestätigt werden. Du kannst nur die Zuweisung erneut versuchen oder mit Fertig fortfahren. ',
    ) + error
  );
}
