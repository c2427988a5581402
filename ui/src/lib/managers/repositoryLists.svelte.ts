// The repositories the interface remembers: the open tabs, the recent list,
// the favourites, the status cache of each one's last known summary, and the
// workspaces with their sessions. Every change is written at once.
import type { RepoStatus } from '../api/types';
import {
  cachedSummaryUpdate,
  containsPath,
  dashboardEntries,
  registerStatus,
  summaryLookup,
  uniquePaths,
  withoutPath,
} from '../logic/repositoryLists';
import {
  normalizePath,
  readRepositoryLists,
  readWorkspaceState,
  type RepositorySummary,
  STORAGE,
  type WorkspaceState,
  writeRepositoryLists,
} from '../logic/storage';
import {
  selectedWorkspace,
  sessionInUse,
  withRepositoryInSelected,
  withSavedWorkspace,
  withSession,
} from '../logic/workspaces';
import { recordUsage } from '../usage';

export { RECENT_LIMIT } from '../logic/repositoryLists';

export class RepositoryLists {
  tabs = $state.raw<RepositorySummary[]>([]);
  recent = $state.raw<string[]>([]);
  favorites = $state.raw<string[]>([]);
  statusCache = $state.raw<Record<string, RepositorySummary>>({});
  workspaceState = $state.raw<WorkspaceState>({
    selectedId: '',
    workspaces: [],
    defaultSession: { openPaths: [], activePath: '' },
  });
  // The shell's active repository, which the session remembers.
  activePath: () => string = () => '';
  now: () => number = () => Date.now();

  get selectedWorkspace() {
    return selectedWorkspace(this.workspaceState);
  }
  get session() {
    return sessionInUse(this.workspaceState);
  }
  get entries() {
    return dashboardEntries(
      this.tabs,
      this.recent,
      this.favorites,
      this.workspaceState.workspaces,
      this.statusCache,
    );
  }

  // Start: the stored lists, then the workspaces, whose session decides the tabs.
  load(): void {
    const stored = readRepositoryLists();
    this.statusCache = stored.statusCache;
    const open = uniquePaths(stored.open);
    this.tabs = open.map((path) => this.summary(path));
    this.recent = uniquePaths([...stored.recent, ...stored.open]);
    this.favorites = uniquePaths(stored.favorites);
    this.workspaceState = readWorkspaceState(open);
    this.tabs = this.session.openPaths.map((path) => this.summary(path));
    this.saveSession();
  }

  summary(path: string): RepositorySummary {
    return summaryLookup(path, this.tabs, this.statusCache);
  }

  isOpen(path: string): boolean {
    return containsPath(
      this.tabs.map((tab) => tab.path),
      path,
    );
  }

  register(path: string, status: RepoStatus): void {
    this.workspaceState = withRepositoryInSelected(this.workspaceState, path);
    const next = registerStatus(
      { tabs: this.tabs, recent: this.recent, cache: this.statusCache },
      path,
      status,
      this.now(),
    );
    this.tabs = next.tabs;
    this.recent = next.recent;
    this.statusCache = next.cache;
    this.save();
  }

  updateCachedSummary(path: string, status: RepoStatus): void {
    const next = cachedSummaryUpdate(this.tabs, this.statusCache, path, status);
    if (!next) return;
    this.tabs = next.tabs;
    this.statusCache = next.cache;
    STORAGE.repoStatusCache.write(this.statusCache);
  }

  setTabs(tabs: RepositorySummary[]): void {
    this.tabs = tabs;
    this.save();
  }

  toggleFavourite(path: string): void {
    const removing = containsPath(this.favorites, path);
    this.favorites = removing
      ? withoutPath(this.favorites, path)
      : uniquePaths([path, ...this.favorites]);
    this.save();
    recordUsage(removing ? 'repository_favorite_removed' : 'repository_favorite_added', {
      favorite_repositories: this.favorites.length,
    });
  }

  removeRecent(path: string): void {
    this.recent = withoutPath(this.recent, path);
    this.save();
    recordUsage('repository_removed_from_recent', { recent_repositories: this.recent.length });
    if (!this.isOpen(path) && !containsPath(this.favorites, path)) this.forgetStatus(path);
  }

  // Also for a repository that can no longer be read: its last known state
  // would show a deleted folder as clean.
  forgetStatus(path: string): void {
    const key = normalizePath(path);
    if (!(key in this.statusCache)) return;
    const cache = { ...this.statusCache };
    delete cache[key];
    this.statusCache = cache;
    STORAGE.repoStatusCache.write(cache);
  }

  saveSession(): void {
    this.workspaceState = withSession(
      this.workspaceState,
      this.tabs.map((tab) => tab.path),
      this.activePath(),
    );
    STORAGE.workspaces.write(this.workspaceState);
  }

  save(): void {
    this.saveSession();
    writeRepositoryLists({
      open: this.tabs.map((tab) => tab.path),
      recent: this.recent,
      favorites: this.favorites,
      statusCache: this.statusCache,
    });
  }

  // Switches the session: the tabs become the new session's open paths.
  selectWorkspace(id: string): void {
    this.saveSession();
    this.workspaceState = { ...this.workspaceState, selectedId: id };
    this.tabs = this.session.openPaths.map((path) => this.summary(path));
    this.save();
  }

  // Returns whether a workspace was created (the shell then selects it).
  saveWorkspace(id: string, name: string, repositories: string[]): string | null {
    this.saveSession();
    const saved = withSavedWorkspace(this.workspaceState, id, name, repositories);
    this.workspaceState = saved.state;
    if (saved.created) {
      STORAGE.workspaces.write(this.workspaceState);
      return saved.workspace.id;
    }
    if (this.workspaceState.selectedId === saved.workspace.id)
      this.tabs = this.tabs.filter((tab) => containsPath(saved.workspace.repositories, tab.path));
    this.save();
    return null;
  }

  removeWorkspace(id: string): void {
    this.workspaceState = {
      ...this.workspaceState,
      workspaces: this.workspaceState.workspaces.filter((workspace) => workspace.id !== id),
    };
    this.saveSession();
  }
}
