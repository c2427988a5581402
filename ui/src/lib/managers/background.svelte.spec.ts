import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GitRemote, RepoStatus } from '../api/types';
import { STORAGE, useStore } from '../logic/storage';
import { memoryStore, repoBundle as bundle, repoStatus, shellHarness } from '../testing/shell';
import { BackgroundRefresh } from './background.svelte';
import { CredentialStore } from './credentials.svelte';

const status = (root: string, changed = 0, behind = 0) => repoStatus(root, { changed, behind });

function setup(
  handlers: Parameters<typeof shellHarness>[0],
  options: { autoRefresh?: boolean } = {},
) {
  const late: { background?: BackgroundRefresh } = {};
  const shell = shellHarness(handlers, (path) => late.background?.afterOpen(path));
  const state = { blocked: false, suspended: false, autoRefresh: options.autoRefresh ?? true };
  const credentials = new CredentialStore({ call: shell.call });
  const stored = new Map<string, { username: string; password: string }>();
  const background = new BackgroundRefresh({
    call: shell.call,
    busy: shell.busy,
    repository: shell.repository,
    lists: shell.lists,
    suspended: () => state.suspended,
    autoRefresh: () => state.autoRefresh,
    quickCheckBlocked: () => state.blocked,
    notePanelPath: () => '',
    syncRemote: () => '',
    credentialKey: (url) =>
      url.startsWith('/') ? null : url.replace(/^.*?:\/\/|^git@/, '').split(/[:/]/)[0],
    storedCredential: (key) => Promise.resolve(stored.get(key) ?? null),
    credentials: () => credentials,
  });
  late.background = background;
  return { ...shell, background, state, credentials, stored };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  memoryStore();
});
afterEach(() => {
  vi.useRealTimers();
  useStore(undefined);
});

