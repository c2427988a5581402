// The shell's views and repository tabs: switching views, selecting,
// closing and reordering tabs, the tab menu, and switching workspaces.
// Every operation does nothing while a user operation is busy.
import { connectedProviderCount, type StoredIntegrations } from '../logic/integrations';
import { containsPath } from '../logic/repositoryLists';
import { samePath } from '../logic/storage';
import { closePlan, reorderedTabs, tabMenuPosition } from '../logic/tabs';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';
import type { RepositoryLists } from './repositoryLists.svelte';

export interface NavigationDeps {
  busy: BusyState;
  repository: RepositoryState;
  lists: RepositoryLists;
  statusPass: () => void;
  // The stored hosting accounts, read when the Review Center opens.
  integrations: () => StoredIntegrations;
}

export interface TabMenu {
  path: string;
  x: number;
  y: number;
}

export class Navigation {
  tabMenu = $state<TabMenu | null>(null);
  // What the Review Center starts with: a badge names its repository and
  // account, the switcher and the shortcut nothing.
  reviewQuery = $state('');
  reviewSourceId = $state('');
  #deps: NavigationDeps;

  constructor(deps: NavigationDeps) {
    this.#deps = deps;
  }

  get #busy(): boolean {
    return this.#deps.busy.busy;
  }

  isActiveTab(path: string): boolean {
    const { repository } = this.#deps;
    return repository.view === 'repository' && repository.isActive(path);
  }

  closeTabMenu(): void {
    this.tabMenu = null;
  }

  openDashboard(): void {
    if (this.#busy) return;
    const { repository, lists } = this.#deps;
    repository.view = 'management';
    this.tabMenu = null;
    recordUsage('repository_management_opened', {
      open_repositories: lists.tabs.length,
      recent_repositories: lists.recent.length,
      favorite_repositories: lists.favorites.length,
    });
    this.#deps.statusPass();
  }

  // The active repository's tab, else the first; the folder dialog when
  // there is no tab at all (the shortcut passes `orFolder` false).
  async openRepositories(orFolder = true): Promise<void> {
    if (this.#busy) return;
    const { repository, lists } = this.#deps;
    const tab =
      lists.tabs.find((entry) => repository.isActive(entry.path)) ?? lists.tabs[0] ?? null;
    if (tab) await this.selectTab(tab.path);
    else if (orFolder) await repository.openFolder();
  }

  openReviewCenter(query = '', sourceId = ''): void {
    if (this.#busy) return;
    this.tabMenu = null;
    this.reviewQuery = query;
    this.reviewSourceId = sourceId;
    this.#deps.repository.view = 'review-center';
    recordUsage('review_center_opened', {
      integrations: connectedProviderCount(this.#deps.integrations()),
    });
  }

  openIssues(): void {
    this.tabMenu = null;
    this.#deps.repository.view = 'issues';
  }

  async selectTab(path: string): Promise<void> {
    if (this.#busy) return;
    const { repository, lists } = this.#deps;
    if (this.isActiveTab(path)) return;
    this.tabMenu = null;
    recordUsage('repository_tab_selected', { open_repositories: lists.tabs.length });
    await repository.open(path);
  }

  reorderTabs(dragged: string, target: string, after: boolean): void {
    if (this.#busy) return;
    const tabs = reorderedTabs(this.#deps.lists.tabs, dragged, target, after);
    if (!tabs) return;
    this.tabMenu = null;
    this.#deps.lists.setTabs(tabs);
  }

  async closeTab(path: string, toDashboard = false): Promise<void> {
    if (this.#busy) return;
    this.tabMenu = null;
    const { repository, lists } = this.#deps;
    const plan = closePlan(lists.tabs, path, repository.activePath);
    if (!plan) return;
    lists.setTabs(plan.remaining);
    recordUsage('repository_tab_closed', {
      open_repositories: plan.remaining.length,
      was_active: plan.wasActive ? 1 : 0,
    });
    if (!plan.wasActive) return;
    repository.invalidateOpenings();
    if (toDashboard || !plan.neighbour) {
      repository.reset(true);
      repository.view = 'management';
      lists.saveSession();
      return;
    }
    repository.reset(true);
    repository.activePath = plan.neighbour.path;
    await repository.open(plan.neighbour.path);
  }

  async closeOtherTabs(path: string): Promise<void> {
    const { repository, lists } = this.#deps;
    const tab = lists.tabs.find((entry) => samePath(entry.path, path));
    if (this.#busy || !tab || lists.tabs.length < 2) return;
    this.tabMenu = null;
    const closed = lists.tabs.length - 1;
    lists.setTabs([tab]);
    recordUsage('repository_tabs_closed', {
      mode: 'others',
      closed_tabs: closed,
      open_repositories: 1,
    });
    if (!repository.isActive(tab.path)) await repository.open(tab.path);
  }

  async closeTabsToRight(path: string): Promise<void> {
    const { repository, lists } = this.#deps;
    const index = lists.tabs.findIndex((entry) => samePath(entry.path, path));
    if (this.#busy || index < 0 || index === lists.tabs.length - 1) return;
    this.tabMenu = null;
    const kept = lists.tabs.slice(0, index + 1);
    const closed = lists.tabs.length - kept.length;
    lists.setTabs(kept);
    recordUsage('repository_tabs_closed', {
      mode: 'right',
      closed_tabs: closed,
      open_repositories: kept.length,
    });
    const paths = kept.map((tab) => tab.path);
    if (!containsPath(paths, repository.activePath)) await repository.open(kept[index].path);
  }

  openTabMenu(path: string, event: MouseEvent): void {
    event.preventDefault();
    event.stopPropagation();
    if (this.#busy) return;
    const place = tabMenuPosition(event.clientX, event.clientY, innerWidth, innerHeight);
    this.tabMenu = { path, ...place };
  }

  async selectWorkspace(id: string): Promise<void> {
    const { repository, lists } = this.#deps;
    if (this.#busy || lists.workspaceState.selectedId === id) return;
    const fromDashboard = repository.view === 'management';
    lists.saveSession();
    repository.invalidateOpenings();
    this.tabMenu = null;
    repository.reset(true);
    lists.selectWorkspace(id);
    repository.view = 'management';
    const active = lists.session.activePath;
    if (!fromDashboard && active !== '') await repository.open(active);
  }

  async saveWorkspace(id: string, name: string, repositories: string[]): Promise<void> {
    const { repository, lists } = this.#deps;
    if (this.#busy) return;
    const created = lists.saveWorkspace(id, name, repositories);
    if (created) {
      await this.selectWorkspace(created);
      return;
    }
    const selected = lists.selectedWorkspace;
    if (
      selected?.id === id &&
      repository.activePath !== '' &&
      !containsPath(selected.repositories, repository.activePath)
    ) {
      repository.invalidateOpenings();
      repository.reset(true);
      repository.view = 'management';
      lists.save();
    }
  }

  async deleteWorkspace(): Promise<void> {
    const { lists } = this.#deps;
    const id = lists.workspaceState.selectedId;
    if (this.#busy || id === '') return;
    await this.selectWorkspace('');
    lists.removeWorkspace(id);
  }

  // Ctrl+1 … Ctrl+4; the caller has checked the blocking overlays.
  async switchToView(number: number): Promise<void> {
    const { repository } = this.#deps;
    const view = (['management', 'repository', 'review-center', 'issues'] as const)[number - 1];
    if (!view || repository.view === view) return;
    this.tabMenu = null;
    if (number === 1) this.openDashboard();
    else if (number === 2) await this.openRepositories(false);
    else if (number === 3) this.openReviewCenter();
    else this.openIssues();
  }
}
