// Shared by the manager specs: a clean repository status, a store in
// memory for each test and a repository opened against a fake backend.
import { afterEach, beforeEach } from 'vitest';
import { callerFor } from '../api/commands';
import type { RepoStatus, RepositoryBundle } from '../api/types';
import { useStore } from '../logic/storage';
import { BusyState } from './busy.svelte';
import { RepositoryState } from './repository.svelte';
import { RepositoryLists } from './repositoryLists.svelte';

export const cleanStatus = (root: string): RepoStatus => ({
  repo_path: root,
  current_branch: 'main',
  upstream: null,
  ahead: 0,
  behind: 0,
  files: [],
  clean: true,
  rebase_in_progress: false,
  cherry_pick_in_progress: false,
  merge_in_progress: false,
});

export function useMemoryStore(): void {
  beforeEach(() => {
    const data = new Map<string, string>();
    useStore({
      getItem: (key) => data.get(key) ?? null,
      setItem: (key, value) => void data.set(key, value),
    });
  });
  afterEach(() => useStore(undefined));
}

export type Handler = (args: Record<string, unknown>) => Promise<unknown>;

// A repository opened at `root` against a fake backend: `sent` lists the
// calls made after the opening; commands without a handler answer null.
export async function openedRepository(
  root: string,
  bundle: (root: string) => RepositoryBundle,
  handlers: Record<string, Handler>,
) {
  const sent: [string, Record<string, unknown>][] = [];
  const busy = new BusyState();
  const all: Record<string, Handler> = {
    open_repository_bundle: (args) => Promise.resolve(bundle(String(args.path))),
    ...handlers,
  };
  const call = callerFor((command, args) => {
    sent.push([command, args ?? {}]);
    const handler = all[command];
    return handler ? handler(args ?? {}) : Promise.resolve(null);
  });
  const repository = new RepositoryState({
    call,
    busy,
    lists: new RepositoryLists(),
    frame: () => Promise.resolve(),
    chooseFolder: () => Promise.resolve(null),
    language: () => 'en',
  });
  await repository.open(root);
  sent.length = 0;
  return { call, busy, repository, sent };
}