describe('timers and passes', () => {
  it('quick check reloads only when the status changed, and not under a blocking dialog', async () => {
    let changed = 0;
    const world = setup({
      open_repository_bundle: (args) => Promise.resolve(bundle(String(args.path), changed)),
      get_status: () => Promise.resolve(status('/r', changed)),
      fetch: () => Promise.reject('offline'),
    });
    await world.repository.open('/r');
    world.background.start();
    const bundles = () => world.commands('open_repository_bundle').length;
    // The opening's own status comes first.
    const checks = () => world.commands('get_status').length - 1;
    await vi.advanceTimersByTimeAsync(4000);
    expect(checks()).toBe(1);
    expect(bundles()).toBe(1);
    changed = 2;
    await vi.advanceTimersByTimeAsync(4000);
    expect(bundles()).toBe(2);
    expect(world.repository.changedFiles).toHaveLength(2);
    expect(world.commands('open_repository_bundle')[1][1]).toEqual({ path: '/r', commitLimit: 51 });
    world.state.blocked = true;
    changed = 3;
    await vi.advanceTimersByTimeAsync(8000);
    expect(checks()).toBe(2);
    world.state.blocked = false;
    await vi.advanceTimersByTimeAsync(4000);
    expect(world.repository.changedFiles).toHaveLength(3);
    world.background.stop();
  });

  it('quick check reloads a file list left behind by a status applied on its own, once', async () => {
    let changed = 0;
    let behind = 0;
    const world = setup({
      open_repository_bundle: (args) =>
        Promise.resolve({
          ...bundle(String(args.path), changed),
          status: status('/r', changed, behind),
        }),
      get_status: () => Promise.resolve(status('/r', changed, behind)),
      fetch: () => Promise.reject('offline'),
    });
    await world.repository.open('/r');
    world.background.start();
    const bundles = () => world.commands('open_repository_bundle').length;
    // A fetch's answer that only moves the upstream keeps the list.
    behind = 1;
    world.repository.apply(status('/r', changed, behind));
    await vi.advanceTimersByTimeAsync(4000);
    expect(bundles()).toBe(1);
    // One that also brings a file changed outside since the last check does not.
    changed = 2;
    world.repository.apply(status('/r', changed, behind));
    await vi.advanceTimersByTimeAsync(4000);
    expect(bundles()).toBe(2);
    await vi.advanceTimersByTimeAsync(8000);
    expect(bundles()).toBe(2);
    world.background.stop();
  });

  it('drops a quick-check bundle read before a user action applied a newer state', async () => {
    let changed = 0;
    let release: () => void = () => {};
    const world = setup({
      open_repository_bundle: (args) => {
        const answer = bundle(String(args.path), changed);
        if (changed === 0) return Promise.resolve(answer);
        return new Promise((resolve) => (release = () => resolve(answer)));
      },
      get_status: () => Promise.resolve(status('/r', changed)),
      fetch: () => Promise.reject('offline'),
    });
    await world.repository.open('/r');
    world.background.start();
    changed = 2;
    await vi.advanceTimersByTimeAsync(4000);
    expect(world.commands('open_repository_bundle')).toHaveLength(2);
    world.repository.apply(status('/r', 5));
    release();
    await settle();
    expect(world.repository.changedFiles).toHaveLength(5);
    world.background.stop();
  });

  it('status passes visit eight repositories four at a time and only update their summaries', async () => {
    const world = setup({ get_status: (args) => Promise.resolve(status(String(args.path), 1)) });
    const paths = Array.from({ length: 8 }, (_, index) => `/r${index}`);
    STORAGE.recentRepos.write(paths);
    world.lists.load();
    world.background.start();
    await vi.advanceTimersByTimeAsync(30000);
    const visited = () => world.commands('get_status').map(([, args]) => args.path);
    expect(visited()).toEqual(paths.slice(0, 4));
    await vi.advanceTimersByTimeAsync(30000);
    expect(visited()).toEqual(paths);
    expect(world.lists.summary('/r5').changed).toBe(1);
    expect(world.lists.recent).toEqual(paths);
    expect(world.lists.tabs).toEqual([]);
    world.background.stop();
  });

  it('with automatic refresh off runs nothing but the start-up fetch', async () => {
    const world = setup(
      {
        fetch: (args) => Promise.resolve(status(String(args.path), 0, 1)),
        get_status: (args) => Promise.resolve(status(String(args.path))),
        list_remotes: () => Promise.resolve([]),
      },
      { autoRefresh: false },
    );
    STORAGE.openRepos.write(['/a', '/b']);
    world.lists.load();
    world.background.start();
    await world.background.startupFetch();
    await vi.advanceTimersByTimeAsync(200000);
    expect(world.sent.map(([command, args]) => `${command} ${String(args.path)}`)).toEqual([
      'fetch /a',
      'fetch /b',
    ]);
    expect(world.commands('fetch')[0][1]).toMatchObject({
      username: null,
      password: null,
      prune: false,
      remote: null,
    });
    expect(world.lists.tabs.map((tab) => tab.behind)).toEqual([1, 1]);
    world.background.stop();
  });

  it('applies a late fetch only to its cached summary once another repository is active', async () => {
    let answer: (value: RepoStatus) => void = () => {};
    const world = setup({
      open_repository_bundle: (args) => Promise.resolve(bundle(String(args.path))),
      fetch: () => new Promise((resolve) => (answer = resolve)),
      list_remotes: () => Promise.resolve([]),
    });
    await world.background.startupFetch();
    await world.repository.open('/a');
    expect(world.background.backgroundRunning).toBe(true);
    await world.repository.open('/b');
    answer(status('/a', 0, 4));
    await settle();
    expect(world.repository.activePath).toBe('/b');
    expect(world.repository.status?.behind).toBe(0);
    expect(world.lists.summary('/a').behind).toBe(4);
    // The opening during the running fetch fetched only its notes.
    expect(world.commands('fetch')).toHaveLength(1);
    expect(world.commands('list_remotes').map(([, args]) => args.path)).toContain('/b');
  });
});

