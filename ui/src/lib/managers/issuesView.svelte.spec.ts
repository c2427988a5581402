import { beforeEach, describe, expect, it } from 'vitest';
import type { IntegrationIssuePage } from '../api/types';
import { defaultIntegrations, type StoredIntegrations } from '../logic/integrations';
import { sourceKey } from '../logic/issues';
import { readRaw, STORAGE, writeRaw } from '../logic/storage';
import { issue, token } from '../testing/hosting';
import { memoryStore, shellHarness, type Handler } from '../testing/shell';
import { issuePageCache } from './hostingMemory';
import { IssuesViewState } from './issuesView.svelte';

const GITHUB = {
  id: 'github',
  provider: 'github',
  label: 'GitHub',
  baseUrl: 'https://github.com',
} as const;
const AZURE = {
  id: 'azure-devops:o1',
  provider: 'azure-devops',
  label: 'Contoso',
  baseUrl: 'https://dev.azure.com/contoso',
  accountId: 'o1',
} as const;

function integrations(): StoredIntegrations {
  const settings = defaultIntegrations();
  settings.providers.github = { ...settings.providers.github, enabled: true, tokenStored: true };
  settings.azureDevOpsOrganizations.push({
    id: 'o1',
    name: 'Contoso',
    enabled: true,
    baseUrl: AZURE.baseUrl,
    username: 'me',
    tokenStored: true,
  });
  return settings;
}

const page = (
  ids: string[],
  nextCursor: string | null = null,
  change = {},
): IntegrationIssuePage => ({
  issues: ids.map((id) => issue(id, change)),
  nextCursor,
});

function setup(handlers: Record<string, Handler>, credential: typeof token | null = token) {
  const shell = shellHarness(handlers);
  const ticks: (() => void)[] = [];
  const view = new IssuesViewState({
    call: shell.call,
    loadCredential: () => Promise.resolve(credential),
    integrations,
    language: () => 'en',
    timers: { every: (_, run) => (ticks.push(run), () => undefined) },
  });
  return { ...shell, view, ticks };
}

// A handler whose answers the test releases one by one.
function held() {
  const waiting: ((value: unknown) => void)[] = [];
  const handler: Handler = () => new Promise((resolve) => waiting.push(resolve));
  const release = async (value: unknown) => {
    await settle();
    waiting.shift()!(value);
    await settle();
  };
  return { handler, release };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  memoryStore();
  issuePageCache.clear();
});

