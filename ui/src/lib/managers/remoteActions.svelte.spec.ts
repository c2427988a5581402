import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { GitBranch, RepoStatus } from '../api/types';
import type { ConfirmRequest } from '../logic/confirm';
import { useStore } from '../logic/storage';
import { BranchActions } from './branchActions.svelte';
import { BusyState } from './busy.svelte';
import { CredentialStore } from './credentials.svelte';
import { RemoteActions } from './remoteActions.svelte';
import type { RepositoryState } from './repository.svelte';
import { SubmoduleCredentials } from './submoduleCredentials.svelte';

const status: RepoStatus = {
  repo_path: '/repo',
  current_branch: 'main',
  upstream: 'origin/main',
  ahead: 0,
  behind: 0,
  files: [],
  clean: true,
  rebase_in_progress: false,
  cherry_pick_in_progress: false,
  merge_in_progress: false,
};

type Handler = (args: Record<string, unknown>) => unknown;
const REMOTE = 'https://git.example.org/team/app.git';
const KEY = 'git.example.org/team';

function setup(handlers: Record<string, Handler>, answers: boolean[] = []) {
  const sent: [string, Record<string, unknown>][] = [];
  const asked: string[] = [];
  // A handler that throws rejects, as the bridge does.
  const call = callerFor(
    (command, args) =>
      new Promise((resolve) => {
        sent.push([command, args ?? {}]);
        const handler = handlers[command];
        if (!handler) resolve(command === 'get_remote_url' ? REMOTE : status);
        else resolve(handler(args ?? {}));
      }),
  );
  const busy = new BusyState();
  const repository = {
    activePath: '/repo',
    hasRepository: true,
    status,
    conflictedFiles: [],
    rebaseInProgress: false,
    cherryPickInProgress: false,
    apply: () => undefined,
    refresh: () => Promise.resolve(),
    lightRefresh: () => Promise.resolve(),
    isActive: () => true,
  } as unknown as RepositoryState;
  const credentials = new CredentialStore({ call, integrations: undefined });
  const askYesNo = (request: ConfirmRequest) => {
    asked.push(request.title);
    return Promise.resolve(answers.shift() ?? false);
  };
  const remote = new RemoteActions({
    call,
    busy,
    repository,
    credentials,
    askYesNo,
    language: () => 'en',
  });
  const branches = new BranchActions({ call, busy, repository, remote, askYesNo });
  const sentOf = (command: string) => sent.filter(([name]) => name === command);
  return { busy, credentials, remote, branches, sent, sentOf, asked };
}

beforeEach(() => useStore({ getItem: () => null, setItem: () => undefined }));
afterEach(() => useStore(undefined));

