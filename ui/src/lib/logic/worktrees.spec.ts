import { describe, expect, it } from 'vitest';
import type { GitBranch, GitWorktree } from '../api/types';
import {
  addRequest,
  branchChoices,
  canCreate,
  type CreateForm,
  folderName,
  isOpenIn,
  moveDestination,
  worktreeLabel,
} from './worktrees';
import { gitWorktree } from '../testing/shell';

const worktree = (fields: Partial<GitWorktree>): GitWorktree =>
  gitWorktree('/w/main', { head: null, short_head: null, branch: null, ...fields });
const branch = (name: string, remote = false): GitBranch => ({
  name,
  remote,
  current: false,
  upstream: null,
});
const texts = { detachedAt: (head: string) => `Detached at ${head}`, bare: 'Bare worktree' };

describe('worktree texts', () => {
  it.each([
    [{ branch: 'feature/x' }, 'feature/x'],
    [{ detached: true, short_head: 'abc1234' }, 'Detached at abc1234'],
    [{ detached: true }, 'Detached at HEAD'],
    [{ bare: true }, 'Bare worktree'],
  ])('labels %o as %s', (fields, expected) => {
    expect(worktreeLabel(worktree(fields), texts)).toBe(expected);
  });

  it.each([
    ['/w/feature-x/', 'feature-x'],
    ['C:\\w\\feature-x\\', 'feature-x'],
    ['plain', 'plain'],
  ])('names the folder of %s', (path, expected) => {
    expect(folderName(path)).toBe(expected);
  });

  it.each([
    ['/elsewhere/', '/w/feature-x', '/elsewhere/feature-x'],
    ['/elsewhere', '/w/feature-x/', '/elsewhere/feature-x'],
    ['D:\\moved\\', 'C:\\w\\feature-x', 'D:\\moved\\feature-x'],
  ])('moves into %s keeping the folder name of %s', (chosen, path, expected) => {
    expect(moveDestination(chosen, path)).toBe(expected);
  });

  it('finds a worktree open in a tab as the dashboard compares paths', () => {
    expect(isOpenIn(['C:\\Work\\Repo '], 'c:/work/repo')).toBe(true);
    expect(isOpenIn(['/work/repo'], '/work/repo-2')).toBe(false);
  });
});

describe('the create form', () => {
  const worktrees = [worktree({ branch: 'main', is_main: true }), worktree({ branch: 'busy' })];
  const choices = branchChoices(
    [branch('main'), branch('busy'), branch('free'), branch('origin/x', true)],
    worktrees,
  );
  const form = (fields: Partial<CreateForm>): CreateForm => ({
    mode: 'new',
    branch: '',
    newBranch: '',
    startPoint: 'HEAD',
    folder: '/w/next',
    lock: false,
    ...fields,
  });

  it('offers local branches and refuses one checked out elsewhere', () => {
    expect(choices).toEqual([
      { value: 'main', label: 'main (already checked out)', disabled: true },
      { value: 'busy', label: 'busy (already checked out)', disabled: true },
      { value: 'free', label: 'free', disabled: false },
    ]);
    expect(canCreate(form({ mode: 'existing', branch: 'busy' }), choices)).toBe(false);
    expect(canCreate(form({ mode: 'existing', branch: 'free' }), choices)).toBe(true);
    expect(canCreate(form({ mode: 'existing', branch: '' }), choices)).toBe(false);
  });

  it.each([
    ['blank folder', form({ folder: '  ', newBranch: 'x' }), false],
    ['blank new name', form({ newBranch: ' ' }), false],
    ['new branch', form({ newBranch: 'x' }), true],
    ['detached', form({ mode: 'detached' }), true],
  ])('%s can be created: %s', (_name, input, expected) => {
    expect(canCreate(input, choices)).toBe(expected);
  });

  it('sends what each mode needs, with HEAD for a blank start point', () => {
    expect(addRequest(form({ mode: 'existing', branch: 'free', lock: true }))).toEqual({
      worktreePath: '/w/next',
      options: { branch: 'free', lock: true },
    });
    expect(addRequest(form({ newBranch: ' feat ', startPoint: ' ' }))).toEqual({
      worktreePath: '/w/next',
      options: { newBranch: 'feat', startPoint: 'HEAD', lock: false },
    });
    expect(addRequest(form({ mode: 'detached', startPoint: 'v1.0 ' }))).toEqual({
      worktreePath: '/w/next',
      options: { detached: true, startPoint: 'v1.0', lock: false },
    });
    expect(addRequest(form({ folder: ' ' }))).toBeNull();
  });
});