it('leaves the fetch of a repository opened during the start to the start-up fetch', async () => {
  const world = setup({
    open_repository_bundle: (args) => Promise.resolve(bundle(String(args.path))),
    fetch: (args) => Promise.resolve(status(String(args.path), 0, 2)),
    list_remotes: () => Promise.resolve([]),
  });
  STORAGE.openRepos.write(['/a', '/b']);
  world.lists.load();
  await world.repository.open('/b');
  await settle();
  expect(world.commands('fetch')).toHaveLength(0);
  await world.background.startupFetch();
  expect(world.commands('fetch').map(([, args]) => args.path)).toEqual(['/a', '/b']);
  expect(world.repository.status?.behind).toBe(2);
  expect(world.lists.summary('/a').behind).toBe(2);
});

describe('background notes fetch', () => {
  const remotes = (url: string): GitRemote[] => [{ name: 'origin', fetch_url: url, push_url: url }];

  it.each([
    ['an https remote without a stored credential', 'https://host/team/app.git', false, 0],
    ['an https remote with a stored credential', 'https://host/team/app.git', true, 1],
    ['an ssh remote without one', 'git@host:team/app.git', false, 1],
    ['a local remote', '/srv/app.git', false, 1],
  ])('%s', async (_, url, withLogin, attempts) => {
    const world = setup({ list_remotes: () => Promise.resolve(remotes(url)) });
    if (withLogin) world.stored.set('host', { username: 'me', password: 'pw' });
    expect(await world.background.notesFetch('/r')).toBe(attempts === 1);
    const sent = world.commands('fetch_commit_notes');
    expect(sent).toHaveLength(attempts);
    if (attempts)
      expect(sent[0][1]).toEqual({
        path: '/r',
        remote: 'origin',
        username: withLogin ? 'me' : null,
        password: withLogin ? 'pw' : null,
      });
  });

  it('marks a refused key and skips it until a success clears it', async () => {
    let refuse = true;
    const world = setup({
      list_remotes: () => Promise.resolve(remotes('git@host:team/app.git')),
      fetch_commit_notes: () =>
        refuse ? Promise.reject('AUTH_FAILED: denied') : Promise.resolve(null),
    });
    expect(await world.background.notesFetch('/r')).toBe(false);
    expect(world.credentials.isRejected('host')).toBe(true);
    // Nothing stored was sent, so the dialog has nothing to say about it.
    expect(world.credentials.refusal('host')).toBe('');
    refuse = false;
    expect(await world.background.notesFetch('/r')).toBe(false);
    expect(world.commands('fetch_commit_notes')).toHaveLength(1);
    // A user action with the key succeeded.
    world.credentials.accept('host');
    expect(await world.background.notesFetch('/r')).toBe(true);
  });

  it('keeps what the remote said when it refused the stored credential', async () => {
    const world = setup({
      list_remotes: () => Promise.resolve(remotes('https://host/team/app.git')),
      fetch_commit_notes: () =>
        Promise.reject('AUTH_FAILED: fatal: auth\nremote: Token expired for me\n'),
    });
    world.stored.set('host', { username: 'me', password: 'pw' });
    expect(await world.background.notesFetch('/r')).toBe(false);
    expect(world.credentials.refusal('host')).toBe(
      'remote: Token expired for me — please sign in again.',
    );
  });

  it('runs one fetch per repository and lets note actions wait for it', async () => {
    let finish: (value: null) => void = () => {};
    const world = setup({
      list_remotes: () => Promise.resolve(remotes('/srv/app.git')),
      fetch_commit_notes: () => new Promise((resolve) => (finish = resolve)),
    });
    const first = world.background.notesFetch('/r');
    const second = world.background.notesFetch(' /r ');
    let waited = false;
    const waiting = world.background.waitForNotesFetch('/r').then(() => (waited = true));
    await settle();
    expect(world.commands('list_remotes')).toHaveLength(1);
    expect(waited).toBe(false);
    finish(null);
    expect(await Promise.all([first, second, waiting])).toEqual([true, true, true]);
  });
});
