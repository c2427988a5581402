// Test harness for the shell's managers: a fake backend that records every
// command, answered by per-command handlers, an in-memory store, and the
// repository state wired to the repository lists as the shell wires them.
import { callerFor } from '../api/commands';
import type { CommitComparison, GitWorktree, RepoStatus, RepositoryBundle } from '../api/types';
import { useStore } from '../logic/storage';
import { BusyState } from '../managers/busy.svelte';
import { RepositoryState } from '../managers/repository.svelte';
import { RepositoryLists } from '../managers/repositoryLists.svelte';

interface StatusShape {
  changed?: number;
  ahead?: number;
  behind?: number;
  branch?: string | null;
}

export function repoStatus(
  root: string,
  { changed = 0, ahead = 0, behind = 0, branch = 'main' }: StatusShape = {},
): RepoStatus {
  return {
    repo_path: root,
    current_branch: branch,
    upstream: 'origin/main',
    ahead,
    behind,
    files: Array.from({ length: changed }, (_, index) => ({
      path: `f${index}`,
      old_path: null,
      staged: null,
      unstaged: 'modified' as const,
    })),
    clean: changed === 0,
    rebase_in_progress: false,
    cherry_pick_in_progress: false,
    merge_in_progress: false,
  };
}

export function repoBundle(root: string, changed = 0): RepositoryBundle {
  return {
    status: repoStatus(root, { changed }),
    branches: [],
    tags: [],
    stashes: [],
    commits: [],
    files: [],
    warning: null,
  };
}

// The working tree against commit c…c, with a.txt modified in it.
export const workingTreeComparison: CommitComparison = {
  from_hash: 'c'.repeat(40),
  from_short: 'ccccccc',
  to_hash: '',
  to_short: '',
  files: [{ path: 'a.txt', old_path: null, status: 'modified', additions: 1, deletions: 1 }],
  patch: '',
};

// A fresh in-memory store; returns its map.
// A clean worktree on `feature`, with `fields` over it.
export function gitWorktree(path: string, fields: Partial<GitWorktree> = {}): GitWorktree {
  return {
    path,
    head: 'abc',
    short_head: 'abc',
    branch: 'feature',
    bare: false,
    detached: false,
    locked: false,
    lock_reason: null,
    prunable: false,
    prune_reason: null,
    missing: false,
    is_main: false,
    is_current: false,
    clean: true,
    changed_files: 0,
    ...fields,
  };
}

export function memoryStore(): Map<string, string> {
  const data = new Map<string, string>();
  useStore({
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  });
  return data;
}

export type Handler = (args: Record<string, unknown>) => Promise<unknown>;

export function shellHarness(handlers: Record<string, Handler>, opened?: (path: string) => void) {
  const sent: [string, Record<string, unknown>][] = [];
  const call = callerFor((command, args) => {
    sent.push([command, args ?? {}]);
    const handler = handlers[command];
    // Every opening asks for the file list after the rest.
    if (!handler && command === 'list_repository_files') return Promise.resolve([]);
    // and for the status first: by default the one its bundle holds.
    if (!handler && command === 'get_status' && handlers.open_repository_bundle)
      return handlers
        .open_repository_bundle(args ?? {})
        .then((answer) => (answer as RepositoryBundle).status);
    return handler ? handler(args ?? {}) : Promise.resolve(null);
  });
  const busy = new BusyState();
  const lists = new RepositoryLists();
  const repository = new RepositoryState({
    call,
    busy,
    lists,
    frame: () => Promise.resolve(),
    drawn: () => Promise.resolve(),
    chooseFolder: () => Promise.resolve(null),
    language: () => 'en',
    opened,
  });
  lists.activePath = () => repository.activePath;
  const commands = (name: string) => sent.filter(([command]) => command === name);
  return { call, sent, commands, busy, lists, repository };
}

// A repository opened at `root` against the harness: `sent` lists only the
// calls made after the opening; commands without a handler answer null (the
// file list an empty list).
export async function openedRepository(
  root: string,
  bundle: (root: string) => RepositoryBundle,
  handlers: Record<string, Handler>,
) {
  // The opening's status is the bundle's, and so is every later opening's
  // where `handlers` have no status of their own.
  let opening = true;
  const harness = shellHarness({
    open_repository_bundle: (args) => Promise.resolve(bundle(String(args.path))),
    ...handlers,
    get_status: (args) =>
      opening || !handlers.get_status
        ? Promise.resolve(bundle(String(args.path)).status)
        : handlers.get_status(args),
  });
  await harness.repository.open(root);
  opening = false;
  harness.sent.length = 0;
  return harness;
}
