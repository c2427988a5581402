// Rules of the remembered repositories: unique path lists, summaries,
// registering an opened repository, the cached summaries that background
// passes refresh, and what the dashboard lists.
import type { RepoStatus } from '../api/types';
import { dashboardText } from '../texts/components/dashboard';
import type { Language } from '../texts/language';
import { normalizePath, type RepositorySummary, samePath, type Workspace } from './storage';

export const RECENT_LIMIT = 40;

export type StatusCache = Record<string, RepositorySummary>;

export function repositoryName(path: string): string {
  return (
    path
      .trim()
      .split(/[/\\]/)
      .filter((part) => part !== '')
      .pop() ?? path
  );
}

// Trimmed, without empty entries, the first of equal paths kept.
export function uniquePaths(paths: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of paths) {
    const path = entry.trim();
    if (path === '' || seen.has(normalizePath(path))) continue;
    seen.add(normalizePath(path));
    out.push(path);
  }
  return out;
}

export const containsPath = (paths: readonly string[], path: string) =>
  paths.some((entry) => samePath(entry, path));

export const withoutPath = (paths: readonly string[], path: string) =>
  paths.filter((entry) => !samePath(entry, path));

export function emptySummary(path: string): RepositorySummary {
  return {
    path,
    name: repositoryName(path),
    branch: null,
    ahead: 0,
    behind: 0,
    changed: 0,
    lastOpened: 0,
  };
}

export function summaryLookup(
  path: string,
  tabs: readonly RepositorySummary[],
  cache: StatusCache,
): RepositorySummary {
  const tab = tabs.find((entry) => samePath(entry.path, path));
  if (tab) return tab;
  const cached = cache[normalizePath(path)];
  if (cached) return { ...cached, path, name: repositoryName(path) };
  return emptySummary(path);
}

export interface ListsSnapshot {
  tabs: RepositorySummary[];
  recent: string[];
  cache: StatusCache;
}

// An applied status of the active repository: its tab is replaced (or
// appended), it moves to the front of the recent list and into the cache.
export function registerStatus(
  lists: ListsSnapshot,
  path: string,
  status: RepoStatus,
  now: number,
): ListsSnapshot {
  const index = lists.tabs.findIndex((tab) => samePath(tab.path, path));
  const summary: RepositorySummary = {
    path,
    name: repositoryName(path),
    branch: status.current_branch ?? lists.tabs[index]?.branch ?? null,
    ahead: status.ahead,
    behind: status.behind,
    changed: status.files.length,
    lastOpened: now,
  };
  const tabs =
    index >= 0
      ? lists.tabs.map((tab, position) => (position === index ? summary : tab))
      : [...lists.tabs, summary];
  return {
    tabs,
    recent: uniquePaths([path, ...lists.recent]).slice(0, RECENT_LIMIT),
    cache: { ...lists.cache, [normalizePath(path)]: summary },
  };
}

const sameSummary = (a: RepositorySummary, b: RepositorySummary) =>
  a.branch === b.branch &&
  a.ahead === b.ahead &&
  a.behind === b.behind &&
  a.changed === b.changed &&
  a.lastOpened === b.lastOpened;

// A background answer for any repository. Null when nothing changed, so that
// an unchanged repository causes no write and no redraw.
export function cachedSummaryUpdate(
  tabs: readonly RepositorySummary[],
  cache: StatusCache,
  path: string,
  status: RepoStatus,
): { tabs: RepositorySummary[]; cache: StatusCache } | null {
  const tab = tabs.find((entry) => samePath(entry.path, path));
  const cached = cache[normalizePath(path)];
  const summary: RepositorySummary = {
    path: tab?.path ?? path,
    name: repositoryName(tab?.path ?? path),
    branch: status.current_branch,
    ahead: status.ahead,
    behind: status.behind,
    changed: status.files.length,
    lastOpened: tab?.lastOpened ?? cached?.lastOpened ?? 0,
  };
  if (cached && sameSummary(cached, summary) && (!tab || sameSummary(tab, summary))) return null;
  return {
    tabs: tab ? tabs.map((entry) => (entry === tab ? summary : entry)) : [...tabs],
    cache: { ...cache, [normalizePath(path)]: summary },
  };
}

export interface DashboardRepository extends RepositorySummary {
  isOpen: boolean;
  known: boolean;
  recent: boolean;
  favorite: boolean;
}

export function dashboardEntries(
  tabs: readonly RepositorySummary[],
  recent: readonly string[],
  favorites: readonly string[],
  workspaces: readonly Workspace[],
  cache: StatusCache,
): DashboardRepository[] {
  const paths = uniquePaths([
    ...tabs.map((tab) => tab.path),
    ...recent,
    ...favorites,
    ...workspaces.flatMap((workspace) => workspace.repositories),
  ]);
  return paths.map((path) => ({
    ...summaryLookup(path, tabs, cache),
    isOpen: tabs.some((tab) => samePath(tab.path, path)),
    known: normalizePath(path) in cache,
    recent: containsPath(recent, path),
    favorite: containsPath(favorites, path),
  }));
}

export interface WorkspaceOption {
  value: string;
  label: string;
  group: string;
}

export function workspaceOptions(
  workspaces: readonly Workspace[],
  language: Language,
): WorkspaceOption[] {
  const group = 'Workspaces';
  return [
    { value: '', label: dashboardText('allRepositories', undefined, language), group },
    ...workspaces.map((workspace) => ({ value: workspace.id, label: workspace.name, group })),
  ];
}

export type CategoryId = 'open' | 'favorites' | 'recent';

export interface DashboardCategory {
  id: CategoryId;
  label: string;
  entries: DashboardRepository[];
}

export interface DashboardListing {
  categories: DashboardCategory[];
  total: number;
  withChanges: number;
}

export function dashboardListing(
  entries: readonly DashboardRepository[],
  workspace: Workspace | null,
  search: string,
  language: Language,
): DashboardListing {
  const scope = workspace
    ? entries.filter((entry) => workspace.repositories.includes(entry.path))
    : [...entries];
  const query = search.trim().toLocaleLowerCase();
  const matching = scope.filter((entry) =>
    `${entry.name} ${entry.path} ${entry.branch ?? ''}`.toLocaleLowerCase().includes(query),
  );
  return {
    categories: [
      { id: 'open', label: 'Open', entries: matching.filter((entry) => entry.isOpen) },
      {
        id: 'favorites',
        label: dashboardText('favorites', undefined, language),
        entries: matching.filter((entry) => entry.favorite),
      },
      workspace
        ? {
            id: 'recent',
            label: dashboardText('otherRepositories', undefined, language),
            entries: matching.filter((entry) => !entry.isOpen),
          }
        : {
            id: 'recent',
            label: 'Recent',
            entries: matching.filter((entry) => entry.recent && !entry.isOpen),
          },
    ],
    total: scope.length,
    withChanges: scope.filter((entry) => entry.known && entry.changed > 0).length,
  };
}
