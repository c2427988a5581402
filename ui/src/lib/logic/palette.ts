// The command palette's items and their filtering. The search texts of the
// long lists (branches, files, commits) are built once per input list, so a
// keystroke only runs substring tests; whether an item is disabled is decided
// for the few items shown, from the current repository and busy state.
import type { CommitInfo, GitBranch, RepositoryFileEntry } from '../api/types';
import { commandPaletteText as t } from '../texts/components/commandPalette';
import type { Language } from '../texts/language';

export const UNFILTERED_LIMIT = 35;
export const FILTERED_LIMIT = 80;

export const ACTION_IDS = [
  'fetch',
  'pull',
  'push',
  'refresh',
  'search',
  'compare',
  'reflog',
  'rebase',
  'bisect',
  'worktrees',
  'sync',
  'settings',
  'ai-settings',
  'help',
] as const;

export type ActionId = (typeof ACTION_IDS)[number];
export type PaletteGroup = 'actions' | 'branches' | 'files' | 'commits';

// Actions that act on the open repository are disabled without one.
const NEEDS_REPOSITORY: Record<ActionId, boolean> = {
  fetch: true,
  pull: true,
  push: true,
  refresh: true,
  search: true,
  compare: true,
  reflog: true,
  rebase: true,
  bisect: true,
  worktrees: true,
  sync: true,
  settings: false,
  'ai-settings': false,
  help: false,
};

// One entry of the full list. The shown texts of branches and commits that
// depend on the language are filled in by `describe`.
export type PaletteEntry =
  | { kind: 'action'; id: string; search: string; action: ActionId }
  | { kind: 'branch'; id: string; search: string; branch: GitBranch }
  | { kind: 'file'; id: string; search: string; file: RepositoryFileEntry }
  | { kind: 'commit'; id: string; search: string; commit: CommitInfo };

const GROUP_OF: Record<PaletteEntry['kind'], PaletteGroup> = {
  action: 'actions',
  branch: 'branches',
  file: 'files',
  commit: 'commits',
};

export function actionEntries(language: Language): PaletteEntry[] {
  return ACTION_IDS.map((action) => {
    const title = t(`action.${action}`, undefined, language);
    const subtitle = t(`action.${action}.subtitle`, undefined, language);
    return {
      kind: 'action',
      id: action,
      search: `${title} ${subtitle}`.toLowerCase(),
      action,
    };
  });
}

// The entries of a list, kept while the list itself lives: the palette is
// made anew each time it opens, and the shell replaces a list on reload.
const built = new WeakMap<object, PaletteEntry[]>();

function once<T extends object>(list: T, build: (list: T) => PaletteEntry[]): PaletteEntry[] {
  let entries = built.get(list);
  if (!entries) {
    entries = build(list);
    built.set(list, entries);
  }
  return entries;
}

export function branchEntries(branches: readonly GitBranch[]): PaletteEntry[] {
  return once(branches, buildBranchEntries);
}

export function fileEntries(files: readonly RepositoryFileEntry[]): PaletteEntry[] {
  return once(files, buildFileEntries);
}

export function commitEntries(commits: readonly CommitInfo[]): PaletteEntry[] {
  return once(commits, buildCommitEntries);
}

function buildBranchEntries(branches: readonly GitBranch[]): PaletteEntry[] {
  return branches.map((branch) => {
    const side = branch.remote ? 'remote' : 'local';
    return {
      kind: 'branch',
      id: `branch:${side}:${branch.name}`,
      search: `${branch.name} branch ${side}`.toLowerCase(),
      branch,
    };
  });
}

function buildFileEntries(files: readonly RepositoryFileEntry[]): PaletteEntry[] {
  return files.map((file) => ({
    kind: 'file',
    id: `file:${file.path}`,
    search: `${file.path} file datei`.toLowerCase(),
    file,
  }));
}