describe('remote actions and their credentials', () => {
  it('asks when nothing is stored, and unticked saving asks again next time', async () => {
    const { remote, sentOf, credentials } = setup({ cred_load: () => null });
    await remote.start('fetch');
    expect(remote.dialog).toMatchObject({ action: 'fetch', key: KEY, username: '' });
    expect(sentOf('fetch')).toHaveLength(0);
    await remote.submitCredentials('alice', 'pw', false, 'credentials');
    expect(sentOf('fetch')[0][1]).toMatchObject({ username: 'alice', password: 'pw' });
    expect(remote.dialog).toBeNull();
    expect(sentOf('cred_save')).toHaveLength(0);
    await remote.start('fetch');
    expect(remote.dialog?.action).toBe('fetch');
    expect(credentials.credentialCache.get(KEY)).toBeNull();
  });

  it('a push without any remote asks for nothing and shows what is missing', async () => {
    const missing = 'This branch has no upstream and no remote is configured.';
    const { remote, busy, sentOf } = setup({
      get_remote_url: () => null,
      push: () => Promise.reject(missing),
    });
    await remote.start('push');
    expect(remote.dialog).toBeNull();
    expect(sentOf('cred_load')).toHaveLength(0);
    expect(sentOf('push')[0][1]).toMatchObject({ username: null, password: null });
    expect(busy.errorMessage).toBe(missing);
  });

  it('a refused stored credential reopens the dialog; a good retry clears the mark', async () => {
    let refuse = true;
    const { remote, credentials, busy } = setup({
      cred_load: () => ({ username: 'alice', password: 'old', mode: null }),
      fetch: () => {
        if (refuse)
          throw new Error('AUTH_FAILED: fatal: Authentication failed\nremote: Token expired');
        return status;
      },
    });
    await remote.start('fetch');
    expect(remote.dialog).toMatchObject({
      username: 'alice',
      error: 'remote: Token expired — please sign in again.',
    });
    expect(busy.errorMessage).toBe('');
    expect(credentials.isRejected(KEY)).toBe(true);
    // A rejected key is not tried again: the dialog opens straight away,
    // and still says why.
    remote.cancelCredentials();
    await remote.start('fetch');
    expect(remote.dialog?.error).toBe('remote: Token expired — please sign in again.');
    refuse = false;
    await remote.submitCredentials('alice', 'new', true, 'credentials');
    expect(credentials.isRejected(KEY)).toBe(false);
    expect(credentials.credentialCache.get(KEY)).toEqual({
      username: 'alice',
      password: 'new',
      mode: 'credentials',
    });
  });

  it('a failing keyring save keeps the dialog open and runs nothing', async () => {
    const { remote, sentOf } = setup({
      cred_load: () => null,
      cred_save: () => {
        throw new Error('keyring locked');
      },
    });
    await remote.start('push');
    await remote.submitCredentials('alice', 'pw', true, 'credentials');
    expect(remote.dialog?.error).toBe('keyring locked');
    expect(sentOf('push')).toHaveLength(0);
  });

  it('a declined "Pull first?" after a push from the dialog keeps the dialog with the text', async () => {
    const { remote, busy, asked, sentOf } = setup({
      cred_load: () => null,
      push: () => {
        throw new Error('Git command failed: ! [rejected] main -> main (fetch first)');
      },
    });
    await remote.start('push');
    await remote.submitCredentials('alice', 'pw', false, 'credentials');
    expect(asked).toEqual(['Pull first?']);
    expect(remote.dialog?.error).toBe(
      'Push rejected: the remote has newer commits. Pull first, then push again.',
    );
    expect(busy.errorMessage).toBe('');
    expect(sentOf('pull')).toHaveLength(0);
  });

  it('an accepted "Pull first?" pulls, then pushes without force', async () => {
    let pushes = 0;
    const { remote, sentOf } = setup(
      {
        cred_load: () => ({ username: 'alice', password: 'pw', mode: null }),
        push: () => {
          pushes += 1;
          if (pushes === 1) throw new Error('Updates were rejected (non-fast-forward)');
          return status;
        },
        list_submodules: () => [],
      },
      [true],
    );
    remote.forceNextPush = true;
    await remote.start('push');
    expect(sentOf('pull')).toHaveLength(1);
    expect(sentOf('push').map(([, args]) => args.forceWithLease)).toEqual([true, false]);
    expect(remote.dialog).toBeNull();
  });

  it.each([
    ['rebase', [], 'Choose the Merge strategy', 1],
    ['merge', [false], 'Pull cancelled: the separate histories were left unchanged.', 1],
  ] as const)('unrelated histories with %s', async (strategy, answers, toast, pulls) => {
    const { remote, busy, sentOf, asked } = setup(
      {
        cred_load: () => ({ username: 'a', password: 'b', mode: null }),
        pull: () => {
          throw new Error('fatal: refusing to merge unrelated histories');
        },
      },
      [...answers],
    );
    remote.pullStrategy = strategy;
    await remote.start('pull');
    expect(busy.errorMessage).toContain(toast);
    expect(sentOf('pull')).toHaveLength(pulls);
    expect(asked).toEqual(strategy === 'merge' ? ['Merge separate histories?'] : []);
  });

  it('a prune whose fetch was refused prunes on the retry from the dialog', async () => {
    let refuse = true;
    const { remote, sentOf } = setup({
      cred_load: () => ({ username: 'a', password: 'b', mode: null }),
      fetch: () => {
        if (refuse) throw new Error('AUTH_FAILED: denied');
        return status;
      },
    });
    await remote.fetchPrune();
    refuse = false;
    await remote.submitCredentials('a', 'c', false, 'credentials');
    expect(sentOf('fetch').map(([, args]) => args.prune)).toEqual([true, true]);
    expect(remote.pruneNextFetch).toBe(false);
  });
});

