import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { GitSubmodule, RepoStatus } from '../api/types';
import { useStore } from '../logic/storage';
import { BusyState } from './busy.svelte';
import type { RemoteActions } from './remoteActions.svelte';
import { RepositoryState } from './repository.svelte';
import { RepositoryLists } from './repositoryLists.svelte';
import type { SubmoduleCredentials } from './submoduleCredentials.svelte';
import { SubmoduleActions } from './submodules.svelte';

const status: RepoStatus = {
  repo_path: '/work/repo',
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

const module = (path: string, local: string | null): GitSubmodule => ({
  name: path,
  path,
  owner_path: '',
  relative_path: path,
  full_path: `/work/repo/${path}`,
  url: `https://example.org/${path}.git`,
  branch: null,
  recorded_commit: 'a'.repeat(40),
  local_commit: local,
  dirty: false,
  conflicted: false,
  depth: 0,
});

beforeEach(() => {
  const data = new Map<string, string>();
  useStore({
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  });
});
afterEach(() => useStore(undefined));

describe('the post-pull prompt', () => {
  it('keeps only the module that failed, with its error, and counts the badge again', async () => {
    const initialised = new Set<string>();
    const sent: string[] = [];
    const call = callerFor((command, args) => {
      sent.push(command);
      if (command === 'submodule_action') {
        const path = (args as { modulePath: string }).modulePath;
        if (path === 'second') return Promise.reject(new Error('Git command failed: offline'));
        initialised.add(path);
        return Promise.resolve(null);
      }
      if (command === 'list_submodules')
        return Promise.resolve([
          module('first', initialised.has('first') ? 'a'.repeat(40) : null),
          module('second', null),
        ]);
      if (command === 'open_repository_bundle')
        return Promise.resolve({
          status,
          branches: [],
          tags: [],
          stashes: [],
          commits: [],
          files: [],
          warning: null,
        });
      return Promise.resolve([]);
    });
    const busy = new BusyState();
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
    const remote = {
      submodulePrompt: {
        path: '/work/repo',
        submodules: [module('first', null), module('second', null)],
      },
    } as unknown as RemoteActions;
    const credentials = {
      runWithSubmoduleCredentials: (_url: string, step: (u: null, p: null) => Promise<void>) =>
        step(null, null),
    } as unknown as SubmoduleCredentials;
    const actions = new SubmoduleActions({
      call,
      busy,
      repository,
      remote,
      credentials,
      language: () => 'en',
      openTab: () => Promise.resolve(),
    });

    await actions.initialize();

    expect(initialised).toEqual(new Set(['first']));
    expect(actions.promptError).toBe('Git command failed: offline');
    expect(remote.submodulePrompt?.submodules.map((entry) => entry.path)).toEqual(['second']);
    expect(repository.submoduleCount).toBe(1);
    expect(busy.operation).toBe('');
    expect(sent).toContain('open_repository_bundle');
  });
});
