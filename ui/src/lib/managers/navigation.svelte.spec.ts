import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { normalizeIntegrationSettings, type StoredIntegrations } from '../logic/integrations';
import { STORAGE, useStore } from '../logic/storage';
import { memoryStore, repoBundle, shellHarness } from '../testing/shell';
import { recordUsage } from '../usage';
import { Navigation } from './navigation.svelte';
import type { RepositoryLists } from './repositoryLists.svelte';

vi.mock('../usage', () => ({ recordUsage: vi.fn() }));

function setup(integrations: StoredIntegrations = normalizeIntegrationSettings(null)) {
  // Each opening asks for the status first.
  const opened: string[] = [];
  const shell = shellHarness({
    get_status: (args) => {
      opened.push(String(args.path));
      return Promise.resolve(repoBundle(String(args.path)).status);
    },
    open_repository_bundle: (args) => Promise.resolve(repoBundle(String(args.path))),
  });
  let passes = 0;
  const navigation = new Navigation({
    ...shell,
    statusPass: () => passes++,
    integrations: () => integrations,
  });
  shell.lists.load();
  return { ...shell, navigation, opened, passes: () => passes };
}

const tabPaths = (lists: RepositoryLists) => lists.tabs.map((tab) => tab.path);

let data: Map<string, string>;
beforeEach(() => (data = memoryStore()));
afterEach(() => useStore(undefined));

async function threeTabs(active: string) {
  const world = setup();
  for (const path of ['/a', '/b', '/c']) await world.repository.open(path);
  await world.navigation.selectTab(active);
  world.opened.length = 0;
  return world;
}

describe('closing tabs', () => {
  it.each([
    ['/b', '/b', '/c'],
    ['/c', '/c', '/b'],
    ['/a', '/b', null],
  ])('closing %s with %s active opens %s', async (closed, active, opens) => {
    const world = await threeTabs(active);
    await world.navigation.closeTab(closed);
    expect(world.opened).toEqual(opens ? [opens] : []);
    expect(world.repository.activePath).toBe(opens ?? active);
    expect(JSON.parse(data.get('pelvark.openRepos.v1') ?? '[]')).toEqual(
      ['/a', '/b', '/c'].filter((path) => path !== closed),
    );
  });

  it('closing the only tab, or the active one from the dashboard, shows the dashboard', async () => {
    const world = setup();
    await world.repository.open('/a');
    await world.navigation.closeTab('/a');
    expect([world.repository.view, world.repository.activePath]).toEqual(['management', '']);
    const other = await threeTabs('/b');
    await other.navigation.closeTab('/b', true);
    expect([other.repository.view, other.opened]).toEqual(['management', []]);
  });

  it('closes other tabs and tabs to the right, opening the kept tab only when needed', async () => {
    const world = await threeTabs('/c');
    await world.navigation.closeTabsToRight('/a');
    expect([tabPaths(world.lists), world.opened]).toEqual([['/a'], ['/a']]);
    const kept = await threeTabs('/b');
    await kept.navigation.closeOtherTabs('/b');
    expect([tabPaths(kept.lists), kept.opened]).toEqual([['/b'], []]);
  });

  it('does nothing while busy', async () => {
    const world = await threeTabs('/b');
    world.busy.operation = 'Pushing';
    await world.navigation.closeTab('/b');
    world.navigation.reorderTabs('/a', '/c', true);
    expect(tabPaths(world.lists)).toEqual(['/a', '/b', '/c']);
  });
});

describe('switching views', () => {
  it('Ctrl+2 without a tab does nothing, the button asks for a folder', async () => {
    const world = setup();
    let asked = 0;
    world.repository.openFolder = () => Promise.resolve(void asked++);
    await world.navigation.switchToView(2);
    expect([world.repository.view, asked]).toEqual(['management', 0]);
    await world.navigation.openRepositories();
    expect(asked).toBe(1);
  });

  it('Ctrl+2 reopens the active tab, Ctrl+1 shows the dashboard with a status pass', async () => {
    const world = await threeTabs('/b');
    await world.navigation.switchToView(1);
    expect([world.repository.view, world.passes()]).toEqual(['management', 1]);
    await world.navigation.switchToView(2);
    expect([world.repository.view, world.opened]).toEqual(['repository', ['/b']]);
    await world.navigation.switchToView(3);
    expect(world.repository.view).toBe('review-center');
  });
});