describe('branch deletion', () => {
  const branch = (name: string, current = false): GitBranch => ({
    name,
    current,
    remote: false,
    upstream: null,
  });

  it('an unmerged branch turns the confirmation into a forced deletion', async () => {
    const { branches, sentOf, busy } = setup({
      delete_branch: (args) => {
        if (!args.force) throw new Error("error: the branch 'topic' is not fully merged");
        return status;
      },
    });
    branches.openDelete(branch('topic'));
    await branches.confirmDelete();
    expect(branches.deleteForce).toBe(true);
    expect(branches.deleteTarget?.name).toBe('topic');
    expect(busy.errorMessage).toBe('');
    await branches.confirmDelete();
    expect(sentOf('delete_branch').map(([, args]) => args.force)).toEqual([false, true]);
    expect(branches.deleteTarget).toBeNull();
  });

  it('a folder keeps going past a failure and lists it', async () => {
    const { branches, busy, sentOf } = setup(
      {
        delete_branch: (args) => {
          if (args.branch === 'old/b') throw new Error('not fully merged');
          return status;
        },
      },
      [true],
    );
    await branches.deleteFolder('old', [branch('old/a'), branch('old/b'), branch('old/c')], 0);
    expect(sentOf('delete_branch')).toHaveLength(3);
    expect(busy.errorMessage).toBe('1 branch could not be deleted:\nold/b: not fully merged');
  });

  it('a remote deletion with a key refused elsewhere asks, saying why, instead of trying it', async () => {
    const { branches, credentials, remote, sentOf } = setup({
      cred_load: () => ({ username: 'alice', password: 'pw', mode: 'token' }),
    });
    // As a background fetch leaves it.
    credentials.reject(KEY, 'remote: Token expired — please sign in again.');
    branches.openDeleteRemote({ name: 'origin/x', current: false, remote: true, upstream: null });
    await branches.confirmDelete();
    expect(remote.dialog).toMatchObject({
      action: 'delete',
      username: 'alice',
      mode: 'token',
      error: 'remote: Token expired — please sign in again.',
    });
    expect(sentOf('delete_remote_branch')).toHaveLength(0);
    remote.cancelCredentials();
    expect(remote.pendingDeletion).toBeNull();
  });
});

describe('submodule sign-in', () => {
  it('a refusal asks, and cancelling fails the step', async () => {
    const { credentials } = setup({ cred_load: () => null });
    const submodules = new SubmoduleCredentials(credentials, () => 'en');
    const attempts: (string | null)[] = [];
    const running = submodules.runWithSubmoduleCredentials(REMOTE, (username) => {
      attempts.push(username);
      return attempts.length < 3
        ? Promise.reject(new Error('AUTH_FAILED: remote: no'))
        : Promise.resolve();
    });
    await expect.poll(() => submodules.dialog?.error).toBe('remote: no');
    await submodules.submit('bob', 'pw', false, 'credentials');
    await expect.poll(() => attempts.length).toBe(2);
    await expect.poll(() => submodules.dialog).not.toBeNull();
    submodules.cancel();
    await expect(running).rejects.toThrow('Submodule sign-in cancelled.');
    expect(attempts).toEqual([null, 'bob']);
  });
});
