import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { CommitInfo, RepoStatus, RepositoryBundle, RepositoryFileEntry } from '../api/types';
import { useStore } from '../logic/storage';
import { BusyState } from './busy.svelte';
import { RepositoryState } from './repository.svelte';
import { RepositoryLists } from './repositoryLists.svelte';
import { gitWorktree } from '../testing/shell';

const status = (root: string): RepoStatus => ({
  repo_path: root,
  current_branch: 'main',
  upstream: null,
  ahead: 0,
  behind: 0,
  files: [{ path: 'a.txt', old_path: null, staged: null, unstaged: 'modified' }],
  clean: false,
  rebase_in_progress: false,
  cherry_pick_in_progress: false,
  merge_in_progress: false,
});

const commit = (index: number): CommitInfo => ({
  hash: `h${index}`,
  short_hash: `h${index}`,
  summary: `commit ${index}`,
  author_name: 'A',
  author_email: 'a@example.com',
  date: '2026-01-01T00:00:00Z',
  refs: [],
  parents: [],
  files: [],
  has_note: false,
});

const bundle = (root: string, commits: number): RepositoryBundle => ({
  status: status(root),
  branches: [{ name: 'main', current: true, remote: false, upstream: null }],
  tags: [],
  stashes: [],
  commits: Array.from({ length: commits }, (_, index) => commit(index)),
  files: [{ path: 'a.txt', tracked: true, status: 'modified' }],
  warning: null,
});

type Handler = (args: Record<string, unknown>) => Promise<unknown>;

function setup(handlers: Record<string, Handler>, drawn = () => Promise.resolve()) {
  const sent: [string, Record<string, unknown> | undefined][] = [];
  const busy = new BusyState();
  const lists = new RepositoryLists();
  const repository = new RepositoryState({
    call: callerFor((command, args) => {
      sent.push([command, args]);
      const handler = handlers[command];
      // Every opening asks for the file list after the rest.
      if (!handler && command === 'list_repository_files')
        return Promise.resolve(bundle('/', 0).files);
      // and for the status first: by default the one its bundle holds.
      if (!handler && command === 'get_status' && handlers.open_repository_bundle)
        return handlers
          .open_repository_bundle(args ?? {})
          .then((answer) => (answer as RepositoryBundle).status);
      return handler ? handler(args ?? {}) : Promise.resolve(null);
    }),
    busy,
    lists,
    frame: () => Promise.resolve(),
    drawn,
    chooseFolder: () => Promise.resolve(null),
    language: () => 'en',
  });
  return { repository, busy, sent, lists };
}

beforeEach(() => {
  const data = new Map<string, string>();
  useStore({
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  });
});
afterEach(() => useStore(undefined));

