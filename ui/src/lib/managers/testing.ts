// Shared by the manager specs: a clean repository status and a store in
// memory for each test.
import { afterEach, beforeEach } from 'vitest';
import type { RepoStatus } from '../api/types';
import { useStore } from '../logic/storage';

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