function buildCommitEntries(commits: readonly CommitInfo[]): PaletteEntry[] {
  return commits.map((commit) => ({
    kind: 'commit',
    id: `commit:${commit.hash}`,
    search: [
      commit.hash,
      commit.short_hash,
      commit.summary,
      commit.author_name,
      commit.author_email,
      ...commit.refs,
    ]
      .join(' ')
      .toLowerCase(),
    commit,
  }));
}

export function queryWords(query: string): string[] {
  const trimmed = query.trim().toLowerCase();
  return trimmed === '' ? [] : trimmed.split(/\s+/);
}

// The shown entries: the first 35 without a query, else the first 80 whose
// search text holds every word. The lists are walked in order without being
// joined, and the walk stops as soon as the limit is reached.
export function filterEntries(
  lists: readonly (readonly PaletteEntry[])[],
  query: string,
): PaletteEntry[] {
  const words = queryWords(query);
  const limit = words.length === 0 ? UNFILTERED_LIMIT : FILTERED_LIMIT;
  const shown: PaletteEntry[] = [];
  for (const list of lists) {
    for (const entry of list) {
      if (words.every((word) => entry.search.includes(word))) {
        shown.push(entry);
        if (shown.length === limit) return shown;
      }
    }
  }
  return shown;
}

export interface PaletteState {
  language: Language;
  hasRepository: boolean;
  isBusy: boolean;
  // Actions whose feature is not there yet have no handler and stay disabled.
  available: (action: ActionId) => boolean;
}

export interface PaletteItem {
  id: string;
  group: PaletteGroup;
  kind: PaletteEntry['kind'];
  title: string;
  subtitle: string;
  disabled: boolean;
  // Shown for the current branch when it is disabled only for being current.
  badge: string;
  entry: PaletteEntry;
}

export function lastPathComponent(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] || path;
}

export function describe(entry: PaletteEntry, state: PaletteState): PaletteItem {
  const { language, hasRepository, isBusy } = state;
  const base = { id: entry.id, group: GROUP_OF[entry.kind], kind: entry.kind, badge: '', entry };
  switch (entry.kind) {
    case 'action': {
      const { action } = entry;
      return {
        ...base,
        title: t(`action.${action}`, undefined, language),
        subtitle: t(`action.${action}.subtitle`, undefined, language),
        disabled:
          (NEEDS_REPOSITORY[action] && (!hasRepository || isBusy)) || !state.available(action),
      };
    }
    case 'branch': {
      const { branch } = entry;
      const subtitle = branch.current
        ? t('branch.current', undefined, language)
        : branch.remote
          ? t('branch.checkoutRemote', undefined, language)
          : t('branch.checkout', undefined, language);
      return {
        ...base,
        title: branch.name,
        subtitle,
        disabled: isBusy || branch.current,
        badge: branch.current && !isBusy ? t('branch.badge', undefined, language) : '',
      };
    }
    case 'file':
      return {
        ...base,
        title: lastPathComponent(entry.file.path),
        subtitle: entry.file.path,
        disabled: isBusy,
      };
    case 'commit':
      return {
        ...base,
        title: entry.commit.summary || t('commit.noMessage', undefined, language),
        subtitle: `${entry.commit.short_hash} · ${entry.commit.author_name}`,
        disabled: false,
      };
  }
}

// A heading stands above the first item of each run of one group.
export function startsGroup(items: readonly PaletteItem[], index: number): boolean {
  return index === 0 || items[index - 1].group !== items[index].group;
}

// The active item after the shown list changed length: the last one when
// the list got shorter than the active index, the first when it is empty.
export function clampActive(active: number, count: number): number {
  if (count === 0) return 0;
  return Math.min(Math.max(active, 0), count - 1);
}

// Arrow keys move by one and stop at either end.
export function moveActive(active: number, key: string, count: number): number | null {
  if (key === 'ArrowDown') return clampActive(active + 1, count);
  if (key === 'ArrowUp') return clampActive(active - 1, count);
  return null;
}