describe('opening a repository', () => {
  it('opens a sub-folder as its root with the first page and registers the root', async () => {
    const { repository, sent } = setup({
      open_repository_bundle: () => Promise.resolve(bundle('/work/repo', 51)),
    });
    await repository.open('  /work/repo/src  ');
    expect(
      sent
        .filter(([command]) => command !== 'set_sync_badge' && command !== 'list_submodules')
        .slice(0, 2),
    ).toEqual([
      ['get_status', { path: '/work/repo/src' }],
      ['open_repository_bundle', { path: '/work/repo/src', commitLimit: 51, withFiles: false }],
    ]);
    expect(sent).toContainEqual(['list_repository_files', { path: '/work/repo' }]);
    expect(repository.activePath).toBe('/work/repo');
    expect(repository.view).toBe('repository');
    expect(repository.commits).toHaveLength(50);
    expect(repository.hasMore).toBe(true);
    expect(repository.changedFiles).toHaveLength(1);
    expect(sent).toContainEqual(['set_sync_badge', { ahead: 0, behind: 0, changes: 1 }]);
  });

  it('asks for a path before sending anything', async () => {
    const { repository, busy, sent } = setup({});
    await repository.open('   ');
    expect(busy.errorMessage).toBe('Enter a repository path.');
    expect(sent).toEqual([]);
  });

  it('shows the backend message and keeps the repository shown', async () => {
    let fail = false;
    const { repository, busy } = setup({
      open_repository_bundle: () =>
        fail
          ? Promise.reject('Not a Git repository or unreachable: fatal: not a git repository')
          : Promise.resolve(bundle('/r', 3)),
    });
    await repository.open('/r');
    fail = true;
    await repository.open('/tmp');
    expect(busy.errorMessage).toMatch(/^Not a Git repository or unreachable/);
    expect(repository.activePath).toBe('/r');
    expect(repository.commits).toHaveLength(3);
  });

  it('forgets the last known state of a repository that can no longer be read', async () => {
    let gone = false;
    const { repository, lists } = setup({
      get_status: () =>
        gone
          ? Promise.reject('Not a Git repository or unreachable: fatal: cannot change to /r')
          : Promise.resolve(status('/r')),
      open_repository_bundle: () => Promise.resolve(bundle('/r', 3)),
    });
    await repository.open('/r');
    expect(Object.keys(lists.statusCache)).toEqual(['/r']);
    gone = true;
    await repository.open('/r');
    expect(lists.statusCache).toEqual({});
    expect(lists.recent).toContain('/r');
  });

  it('drops a status or bundle that a newer change of the active repository overtook', async () => {
    const answers = later<RepoStatus>();
    const bundles = later<RepositoryBundle>();
    const { repository } = setup({
      get_status: () => answers.next(),
      open_repository_bundle: () => bundles.next(),
    });
    let opening = repository.open('/slow');
    await settle();
    repository.invalidateOpenings();
    answers.resolve(0, status('/slow'));
    await opening;
    expect([repository.activePath, repository.view]).toEqual(['', 'management']);

    opening = repository.open('/a');
    await settle();
    answers.resolve(1, status('/a'));
    await settle();
    expect(repository.historyLoading).toBe(true);
    repository.invalidateOpenings();
    repository.reset(true);
    bundles.resolve(0, bundle('/a', 2));
    await opening;
    expect(repository.activePath).toBe('');
    expect(repository.commits).toEqual([]);
    expect(repository.historyLoading).toBe(false);

    opening = repository.open('/b');
    await settle();
    answers.resolve(2, status('/b'));
    await settle();
    bundles.resolve(1, bundle('/b', 3));
    await opening;
    expect(repository.activePath).toBe('/b');
    expect(repository.commits).toHaveLength(3);
  });

  it('loads more pages and drops a page for a repository no longer active', async () => {
    const pages: ((value: CommitInfo[]) => void)[] = [];
    const { repository, sent } = setup({
      open_repository_bundle: (args) => Promise.resolve(bundle(String(args.path), 51)),
      list_commits: () => new Promise((resolve) => pages.push(resolve)),
    });
    await repository.open('/a');
    const more = repository.loadMore();
    expect(sent.at(-1)).toEqual(['list_commits', { path: '/a', limit: 51, skip: 50 }]);
    pages[0](Array.from({ length: 20 }, (_, index) => commit(50 + index)));
    await more;
    expect(repository.commits).toHaveLength(70);
    expect(repository.hasMore).toBe(false);

    repository.hasMore = true;
    const stale = repository.loadMore();
    await repository.open('/b');
    pages[1]([commit(999)]);
    await stale;
    expect(repository.activePath).toBe('/b');
    expect(repository.commits.some((entry) => entry.hash === 'h999')).toBe(false);
  });

  it('reloads with all loaded commits and keeps them all', async () => {
    const { repository, sent } = setup({
      open_repository_bundle: (args) =>
        Promise.resolve(bundle('/a', Math.min(75, Number(args.commitLimit)))),
      list_commits: () =>
        Promise.resolve(Array.from({ length: 25 }, (_, index) => commit(50 + index))),
    });
    await repository.open('/a');
    await repository.loadMore();
    await repository.manualRefresh();
    expect(sent).toContainEqual(['open_repository_bundle', { path: '/a', commitLimit: 76 }]);
    expect(repository.commits).toHaveLength(75);
    expect(repository.hasMore).toBe(false);
  });
});

