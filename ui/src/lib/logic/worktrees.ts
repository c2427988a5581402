// Worktree texts and requests apart from the dialog: labels, the move
// destination, which branches can be checked out, and the create request.
import type { GitBranch, GitWorktree, WorktreeOptions } from '../api/types';
import type { SelectOption } from './selectMenu';

// Paths are compared as the dashboard compares them.
export const comparablePath = (path: string) => path.replace(/\\/g, '/').trim().toLowerCase();

export const isOpenIn = (openPaths: readonly string[], path: string) =>
  openPaths.some((open) => comparablePath(open) === comparablePath(path));

export function folderName(path: string): string {
  const trimmed = path.replace(/[/\\]+$/, '');
  return trimmed.split(/[/\\]/).pop() ?? trimmed;
}

export interface WorktreeLabelTexts {
  detachedAt: (head: string) => string;
  bare: string;
}

export function worktreeLabel(worktree: GitWorktree, texts: WorktreeLabelTexts): string {
  if (worktree.branch) return worktree.branch;
  if (worktree.detached) return texts.detachedAt(worktree.short_head || 'HEAD');
  return texts.bare;
}

// The worktree keeps its folder name inside the chosen parent folder.
export function moveDestination(chosen: string, worktreePath: string): string {
  const parent = chosen.replace(/[/\\]+$/, '');
  const separator = chosen.includes('\\') ? '\\' : '/';
  return `${parent}${separator}${folderName(worktreePath)}`;
}

export function linkedCount(worktrees: readonly GitWorktree[]): number {
  return Math.max(0, worktrees.length - 1);
}

// Local branches; one already checked out in some worktree cannot be chosen.
export function branchChoices(
  branches: readonly GitBranch[],
  worktrees: readonly GitWorktree[],
): SelectOption[] {
  const taken = new Set(worktrees.map((worktree) => worktree.branch).filter(Boolean));
  return branches
    .filter((branch) => !branch.remote)
    .map((branch) => ({
      value: branch.name,
      label: taken.has(branch.name) ? `${branch.name} (already checked out)` : branch.name,
      disabled: taken.has(branch.name),
    }));
}

export type WorktreeMode = 'existing' | 'new' | 'detached';

export interface CreateForm {
  mode: WorktreeMode;
  branch: string;
  newBranch: string;
  startPoint: string;
  folder: string;
  lock: boolean;
}

export interface AddRequest {
  worktreePath: string;
  options: WorktreeOptions;
}

export function canCreate(form: CreateForm, choices: readonly SelectOption[]): boolean {
  if (form.folder.trim() === '') return false;
  if (form.mode === 'existing') {
    const choice = choices.find((option) => option.value === form.branch);
    return choice !== undefined && !choice.disabled;
  }
  if (form.mode === 'new') return form.newBranch.trim() !== '';
  return true;
}

export function addRequest(form: CreateForm): AddRequest | null {
  const worktreePath = form.folder.trim();
  if (worktreePath === '') return null;
  const startPoint = form.startPoint.trim() || 'HEAD';
  const options: WorktreeOptions =
    form.mode === 'existing'
      ? { branch: form.branch, lock: form.lock }
      : form.mode === 'new'
        ? { newBranch: form.newBranch.trim(), startPoint, lock: form.lock }
        : { detached: true, startPoint, lock: form.lock };
  return { worktreePath, options };
}