describe('loading pages', () => {
  it('shows the cached page and stored filters at once, then refreshes; "Load more" appends', async () => {
    const key = sourceKey(AZURE);
    STORAGE.issues.write({ sourceId: AZURE.id, viewMode: 'list' });
    issuePageCache.set(key, { issues: [issue('old')], nextCursor: null });
    const filters = { stateFilter: 'Active', repositoryFilter: '', query: 'x' };
    writeRaw(`quarn.issues.v1:${key}`, JSON.stringify(filters));
    const first = held();
    const shell = setup({ list_integration_issues: first.handler });
    shell.view.show();
    expect(shell.view.issues.map((entry) => entry.id)).toEqual(['old']);
    expect(shell.view.filters).toEqual(filters);
    expect(shell.view.loading).toBe(true);
    await first.release(page(['1', '2'], 'c2'));
    await settle();
    expect(shell.view.issues.map((entry) => entry.id)).toEqual(['1', '2']);
    const [, args] = shell.commands('list_integration_issues')[0];
    expect(args).toEqual({
      provider: 'azure-devops',
      baseUrl: AZURE.baseUrl,
      username: 'me',
      token: 'tok',
      cursor: null,
    });

    const more = shell.view.loadMore();
    await first.release(page(['3', '1'], null, { title: 'again' }));
    await more;
    expect(shell.commands('list_integration_issues')[1][1].cursor).toBe('c2');
    expect(shell.view.issues.map((entry) => [entry.id, entry.title])).toEqual([
      ['1', 'again'],
      ['2', 'Issue 2'],
      ['3', 'again'],
    ]);
    expect(issuePageCache.get(key)?.issues).toHaveLength(3);
    expect(shell.view.nextCursor).toBeNull();
  });

  it('stores the filters under the source key and the choice under the plain key', () => {
    const shell = setup({ list_integration_issues: () => Promise.resolve(page([])) });
    shell.view.show();
    shell.view.setFilters({ query: 'bug' });
    shell.view.setViewMode('board');
    expect(JSON.parse(readRaw(`quarn.issues.v1:${sourceKey(GITHUB)}`)!)).toEqual({
      stateFilter: '',
      repositoryFilter: '',
      query: 'bug',
    });
    expect(STORAGE.issues.read()).toEqual({ sourceId: 'github', viewMode: 'board' });
  });

  it('drops the answer for a source that is no longer shown, and shows the other one cached', async () => {
    const slow = held();
    issuePageCache.set(sourceKey(AZURE), { issues: [issue('az')], nextCursor: null });
    const shell = setup({ list_integration_issues: slow.handler });
    shell.view.show();
    shell.view.selectSource(AZURE.id);
    expect(shell.view.issues.map((entry) => entry.id)).toEqual(['az']);
    await slow.release(page(['gh']));
    await settle();
    expect(shell.view.issues.map((entry) => entry.id)).toEqual(['az']);
    expect(issuePageCache.has(sourceKey(GITHUB))).toBe(false);
    await slow.release(page(['az2']));
    await settle();
    expect(shell.view.issues.map((entry) => entry.id)).toEqual(['az2']);
  });

  it.each([
    ['no token', null, 'No token stored for this integration.'],
    ['the service refusing', token, 'GitHub returned 401: Bad credentials'],
  ])('shows %s as the load error and keeps the list', async (_, credential, expected) => {
    issuePageCache.set(sourceKey(GITHUB), { issues: [issue('kept')], nextCursor: null });
    const shell = setup(
      {
        list_integration_issues: () =>
          Promise.reject(new Error('GitHub returned 401: Bad credentials')),
      },
      credential,
    );
    shell.view.show();
    await settle();
    expect(shell.view.loadError).toBe(expected);
    expect(shell.view.issues.map((entry) => entry.id)).toEqual(['kept']);
    expect(shell.view.loading).toBe(false);
  });

  it('fails with its own text when the limit is reached', async () => {
    const shell = shellHarness({ list_integration_issues: () => new Promise(() => undefined) });
    const view = new IssuesViewState({
      call: shell.call,
      loadCredential: () => Promise.resolve(token),
      integrations,
      language: () => 'de',
      limit: (work, ms, message) => (ms === 40_000 ? Promise.reject(new Error(message)) : work),
      timers: { every: () => () => undefined },
    });
    view.show();
    await settle();
    expect(view.loadError).toBe('Zeitüberschreitung beim Laden.');
  });

  it('refreshes every 180 s only while idle', async () => {
    const slow = held();
    const shell = setup({ list_integration_issues: slow.handler });
    shell.view.show();
    shell.ticks[0]();
    await settle();
    expect(shell.commands('list_integration_issues')).toHaveLength(1);
    await slow.release(page([]));
    await settle();
    shell.ticks[0]();
    await settle();
    expect(shell.commands('list_integration_issues')).toHaveLength(2);
  });
});

