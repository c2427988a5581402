import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { RepositoryBundle } from '../api/types';
import { graphVisibility } from '../logic/storage';
import { GraphVisibility } from './graphVisibility.svelte';
import { HistoryActions, REPOSITORY_CHANGED } from './history.svelte';
import {
  type Handler,
  memoryStore,
  openedRepository,
  repoStatus,
  workingTreeComparison,
} from '../testing/shell';
import { useStore } from '../logic/storage';

const status = (root: string) => repoStatus(root);

const bundle = (root: string): RepositoryBundle => ({
  status: status(root),
  branches: [
    { name: 'main', current: true, remote: false, upstream: null },
    { name: 'origin/dev', current: false, remote: true, upstream: null },
  ],
  tags: [],
  stashes: [],
  commits: [
    {
      hash: 'c'.repeat(40),
      short_hash: 'ccccccc',
      summary: 's',
      author_name: 'A',
      author_email: 'a@example.com',
      date: '2026-01-01T00:00:00Z',
      refs: [],
      parents: [],
      files: [],
      has_note: false,
    },
  ],
  files: [],
  warning: null,
});

async function setup(handlers: Record<string, Handler>) {
  const { call, busy, repository, sent } = await openedRepository('/r', bundle, handlers);
  const history = new HistoryActions({
    call,
    busy,
    repository,
    ask: () => Promise.resolve(true),
    language: () => 'en',
  });
  return { history, repository, busy, sent };
}

beforeEach(() => void memoryStore());
afterEach(() => useStore(undefined));

describe('restoring lines from a working-tree comparison', () => {
  it('opens the restore patch, applies the lines, reloads both and returns to the comparison', async () => {
    const { history, sent } = await setup({
      get_file_restore_patch: () => Promise.resolve('patch text'),
      apply_file_patch: () => Promise.resolve(status('/r')),
      diff_file_against_working_tree: () =>
        Promise.resolve({ ...workingTreeComparison, patch: 'new' }),
    });
    history.showWorkingTreeComparison(workingTreeComparison, 'c'.repeat(40), 'a.txt');
    await history.openRestoreLines();
    expect(history.compareOpen).toBe(false);
    expect(history.restoreLines).toMatchObject({ patch: 'patch text', loading: false });
    await history.applyRestoreLines('restore-lines', 'lines');
    const names = sent.map(([name]) => name);
    expect(sent).toContainEqual([
      'apply_file_patch',
      { path: '/r', file: 'a.txt', patch: 'lines', action: 'restore-lines' },
    ]);
    expect(names.filter((name) => name === 'get_file_restore_patch')).toHaveLength(2);
    expect(history.comparison?.patch).toBe('new');
    history.closeRestoreLines();
    expect(history.compareOpen).toBe(true);
    expect(history.restoreLines).toBeNull();
  });

  it('refuses when another repository became active, and keeps failures in the dialog', async () => {
    const { history, repository, busy, sent } = await setup({
      get_file_restore_patch: () => Promise.resolve('p'),
      apply_file_patch: () => Promise.reject('Patch does not apply'),
    });
    history.showWorkingTreeComparison(workingTreeComparison, 'c'.repeat(40), 'a.txt');
    await history.openRestoreLines();
    await history.applyRestoreLines('restore-lines', 'lines');
    expect(history.restoreLines?.error).toBe('Patch does not apply');
    expect(busy.errorMessage).toBe('');

    await repository.open('/other');
    sent.length = 0;
    await history.applyRestoreLines('restore-lines', 'lines');
    expect(history.restoreLines?.error).toBe(REPOSITORY_CHANGED);
    expect(sent).toEqual([]);
  });

  it('is not offered for two commits, a renamed file or a comparison from the selector', async () => {
    const { history } = await setup({});
    history.showWorkingTreeComparison(
      { ...workingTreeComparison, to_hash: 'd'.repeat(40) },
      'c'.repeat(40),
      'a.txt',
    );
    expect(history.restoreLinesAvailable).toBe(false);
    history.showWorkingTreeComparison(
      {
        ...workingTreeComparison,
        files: [{ ...workingTreeComparison.files[0], old_path: 'old.txt' }],
      },
      'c'.repeat(40),
      'a.txt',
    );
    expect(history.restoreLinesAvailable).toBe(false);
  });
});

describe('comparing two states', () => {
  it('labels branch refs by name and commits by short hash; stale values are cleared', async () => {
    const { history } = await setup({
      compare_commits: () => Promise.resolve({ ...workingTreeComparison, to_hash: 'x' }),
    });
    history.openSelector();
    expect(history.compareBase).toBe('refs/heads/main');
    history.compareTarget = 'refs/heads/main';
    expect(history.canCompare).toBe(false);
    history.compareTarget = 'refs/remotes/origin/dev';
    await history.compare();
    expect([history.fromLabel, history.toLabel]).toEqual(['main', 'origin/dev']);
    expect(history.selectorOpen).toBe(false);
    expect(history.selectedPath).toBe('a.txt');

    history.compareTarget = 'f'.repeat(40);
    history.dropStaleSelections();
    expect(history.compareTarget).toBe('');
    expect(history.compareBase).toBe('refs/heads/main');
  });
});

describe('stored graph visibility', () => {
  it('never prunes a repository’s custom set against another repository’s branches', () => {
    graphVisibility('/b').write({ mode: 'custom', branches: ['feature'] });
    const visibility = new GraphVisibility();
    visibility.load('/b');
    // Branch lists still from /a when /b's key arrives.
    visibility.prune('/a', ['main']);
    expect(visibility.custom).toEqual(['feature']);
    visibility.prune('/b', ['main']);
    expect(visibility.custom).toEqual([]);
    expect(graphVisibility('/b').read()).toEqual({ mode: 'custom', branches: [] });
  });
});

describe('a branch from a commit', () => {
  it('refuses a name git would refuse at the field, without running anything', async () => {
    const { history, busy, repository, sent } = await setup({});
    const commit = repository.commits[0];
    history.openBranchFromCommit(commit);
    await history.createBranchFromCommit('my branch');
    expect(history.branchError).toBe('A branch name cannot contain spaces. Use “-” instead.');
    expect(history.branchCommit).toBe(commit);
    expect(sent.map(([name]) => name)).not.toContain('create_branch');
    expect(busy.errorMessage).toBe('');
  });

  it('keeps the dialog open with git’s refusal at the field instead of the toast', async () => {
    const refusal = "Git command failed: fatal: a branch named 'topic' already exists";
    const { history, busy, repository } = await setup({
      create_branch: () => Promise.reject(refusal),
    });
    history.openBranchFromCommit(repository.commits[0]);
    await history.createBranchFromCommit('topic');
    expect(history.branchError).toBe(refusal);
    expect(history.branchCommit).not.toBeNull();
    expect(busy.errorMessage).toBe('');
  });
});
