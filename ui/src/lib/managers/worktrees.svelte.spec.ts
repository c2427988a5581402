import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { RepoStatus } from '../api/types';
import { useStore } from '../logic/storage';
import { BusyState } from './busy.svelte';
import { RepositoryState } from './repository.svelte';
import { RepositoryLists } from './repositoryLists.svelte';
import { WorktreeActions } from './worktrees.svelte';
import { gitWorktree } from '../testing/shell';

const status: RepoStatus = {
  repo_path: '/work/repo',
  current_branch: 'main',
  upstream: null,
  ahead: 0,
  behind: 0,
  files: [],
  clean: true,
  rebase_in_progress: false,
  cherry_pick_in_progress: false,
  merge_in_progress: false,
};

const worktree = gitWorktree;

type Handler = (args: Record<string, unknown>) => Promise<unknown>;

function setup(handlers: Record<string, Handler>, tabs: string[] = []) {
  const sent: [string, Record<string, unknown> | undefined][] = [];
  const busy = new BusyState();
  const call = callerFor((command, args) => {
    sent.push([command, args]);
    const handler = handlers[command];
    return handler ? handler(args ?? {}) : Promise.resolve([]);
  });
  const repository = new RepositoryState({
    call,
    busy,
    lists: new RepositoryLists(),
    frame: () => Promise.resolve(),
    drawn: () => Promise.resolve(),
    chooseFolder: () => Promise.resolve(null),
    language: () => 'en',
  });
  repository.apply(status);
  repository.view = 'repository';
  const linked = worktree('/work/linked', { clean: false, changed_files: 3 });
  repository.worktrees = [worktree('/work/repo', { is_main: true, branch: 'main' }), linked];
  const actions = new WorktreeActions({
    call,
    busy,
    repository,
    openTabs: () => tabs,
    openTab: () => Promise.resolve(),
  });
  return { actions, repository, busy, sent, linked };
}

beforeEach(() => {
  const data = new Map<string, string>();
  useStore({
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  });
});
afterEach(() => useStore(undefined));

describe('worktree commands', () => {
  it('refuses to remove or move a worktree open in a tab, whatever its spelling', async () => {
    const { actions, repository, sent, linked } = setup({}, ['\\WORK\\Linked ']);
    expect(await actions.remove(linked, true)).toBe(false);
    expect(repository.worktreeError).toBe(
      "Close this worktree's repository tab before removing it.",
    );
    expect(await actions.move(linked, '/elsewhere/linked')).toBe(false);
    expect(repository.worktreeError).toBe("Close this worktree's repository tab before moving it.");
    expect(sent.map(([name]) => name)).not.toContain('remove_worktree');
    expect(sent.map(([name]) => name)).not.toContain('move_worktree');
  });

  it('removes a dirty worktree with force and takes the returned list', async () => {
    const remaining = [worktree('/work/repo', { is_main: true })];
    const { actions, repository, busy, sent, linked } = setup({
      remove_worktree: () => Promise.resolve(remaining),
    });
    expect(await actions.remove(linked, true)).toBe(true);
    expect(sent).toContainEqual([
      'remove_worktree',
      { path: '/work/repo', worktreePath: '/work/linked', force: true },
    ]);
    expect(repository.worktrees).toEqual(remaining);
    expect(busy.operation).toBe('');
  });

  it('shows a failure in the dialog, not as a toast, and keeps the list', async () => {
    const { actions, repository, busy, linked } = setup({
      lock_worktree: () => Promise.reject(new Error('Git command failed: locked')),
    });
    const before = repository.worktrees;
    expect(await actions.lock(linked, '  usb drive  ')).toBe(false);
    expect(repository.worktreeError).toBe('Git command failed: locked');
    expect(busy.errorMessage).toBe('');
    expect(repository.worktrees).toBe(before);
  });

  it('sends a blank lock reason as null', async () => {
    const { actions, sent, linked } = setup({});
    await actions.lock(linked, '   ');
    expect(sent).toContainEqual([
      'lock_worktree',
      { path: '/work/repo', worktreePath: '/work/linked', reason: null },
    ]);
  });
});
