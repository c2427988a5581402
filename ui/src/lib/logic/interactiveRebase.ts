// The interactive rebase plan apart from its dialog: the initial base, the
// rows and their moves, the validation, and the steps sent to the backend.
import type { CommitSummary, GitBranch, RebaseAction, RebasePlanItem } from '../api/types';

export const REBASE_ACTIONS: readonly RebaseAction[] = [
  'pick',
  'reword',
  'squash',
  'fixup',
  'drop',
];
export const REWORD_LIMIT = 240;

// The upstream first, then the usual main branches; else any other branch.
export function initialBase(
  upstream: string | null | undefined,
  currentBranch: string,
  branches: readonly GitBranch[],
): string {
  const names = new Set(branches.map((branch) => branch.name));
  const candidates = [upstream ?? '', 'origin/main', 'main', 'origin/master', 'master'];
  const found = candidates.find((name) => name !== '' && name !== currentBranch && names.has(name));
  if (found) return found;
  return branches.find((branch) => !branch.current)?.name ?? '';
}

export interface PlanRow extends CommitSummary {
  action: RebaseAction;
  message: string;
}

export const planRows = (commits: readonly CommitSummary[]): PlanRow[] =>
  commits.map((commit) => ({ ...commit, action: 'pick', message: commit.summary }));

// Swaps a row with its neighbour; a move past either end changes nothing.
export function moveRow(rows: readonly PlanRow[], index: number, by: -1 | 1): PlanRow[] {
  const target = index + by;
  if (index < 0 || index >= rows.length || target < 0 || target >= rows.length) return [...rows];
  const next = [...rows];
  [next[index], next[target]] = [next[target], next[index]];
  return next;
}

export interface PlanCheck {
  kept: number;
  invalidSquash: boolean;
  invalidReword: boolean;
}

export function checkPlan(rows: readonly PlanRow[]): PlanCheck {
  let kept = 0;
  let invalidSquash = false;
  for (const row of rows) {
    if ((row.action === 'squash' || row.action === 'fixup') && kept === 0) invalidSquash = true;
    if (row.action !== 'drop') kept++;
  }
  const invalidReword = rows.some((row) => row.action === 'reword' && row.message.trim() === '');
  return { kept, invalidSquash, invalidReword };
}

export function canStart(rows: readonly PlanRow[], base: string, blocked: boolean): boolean {
  const check = checkPlan(rows);
  return (
    !blocked &&
    base !== '' &&
    rows.length > 0 &&
    check.kept > 0 &&
    !check.invalidSquash &&
    !check.invalidReword
  );
}

export const planSteps = (rows: readonly PlanRow[]): RebasePlanItem[] =>
  rows.map((row) => ({
    hash: row.hash,
    action: row.action,
    message: row.action === 'reword' ? row.message.trim() : null,
  }));
