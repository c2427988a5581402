import { describe, expect, it } from 'vitest';
import { repoStatus } from '../testing/shell';
import {
  cachedSummaryUpdate,
  dashboardEntries,
  dashboardListing,
  registerStatus,
  repositoryName,
  summaryLookup,
  uniquePaths,
  workspaceOptions,
} from './repositoryLists';
import type { RepositorySummary, Workspace } from './storage';

const status = (branch: string | null, changed = 0, ahead = 0, behind = 0) =>
  repoStatus('', { branch, changed, ahead, behind });

const summary = (path: string, extra: Partial<RepositorySummary> = {}): RepositorySummary => ({
  path,
  name: repositoryName(path),
  branch: 'main',
  ahead: 0,
  behind: 0,
  changed: 0,
  lastOpened: 5,
  ...extra,
});

describe('paths and summaries', () => {
  it('keeps the first of equal paths, trimmed, and compares case and separators exactly', () => {
    expect(uniquePaths([' /a ', '', '/a', '/A', '/b\\c', '/b/c', '  '])).toEqual([
      '/a',
      '/A',
      '/b\\c',
      '/b/c',
    ]);
  });

  it.each([
    ['/home/me/app', 'app'],
    ['/home/me/app/', 'app'],
    ['C:\\Work\\App', 'App'],
    ['/', '/'],
  ])('names %s as %s', (path, name) => expect(repositoryName(path)).toBe(name));

  it('looks up the tab first, then the cache with the given path, then a blank summary', () => {
    const tabs = [summary('/t', { branch: 'tab' })];
    const cache = { '/c': summary('/c', { branch: 'dev', name: 'stale' }) };
    expect(summaryLookup(' /t', tabs, cache).branch).toBe('tab');
    expect(summaryLookup(' /c ', tabs, cache)).toMatchObject({
      path: ' /c ',
      name: 'c',
      branch: 'dev',
    });
    expect(summaryLookup('/n', tabs, cache)).toEqual({
      path: '/n',
      name: 'n',
      branch: null,
      ahead: 0,
      behind: 0,
      changed: 0,
      lastOpened: 0,
    });
  });
});

describe('register', () => {
  const fill = (count: number) => Array.from({ length: count }, (_, index) => `/r${index}`);

  it('drops the oldest recent entry at the 41st and moves a reopened one to the front', () => {
    const full = { tabs: [], recent: fill(40), cache: {} };
    const added = registerStatus(full, '/new', status('main'), 9);
    expect(added.recent).toHaveLength(40);
    expect(added.recent[0]).toBe('/new');
    expect(added.recent).not.toContain('/r39');
    const again = registerStatus(added, '/r20', status('main'), 10);
    expect(again.recent).toHaveLength(40);
    expect(again.recent.slice(0, 2)).toEqual(['/r20', '/new']);
    expect(again.recent.filter((path) => path === '/r20')).toHaveLength(1);
  });

  it('replaces the tab in place, keeps a known branch on a detached head, and caches it', () => {
    const lists = {
      tabs: [summary('/a'), summary('/b', { branch: 'topic' })],
      recent: [],
      cache: {},
    };
    const next = registerStatus(lists, '/b', status(null, 3, 1, 2), 42);
    expect(next.tabs.map((tab) => tab.path)).toEqual(['/a', '/b']);
    expect(next.tabs[1]).toEqual(
      summary('/b', { branch: 'topic', changed: 3, ahead: 1, behind: 2, lastOpened: 42 }),
    );
    expect(next.cache['/b']).toBe(next.tabs[1]);
    expect(registerStatus(lists, '/c', status('main'), 1).tabs.map((tab) => tab.path)).toEqual([
      '/a',
      '/b',
      '/c',
    ]);
  });
});

describe('update-cached-summary', () => {
  it('changes nothing when branch, counts and last-opened time are already known', () => {
    const tabs = [summary('/a', { changed: 1 })];
    expect(
      cachedSummaryUpdate(tabs, { '/a': summary('/a', { changed: 1 }) }, '/a', status('main', 1)),
    ).toBeNull();
  });

  it('keeps the last-opened time of the tab, else the cache, and never reorders', () => {
    const tabs = [summary('/a', { lastOpened: 7 }), summary('/b')];
    const next = cachedSummaryUpdate(tabs, {}, '/a', status('main', 2));
    expect(next?.tabs.map((tab) => [tab.path, tab.changed, tab.lastOpened])).toEqual([
      ['/a', 2, 7],
      ['/b', 0, 5],
    ]);
    const other = cachedSummaryUpdate(
      tabs,
      { '/x': summary('/x', { lastOpened: 3 }) },
      '/x',
      status('dev'),
    );
    expect(other?.cache['/x']).toMatchObject({ branch: 'dev', lastOpened: 3 });
    expect(other?.tabs).toEqual(tabs);
    expect(cachedSummaryUpdate([], {}, '/new', status('main'))?.cache['/new'].lastOpened).toBe(0);
  });
});

describe('dashboard', () => {
  const workspace: Workspace = {
    id: 'workspace-1',
    name: 'Team',
    repositories: ['/w', '/open'],
    openPaths: [],
    activePath: '',
  };
  const entries = dashboardEntries(
    [summary('/open', { changed: 2 })],
    ['/recent', '/open'],
    ['/fav', '/recent'],
    [workspace],
    {
      '/open': summary('/open', { changed: 2 }),
      '/recent': summary('/recent', { branch: 'feature', changed: 1 }),
    },
  );

  it('lists tabs, recent, favourites and workspace repositories once each with their flags', () => {
    expect(
      entries.map((entry) => [entry.path, entry.isOpen, entry.known, entry.recent, entry.favorite]),
    ).toEqual([
      ['/open', true, true, true, false],
      ['/recent', false, true, true, true],
      ['/fav', false, false, false, true],
      ['/w', false, false, false, false],
    ]);
  });

  it('sorts into categories and counts the scope, not the query', () => {
    const all = dashboardListing(entries, null, '', 'en');
    expect(
      all.categories.map((category) => [
        category.label,
        category.entries.map((entry) => entry.path),
      ]),
    ).toEqual([
      ['Open', ['/open']],
      ['Favorites', ['/recent', '/fav']],
      ['Recent', ['/recent']],
    ]);
    expect([all.total, all.withChanges]).toEqual([4, 2]);
    const found = dashboardListing(entries, null, '  FEATURE ', 'de');
    expect(found.categories.map((category) => [category.label, category.entries.length])).toEqual([
      ['Open', 0],
      ['Favoriten', 1],
      ['Recent', 1],
    ]);
    expect(found.total).toBe(4);
    const scoped = dashboardListing(entries, workspace, '', 'de');
    expect(scoped.categories[2]).toMatchObject({ label: 'Weitere Repositories' });
    expect(scoped.categories[2].entries.map((entry) => entry.path)).toEqual(['/w']);
    expect([scoped.total, scoped.withChanges]).toEqual([2, 1]);
  });

  it('offers all repositories first, then each workspace', () => {
    expect(
      workspaceOptions([workspace], 'de').map((option) => [option.value, option.label]),
    ).toEqual([
      ['', 'Alle Repositories'],
      ['workspace-1', 'Team'],
    ]);
  });
});
