import { beforeEach, describe, expect, it } from 'vitest';
import type { GitBranch, GitRemote, RepoStatus } from '../api/types';
import { giteaIntegrations, review } from '../testing/reviews';
import { memoryStore, repoStatus, shellHarness, type Handler } from '../testing/shell';
import { LocalResolution } from './localResolution.svelte';

const GITEA = 'http://127.0.0.1:3000';
const remote = (name: string, url: string): GitRemote => ({ name, fetch_url: url, push_url: url });
const branch = (name: string, remote = false): GitBranch => ({
  name,
  current: false,
  remote,
  upstream: null,
});

interface Options {
  handlers?: Record<string, Handler>;
  remotes?: GitRemote[];
  opened?: Partial<RepoStatus>;
  afterMerge?: Partial<RepoStatus>;
  branches?: GitBranch[];
  abortConfirmed?: boolean;
}

function setup(options: Options = {}) {
  const log: string[] = [];
  let status: RepoStatus | null = null;
  let active = '';
  let syncRemote = 'backup';
  const conflictedFile = {
    path: 'a.txt',
    old_path: null,
    staged: null,
    unstaged: 'conflicted' as const,
  };
  const shell = shellHarness({
    list_remotes: (args) =>
      Promise.resolve(
        args.path === '/clone'
          ? (options.remotes ?? [
              remote('origin', `${GITEA}/owner/app.git`),
              remote('backup', '/srv/backup.git'),
            ])
          : [remote('origin', 'https://github.com/owner/app.git')],
      ),
    fetch: () => Promise.resolve(status),
    list_branches: () =>
      Promise.resolve(
        options.branches ?? [
          branch('main'),
          branch('origin/feature', true),
          branch('origin/main', true),
        ],
      ),
    checkout_branch: (args) =>
      Promise.resolve({ ...status!, current_branch: String(args.branch).replace('origin/', '') }),
    merge_branch: (args) =>
      Promise.resolve(
        args.strategy === 'default'
          ? {
              ...status!,
              merge_in_progress: true,
              files: [conflictedFile],
              clean: false,
              ...options.afterMerge,
            }
          : status,
      ),
    ...options.handlers,
  });
  const busy = { busy: false, operation: '', errorMessage: '' };
  const flow = new LocalResolution({
    call: shell.call,
    loadCredential: () => Promise.resolve({ username: 'oauth2', password: 'tok', mode: 'token' }),
    integrations: () => giteaIntegrations(GITEA),
    knownPaths: () => ['/other', '/clone'],
    language: () => 'en',
    busy,
    repository: {
      get activePath() {
        return active;
      },
      get status() {
        return status;
      },
      apply: (next) => void (status = next),
      refresh: () => Promise.resolve(),
    },
    openRepository: (path) => {
      active = path;
      status = { ...repoStatus(path), ...options.opened };
      log.push(`open ${path}`);
      return Promise.resolve();
    },
    showReviewCenter: () => undefined,
    frame: () => Promise.resolve(),
    openConflictEditor: () => {
      log.push('conflict editor');
      return Promise.resolve();
    },
    closeConflictEditor: () => void log.push('close editor'),
    continueMerge: () => {
      status = { ...status!, merge_in_progress: false, files: [], clean: true, ahead: 1 };
      return Promise.resolve();
    },
    abortMerge: () => {
      if (options.abortConfirmed !== false) status = { ...status!, merge_in_progress: false };
      return Promise.resolve();
    },
    push: (name) => {
      log.push(`push ${name} (sync ${syncRemote})`);
      status = { ...status!, ahead: 0 };
      return Promise.resolve();
    },
    credentialDialogOpen: () => false,
    syncRemote: () => syncRemote,
    setSyncRemote: (name) => void (syncRemote = name),
  });
  return { ...shell, flow, log, syncRemote: () => syncRemote, status: () => status };
}

const request = review({
  sourceBranch: 'feature',
  targetBranch: 'main',
  repositoryName: 'owner/app',
});