describe('the Review Center', () => {
  it('reports how many hosting services are switched on with a stored token', () => {
    const on = { enabled: true, tokenStored: true };
    const settings = normalizeIntegrationSettings({
      providers: {
        github: on,
        gitea: { ...on, baseUrl: 'https://gitea.example.org' },
        gitlab: { enabled: true, tokenStored: false },
      },
      azureDevOpsOrganizations: [{ id: 'a', ...on }],
    });
    setup(settings).navigation.openReviewCenter('owner/app', 'github');
    expect(recordUsage).toHaveBeenLastCalledWith('review_center_opened', { integrations: 3 });
  });
});

describe('workspaces', () => {
  it('a new workspace is selected at once with no tabs, and gathers what is opened in it', async () => {
    const world = await threeTabs('/a');
    world.repository.view = 'management';
    await world.navigation.saveWorkspace('', 'Team', ['/a', '/b']);
    const id = world.lists.workspaceState.selectedId;
    expect(id).toMatch(/^workspace-/);
    expect([world.lists.tabs, world.repository.activePath, world.repository.view]).toEqual([
      [],
      '',
      'management',
    ]);
    await world.repository.open('/d');
    await world.repository.open('/a');
    expect(world.lists.selectedWorkspace?.repositories).toEqual(['/a', '/b', '/d']);
    expect(tabPaths(world.lists)).toEqual(['/d', '/a']);
    // Back to all repositories from the repository view: the earlier tabs
    // return and their active repository opens.
    await world.navigation.selectWorkspace('');
    expect(tabPaths(world.lists)).toEqual(['/a', '/b', '/c']);
    expect([world.repository.view, world.repository.activePath]).toEqual(['repository', '/a']);
  });

  it('switching from the repository view opens the workspace’s active repository', async () => {
    const world = await threeTabs('/a');
    world.repository.view = 'management';
    await world.navigation.saveWorkspace('', 'Team', ['/b', '/c']);
    await world.repository.open('/c');
    await world.navigation.selectWorkspace('');
    await world.navigation.selectTab('/a');
    await world.navigation.selectWorkspace(world.lists.workspaceState.workspaces[0].id);
    expect([world.repository.view, world.repository.activePath]).toEqual(['repository', '/c']);
  });

  it('editing the selected workspace to exclude the active repository shows the dashboard', async () => {
    const world = setup();
    await world.navigation.saveWorkspace('', 'Team', ['/a', '/b']);
    await world.repository.open('/a');
    await world.repository.open('/b');
    const id = world.lists.workspaceState.selectedId;
    await world.navigation.saveWorkspace(id, 'Team', ['/a']);
    expect([tabPaths(world.lists), world.repository.view, world.repository.activePath]).toEqual([
      ['/a'],
      'management',
      '',
    ]);
    await world.navigation.deleteWorkspace();
    expect([world.lists.workspaceState.selectedId, world.lists.workspaceState.workspaces]).toEqual([
      '',
      [],
    ]);
  });

  it('tabs, recent list, favourites and the session come back after a restart', async () => {
    const world = await threeTabs('/b');
    world.lists.toggleFavourite('/c');
    const again = setup();
    expect(tabPaths(again.lists)).toEqual(['/a', '/b', '/c']);
    expect(again.lists.recent).toEqual(['/b', '/c', '/a']);
    expect(again.lists.favorites).toEqual(['/c']);
    expect(again.lists.session.activePath).toBe('/b');
    expect(STORAGE.workspaces.read()?.defaultSession.activePath).toBe('/b');
  });

  it('forgets the cached status of a removed recent entry that is neither open nor a favourite', async () => {
    const world = await threeTabs('/a');
    await world.navigation.closeTab('/c');
    world.lists.removeRecent('/c');
    world.lists.removeRecent('/b');
    expect(Object.keys(world.lists.statusCache).sort()).toEqual(['/a', '/b']);
    expect(world.lists.recent).toEqual(['/a']);
  });
});