// Answers given by the test, one per call, in the order asked.
function later<T>() {
  const waiting: { resolve: (value: T) => void; reject: (reason: unknown) => void }[] = [];
  return {
    next: () => new Promise<T>((resolve, reject) => waiting.push({ resolve, reject })),
    resolve: (index: number, value: T) => waiting[index].resolve(value),
    reject: (index: number, reason: unknown) => waiting[index].reject(reason),
    get asked() {
      return waiting.length;
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the status first', () => {
  it('shows the changed files, asks for the history once they are drawn, then shows it', async () => {
    const answers = later<RepoStatus>();
    const bundles = later<RepositoryBundle>();
    const draws = later<void>();
    const { repository, sent } = setup(
      {
        get_status: () => answers.next(),
        open_repository_bundle: () => bundles.next(),
      },
      () => draws.next(),
    );
    const opening = repository.open('/r');
    await settle();
    expect(sent.map(([command]) => command)).toEqual(['get_status']);
    answers.resolve(0, status('/r'));
    await settle();
    expect(repository.view).toBe('repository');
    expect(repository.changedFiles.map((file) => file.path)).toEqual(['a.txt']);
    expect([repository.commits.length, repository.historyLoading]).toEqual([0, true]);
    // The bundle's git runs wait until the page has drawn the changed files.
    expect([draws.asked, bundles.asked]).toEqual([1, 0]);
    draws.resolve(0);
    await settle();
    expect(bundles.asked).toBe(1);
    const shown = repository.status;
    bundles.resolve(0, bundle('/r', 4));
    await opening;
    expect([repository.commits.length, repository.historyLoading]).toEqual([4, false]);
    // The submodules (the whole index of a large repository) are read once,
    // after the history: never while the page draws the changed files.
    const asked = sent.map(([command]) => command);
    expect(asked.filter((command) => command === 'list_submodules')).toHaveLength(1);
    expect(asked.indexOf('list_submodules')).toBeGreaterThan(
      asked.indexOf('open_repository_bundle'),
    );
    expect(repository.branches).toHaveLength(1);
    // The bundle said the same: the shown status stays, so nothing is drawn again.
    expect(repository.status).toBe(shown);
  });

  it('asks for no history when a newer change overtook the opening while it drew', async () => {
    const draws = later<void>();
    const { repository, sent } = setup({ get_status: () => Promise.resolve(status('/r')) }, () =>
      draws.next(),
    );
    const opening = repository.open('/r');
    await settle();
    repository.invalidateOpenings();
    draws.resolve(0);
    await opening;
    expect(sent.map(([command]) => command)).not.toContain('open_repository_bundle');
  });

  const newer = {
    ...status('/r'),
    files: [{ path: 'b.txt', old_path: null, staged: 'added' as const, unstaged: null }],
  };
  it.each([
    {
      case: 'the bundle saw a newer working tree',
      meanwhile: null,
      shows: 'b.txt',
      bundled: newer,
    },
    {
      case: 'a status applied meanwhile stays over the bundle’s',
      meanwhile: newer,
      shows: 'b.txt',
      bundled: status('/r'),
    },
    { case: 'the bundle’s same status', meanwhile: null, shows: 'a.txt', bundled: status('/r') },
  ])('$case', async ({ meanwhile, shows, bundled }) => {
    const bundles = later<RepositoryBundle>();
    const { repository } = setup({
      get_status: () => Promise.resolve(status('/r')),
      open_repository_bundle: () => bundles.next(),
    });
    const opening = repository.open('/r');
    await settle();
    if (meanwhile) repository.apply(meanwhile);
    bundles.resolve(0, { ...bundle('/r', 2), status: bundled });
    await opening;
    expect(repository.changedFiles.map((file) => file.path)).toEqual([shows]);
    expect(repository.commits).toHaveLength(2);
  });

  it('keeps the shown status when the bundle fails, with its message and no history', async () => {
    const bundles = later<RepositoryBundle>();
    const { repository, busy, sent } = setup({
      get_status: () => Promise.resolve(status('/r')),
      open_repository_bundle: () => bundles.next(),
    });
    const opening = repository.open('/r');
    await settle();
    bundles.reject(0, 'fatal: bad object HEAD');
    await opening;
    expect(busy.errorMessage).toBe('fatal: bad object HEAD');
    expect([repository.activePath, repository.changedFiles.length]).toEqual(['/r', 1]);
    expect([repository.commits.length, repository.historyLoading]).toEqual([0, false]);
    expect(sent.map(([command]) => command)).not.toContain('list_repository_files');
  });
});

describe('a reload', () => {
  // The backend answers at most 500 commits in a bundle and 5,000 in a list.
  it('keeps a history longer than one answer, asked for in parts', async () => {
    const total = 12000;
    const history = Array.from({ length: total }, (_, index) => commit(index));
    const { repository, sent } = setup({
      open_repository_bundle: (args) => {
        const answer = bundle('/a', Math.min(500, Number(args.commitLimit)));
        return Promise.resolve({ ...answer, commits: history.slice(0, answer.commits.length) });
      },
      list_commits: ({ limit, skip }) =>
        Promise.resolve(history.slice(Number(skip), Number(skip) + Math.min(5000, Number(limit)))),
    });
    await repository.open('/a');
    (globalThis as { __QUARN_PAGE_SIZE__?: number }).__QUARN_PAGE_SIZE__ = 9999;
    try {
      await repository.loadMore();
    } finally {
      delete (globalThis as { __QUARN_PAGE_SIZE__?: number }).__QUARN_PAGE_SIZE__;
    }
    expect(repository.commits).toHaveLength(10049);
    expect(repository.hasMore).toBe(true);
    for (const reload of [() => repository.reload('/a'), () => repository.reloadFirstPage('/a')]) {
      sent.length = 0;
      await reload();
      expect(repository.commits).toHaveLength(10049);
      expect(repository.commits.at(-1)?.hash).toBe('h10048');
      expect(repository.hasMore).toBe(true);
      expect(
        sent.filter(([command]) => command === 'list_commits').map(([, args]) => args),
      ).toEqual([
        { path: '/a', limit: 5000, skip: 0 },
        { path: '/a', limit: 5000, skip: 5000 },
        { path: '/a', limit: 50, skip: 10000 },
      ]);
    }
  });

  it('keeps the commits and files shown when nothing in them changed', async () => {
    let files: RepositoryFileEntry[] = [{ path: 'a.txt', tracked: true, status: 'modified' }];
    const { repository } = setup({
      // Every answer is new text, so new objects.
      open_repository_bundle: () =>
        Promise.resolve({ ...bundle('/a', 3), files: files.map((file) => ({ ...file })) }),
    });
    await repository.open('/a');
    const [commits, shownFiles] = [repository.commits, repository.files];
    await repository.reload('/a');
    expect(repository.commits).toBe(commits);
    expect(repository.files).toBe(shownFiles);
    files = [...files, { path: 'b.txt', tracked: false, status: 'untracked' }];
    await repository.reload('/a');
    expect(repository.files).not.toBe(shownFiles);
    expect(repository.files.map((file) => file.path)).toEqual(['a.txt', 'b.txt']);
    expect(repository.commits).toBe(commits);
  });
});

describe('a background reload in steps', () => {
  // Each pause waits until the test lets the next step run.
  function stepper() {
    const waiting: (() => void)[] = [];
    return {
      pause: () => new Promise<void>((resolve) => waiting.push(resolve)),
      next: async () => {
        waiting.shift()?.();
        await Promise.resolve();
      },
    };
  }
  const changed = (): RepositoryBundle => ({
    ...bundle('/a', 4),
    status: { ...status('/a'), ahead: 2 },
    files: [{ path: 'b.txt', tracked: false, status: 'untracked' }],
  });

  it('applies the status first, then the files, then the history, each in a task of its own', async () => {
    const { repository } = setup({
      open_repository_bundle: () => Promise.resolve(bundle('/a', 3)),
    });
    await repository.open('/a');
    const steps = stepper();
    const done = repository.applyBundleInSteps('/a', changed(), 51, () => true, steps.pause);
    expect(repository.status?.ahead).toBe(2);
    expect(repository.files.map((file) => file.path)).toEqual(['a.txt']);
    await steps.next();
    expect(repository.files.map((file) => file.path)).toEqual(['b.txt']);
    expect(repository.commits).toHaveLength(3);
    await steps.next();
    await done;
    expect(repository.commits).toHaveLength(4);
  });

  it('keeps the shown status when the reload says the same, and takes the files with it', async () => {
    const { repository } = setup({
      open_repository_bundle: () => Promise.resolve(bundle('/a', 3)),
    });
    await repository.open('/a');
    const shown = repository.status;
    await repository.applyBundleInSteps(
      '/a',
      { ...changed(), status: { ...status('/a') } },
      51,
      () => true,
      () => Promise.resolve(),
    );
    expect(repository.status).toBe(shown);
    expect(repository.files.map((file) => file.path)).toEqual(['b.txt']);
    expect(repository.filesCurrent).toBe(true);
  });

  it('keeps branches, tags and stashes that come back unchanged, and takes changed ones', async () => {
    const { repository } = setup({
      open_repository_bundle: () => Promise.resolve(bundle('/a', 3)),
      list_branches: () => Promise.resolve(bundle('/a', 0).branches),
      list_stashes: () => Promise.resolve([]),
    });
    await repository.open('/a');
    const shown = { branches: repository.branches, tags: repository.tags };
    const stash = {
      selector: 'stash@{0}',
      index: 0,
      hash: 's',
      branch: 'main',
      message: 'WIP',
      date: '',
      time: 0,
    };
    await repository.applyBundleInSteps(
      '/a',
      { ...changed(), stashes: [stash] },
      51,
      () => true,
      () => Promise.resolve(),
    );
    expect(repository.branches).toBe(shown.branches);
    expect(repository.tags).toBe(shown.tags);
    expect(repository.stashes).toEqual([stash]);
    const stashes = repository.stashes;
    await repository.refresh('/a', { stashes: true, commits: false, files: false });
    expect(repository.branches).toBe(shown.branches);
    expect(repository.stashes).toEqual([]);
    expect(stashes).not.toBe(repository.stashes);
  });

  it.each([
    ['it is no longer wanted', (state: { wanted: boolean }) => (state.wanted = false)],
    [
      'another state was applied meanwhile',
      (_: unknown, repository: RepositoryState) => repository.apply(status('/a')),
    ],
  ])('stops when %s', async (_, interrupt) => {
    const { repository } = setup({
      open_repository_bundle: () => Promise.resolve(bundle('/a', 3)),
    });
    await repository.open('/a');
    const state = { wanted: true };
    const steps = stepper();
    const done = repository.applyBundleInSteps(
      '/a',
      changed(),
      51,
      () => state.wanted,
      steps.pause,
    );
    interrupt(state, repository);
    await steps.next();
    await done;
    expect(repository.files.map((file) => file.path)).toEqual(['a.txt']);
    expect(repository.commits).toHaveLength(3);
  });
});

describe('worktrees', () => {
  const worktree = (path: string) =>
    gitWorktree(path, { branch: 'main', is_main: path === '/a', is_current: path === '/a' });

  it('shows the loading note only until a list of the repository is shown, and keeps an unchanged list', async () => {
    let answer = [worktree('/a')];
    const { repository } = setup({
      open_repository_bundle: () => Promise.resolve(bundle('/a', 3)),
      list_worktrees: () => Promise.resolve(answer.map((item) => ({ ...item }))),
    });
    await repository.open('/a');
    const first = repository.reloadWorktrees('/a');
    await first;
    const shown = repository.worktrees;
    expect(shown).toHaveLength(1);

    const again = repository.reloadWorktrees('/a');
    expect(repository.worktreesLoading).toBe(false);
    await again;
    expect(repository.worktrees).toBe(shown);

    answer = [worktree('/a'), worktree('/a-linked')];
    await repository.reloadWorktrees('/a');
    expect(repository.worktrees.map((item) => item.path)).toEqual(['/a', '/a-linked']);

    repository.reset(false);
    const fresh = repository.reloadWorktrees('/a');
    expect(repository.worktreesLoading).toBe(true);
    await fresh;
    expect(repository.worktreesLoading).toBe(false);
  });
});