beforeEach(() => void memoryStore());

describe('the local conflict flow', () => {
  it('checks out the remote source branch, merges the target and opens the conflict editor', async () => {
    const shell = setup();
    await shell.flow.start(request, 'gitea');
    expect(shell.flow.phase).toBe('conflicts');
    expect(shell.log).toEqual(['open /clone', 'conflict editor']);
    expect(shell.sent.map(([name, args]) => [name, args.branch ?? args.remote ?? ''])).toEqual([
      ['list_remotes', ''],
      ['list_remotes', ''],
      ['fetch', 'origin'],
      ['list_branches', ''],
      ['checkout_branch', 'origin/feature'],
      ['merge_branch', 'origin/feature'],
      ['merge_branch', 'origin/main'],
    ]);
    expect(shell.commands('fetch')[0][1]).toMatchObject({ username: 'oauth2', password: 'tok' });
    expect(shell.syncRemote()).toBe('origin');
  });

  it.each([false, true])(
    'resolved files lead to the merge commit, the push on its own remote and completion (status seen first: %s)',
    async (seenFirst) => {
      const shell = setup();
      await shell.flow.start(request, 'gitea');
      shell.status()!.files = [];
      // The shell's status watch may move the phase on before the editor
      // reports its choices applied; the continue still follows.
      if (seenFirst) shell.flow.observe();
      await shell.flow.resolverApplied();
      expect(shell.flow.phase).toBe('complete');
      expect(shell.log.at(-1)).toBe('push origin (sync origin)');
      expect(shell.syncRemote()).toBe('backup');
    },
  );

  it('a merge without conflicts goes straight to the push', async () => {
    const shell = setup({ afterMerge: { merge_in_progress: false, files: [], clean: true } });
    await shell.flow.start(request, 'gitea');
    expect(shell.flow.phase).toBe('complete');
    expect(shell.flow.message).toBe(
      'The resolved branch was pushed. The provider is checking the merge status again.',
    );
  });

  it.each([
    [
      'no clone of the repository',
      { remotes: [remote('origin', 'https://else.example/owner/app')] },
      /^No matching local repository/,
    ],
    ['a dirty working tree', { opened: { clean: false } }, /^The working tree contains changes/],
    [
      'a merge in progress',
      { opened: { merge_in_progress: true } },
      /^A merge is already in progress/,
    ],
    [
      'no source branch',
      { branches: [branch('main')] },
      /^The source branch “feature” was not found locally or on origin\.$/,
    ],
  ] as [string, Options, RegExp][])(
    'stops with %s and keeps the sync remote',
    async (_name, options, message) => {
      const shell = setup(options);
      await shell.flow.start(request, 'gitea');
      expect(shell.flow.phase).toBe('error');
      expect(shell.flow.message).toMatch(message);
      expect(shell.syncRemote()).toBe('backup');
      if (!('branches' in options)) expect(shell.commands('fetch')).toEqual([]);
    },
  );

  it('sends no token to a remote of another scheme than the account', async () => {
    const shell = setup({ remotes: [remote('origin', 'git@127.0.0.1:owner/app.git')] });
    await shell.flow.start(request, 'gitea');
    expect(shell.commands('fetch')[0][1].password ?? null).toBeNull();
  });

  it('abort: a cancelled question changes nothing; a confirmed one returns to idle', async () => {
    const cancelled = setup({ abortConfirmed: false });
    await cancelled.flow.start(request, 'gitea');
    await cancelled.flow.abort();
    expect(cancelled.flow.phase).toBe('conflicts');
    const shell = setup();
    await shell.flow.start(request, 'gitea');
    await shell.flow.abort();
    expect([shell.flow.phase, shell.flow.requestId, shell.syncRemote()]).toEqual([
      'idle',
      '',
      'backup',
    ]);
    expect(shell.log.at(-1)).toBe('close editor');
  });
});
