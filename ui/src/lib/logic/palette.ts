// The command palette's items and their filtering. The search texts of the
// long lists (branches, files, commits) are built once per input list, so a
// keystroke only runs substring tests; whether an item is disabled is decided
// for the few items shown, from the current repository and busy state.
import type { CommitInfo, GitBranch, RepositoryFileEntry } from '../api/types';
import { pick, type Language } from '../texts/language';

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

interface ActionText {
  title: [string, string];
  subtitle: [string, string];
  needsRepository: boolean;
}

const ACTIONS: Record<ActionId, ActionText> = {
  fetch: {
    title: ['Fetch', 'Fetch'],
    subtitle: ['Download remote changes', 'Remote-Änderungen herunterladen'],
    needsRepository: true,
  },
  pull: {
    title: ['Pull', 'Pull'],
    subtitle: ['Download and integrate changes', 'Änderungen herunterladen und integrieren'],
    needsRepository: true,
  },
  push: {
    title: ['Push', 'Push'],
    subtitle: ['Publish local commits', 'Lokale Commits veröffentlichen'],
    needsRepository: true,
  },
  refresh: {
    title: ['Refresh repository', 'Repository aktualisieren'],
    subtitle: ['Reload status and history', 'Status und Verlauf neu laden'],
    needsRepository: true,
  },
  search: {
    title: ['Global code search', 'Globale Codesuche'],
    subtitle: ['Search code and file history', 'Code und Dateiverlauf durchsuchen'],
    needsRepository: true,
  },
  compare: {
    title: ['Compare branches or commits', 'Branches oder Commits vergleichen'],
    subtitle: ['Diff two complete revisions', 'Zwei vollständige Stände vergleichen'],
    needsRepository: true,
  },
  reflog: {
    title: ['Reflog', 'Reflog'],
    subtitle: ['Find and recover lost commits', 'Verlorene Commits finden und wiederherstellen'],
    needsRepository: true,
  },
  rebase: {
    title: ['Interactive Rebase', 'Interactive Rebase'],
    subtitle: ['Edit commit history', 'Commit-Verlauf bearbeiten'],
    needsRepository: true,
  },
  bisect: {
    title: ['Git Bisect', 'Git Bisect'],
    subtitle: ['Find a bad commit step by step', 'Fehlerhaften Commit Schritt für Schritt finden'],
    needsRepository: true,
  },
  worktrees: {
    title: ['Worktrees', 'Worktrees'],
    subtitle: ['Manage linked working trees', 'Verknüpfte Arbeitsverzeichnisse verwalten'],
    needsRepository: true,
  },
  sync: {
    title: ['Configure synchronization', 'Synchronisierung konfigurieren'],
    subtitle: ['Remote, upstream and pull strategy', 'Remote, Upstream und Pull-Strategie'],
    needsRepository: true,
  },
  settings: {
    title: ['Settings', 'Einstellungen'],
    subtitle: ['Appearance, language and behavior', 'Darstellung, Sprache und Verhalten'],
    needsRepository: false,
  },
  'ai-settings': {
    title: ['AI Settings', 'AI Settings'],
    subtitle: ['Configure provider and model', 'Anbieter und Modell einrichten'],
    needsRepository: false,
  },
  help: {
    title: ['Open help', 'Hilfe öffnen'],
    subtitle: ['Git documentation and keyboard shortcuts', 'Git-Dokumentation und Tastenkürzel'],
    needsRepository: false,
  },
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
    const text = ACTIONS[action];
    const title = pick(language, ...text.title);
    const subtitle = pick(language, ...text.subtitle);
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
      const text = ACTIONS[entry.action];
      return {
        ...base,
        title: pick(language, ...text.title),
        subtitle: pick(language, ...text.subtitle),
        disabled:
          (text.needsRepository && (!hasRepository || isBusy)) || !state.available(entry.action),
      };
    }
    case 'branch': {
      const { branch } = entry;
      const subtitle = branch.current
        ? pick(language, 'Current branch', 'Aktueller Branch')
        : branch.remote
          ? pick(language, 'Check out remote branch', 'Remote-Branch auschecken')
          : pick(language, 'Check out branch', 'Branch auschecken');
      return {
        ...base,
        title: branch.name,
        subtitle,
        disabled: isBusy || branch.current,
        badge: branch.current && !isBusy ? pick(language, 'CURRENT', 'AKTUELL') : '',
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
        title:
          entry.commit.summary || pick(language, 'No commit message', 'Keine Commit-Nachricht'),
        subtitle: `${entry.commit.short_hash} · ${entry.commit.author_name}`,
        disabled: false,
      };
  }
}

export const GROUP_LABELS: Record<PaletteGroup, [string, string]> = {
  actions: ['Actions', 'Aktionen'],
  branches: ['Branches', 'Branches'],
  files: ['Files', 'Dateien'],
  commits: ['Loaded commits', 'Geladene Commits'],
};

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