describe('state actions', () => {
  it('hides "Close issue" after a close even when the service answers another state', async () => {
    const shell = setup({
      list_integration_issues: () => Promise.resolve(page(['1'])),
      close_integration_issue: () => Promise.resolve('resolved'),
    });
    shell.view.show();
    await settle();
    shell.view.select('1');
    expect(shell.view.canClose).toBe(true);
    await shell.view.changeState();
    expect(shell.commands('close_integration_issue')[0][1]).toMatchObject({
      repository: 'team/app',
      number: 1,
    });
    expect(shell.view.selectedIssue?.state).toBe('resolved');
    expect(issuePageCache.get(sourceKey(GITHUB))?.issues[0].state).toBe('resolved');
    expect(shell.view.closeOffered).toBe(false);
  });

  it('shows a refused close in the detail panel', async () => {
    const shell = setup({
      list_integration_issues: () => Promise.resolve(page(['1'])),
      close_integration_issue: () =>
        Promise.reject(new Error('The provider did not confirm the closed state.')),
    });
    shell.view.show();
    await settle();
    shell.view.select('1');
    await shell.view.changeState();
    expect(shell.view.actionError).toBe(
      'Could not change state. Check write permissions and transition rules. The provider did not confirm the closed state.',
    );
    expect(shell.view.changing).toBeNull();
  });

  it('loads the Azure DevOps states, presets the current one and applies another', async () => {
    STORAGE.issues.write({ sourceId: AZURE.id, viewMode: 'list' });
    const shell = setup({
      list_integration_issues: () =>
        Promise.resolve(page(['5'], null, { state: 'New', repositoryName: 'Shop' })),
      list_azure_issue_states: () => Promise.resolve(['New', 'Active', 'Closed']),
      set_azure_issue_state: (args) => Promise.resolve(args.state),
    });
    shell.view.show();
    await settle();
    shell.view.select('5');
    await settle();
    expect(shell.commands('list_azure_issue_states')[0][1]).toEqual({
      baseUrl: AZURE.baseUrl,
      username: 'me',
      token: 'tok',
      repository: 'Shop',
      number: 5,
    });
    expect(shell.view.chosenState).toBe('New');
    expect(shell.view.canApplyState).toBe(false);
    shell.view.chosenState = 'Active';
    await shell.view.changeState();
    expect(shell.commands('set_azure_issue_state')[0][1]).toMatchObject({
      state: 'Active',
      number: 5,
    });
    expect(shell.view.selectedIssue?.state).toBe('Active');
  });

  it('keeps "Apply state" disabled for a work item without states', async () => {
    STORAGE.issues.write({ sourceId: AZURE.id, viewMode: 'list' });
    const shell = setup({
      list_integration_issues: () => Promise.resolve(page(['5'])),
      list_azure_issue_states: () => Promise.resolve([]),
    });
    shell.view.show();
    await settle();
    shell.view.select('5');
    await settle();
    shell.view.chosenState = 'Done';
    expect(shell.view.canApplyState).toBe(false);
  });
});

describe('edits from the detail panel and the creation dialog', () => {
  it('writes saved assignees and labels into the list and the cache', async () => {
    const shell = setup({ list_integration_issues: () => Promise.resolve(page(['1'])) });
    shell.view.show();
    await settle();
    shell.view.assigneesSaved('1', [{ id: '9', username: 'zoe', name: 'Zoe Z' }]);
    shell.view.labelsSaved('1', [{ id: 'bug', name: 'bug' }]);
    expect(shell.view.issues[0]).toMatchObject({ assignees: ['zoe'], labels: ['bug'] });
    expect(issuePageCache.get(sourceKey(GITHUB))?.issues[0]).toMatchObject({ assignees: ['zoe'] });
  });

  it('a created issue switches the board back to the list, first and selected', async () => {
    STORAGE.issues.write({ sourceId: 'github', viewMode: 'board' });
    const shell = setup({ list_integration_issues: () => Promise.resolve(page(['1'], 'c')) });
    shell.view.show();
    await settle();
    shell.view.setFilters({ query: 'nothing matches', stateFilter: 'closed' });
    shell.view.toggleGroup('team/new');
    shell.view.created(sourceKey(GITHUB), issue('77', { repositoryName: 'team/new' }));
    expect(shell.view.viewMode).toBe('list');
    expect(shell.view.filters).toEqual({ stateFilter: '', repositoryFilter: '', query: '' });
    expect(shell.view.shownIssues.map((entry) => entry.id)).toEqual(['77', '1']);
    expect(shell.view.selectedId).toBe('77');
    expect(shell.view.isCollapsed('team/new')).toBe(false);
    expect(shell.view.nextCursor).toBe('c');
  });
});
