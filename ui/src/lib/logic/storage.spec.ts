import { afterEach, describe, expect, it } from 'vitest';
import {
  forgetStoredPasswords,
  readRepositoryLists,
  STORAGE,
  type KeyValueStore,
  useStore,
  writeRaw,
  samePath,
} from './storage';

function memory(
  initial: Record<string, string> = {},
): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    get length() {
      return data.size;
    },
    key: (index) => [...data.keys()][index] ?? null,
    removeItem: (key) => void data.delete(key),
  };
}

afterEach(() => useStore(undefined));

describe('local-storage readers', () => {
  it.each([
    ['1000', 640],
    ['abc', 220],
    ['0', 220],
    ['-5', 220],
    ['300.6', 301],
    ['Infinity', 220],
  ])('commit panel height %s reads as %d', (stored, expected) => {
    useStore(memory({ 'pelvark.commitPanelHeight.v1': stored }));
    expect(STORAGE.commitPanelHeight.read()).toBe(expected);
  });

  it('reads the open list trimmed, texts only, unique by exact path', () => {
    useStore(memory({ 'pelvark.openRepos.v1': JSON.stringify(['/a', 5, ' /a ', '', '/A']) }));
    expect(STORAGE.openRepos.read()).toEqual(['/a', '/A']);
  });

  it('compares paths as trimmed text without folding case or separators', () => {
    expect(samePath(' /x/App ', '/x/App')).toBe(true);
    expect(samePath('/x/App', '/x/app')).toBe(false);
    expect(samePath('/x\\y', '/x/y')).toBe(false);
  });

  it('always shows the branch section', () => {
    useStore(memory({ 'pelvark.sidebarVisibility.v1': '{"branch": false, "tags": false}' }));
    expect(STORAGE.sidebarVisibility.read()).toEqual({
      branch: true,
      worktree: true,
      tags: false,
      stash: true,
      explorer: true,
    });
  });

  it('keeps the path lists when the status cache is corrupt', () => {
    useStore(
      memory({
        'pelvark.openRepos.v1': '["/a"]',
        'pelvark.recentRepos.v1': '["/b"]',
        'pelvark.favoriteRepos.v1': '["/c"]',
        'pelvark.repoStatusCache.v1': '{corrupt',
      }),
    );
    expect(readRepositoryLists()).toEqual({
      open: ['/a'],
      recent: ['/b'],
      favorites: ['/c'],
      statusCache: {},
    });
  });

  it.each([
    ['pelvark.pullStrategy', '', 'pullStrategy', 'merge'],
    ['pelvark.pullStrategy', 'rebase', 'pullStrategy', 'rebase'],
    ['pelvark.theme.v1', 'blue', 'theme', 'system'],
    ['pelvark.language.v1', 'de', 'language', 'de'],
    ['pelvark.autoRefreshEnabled.v1', 'yes', 'autoRefreshEnabled', true],
    ['pelvark.tagsPanelCollapsed.v1', 'false', 'tagsPanelCollapsed', false],
    ['pelvark.terminalOpen.v1', 'true', 'terminalOpen', false],
    ['pelvark.terminalOpen.v1', '1', 'terminalOpen', true],
    ['pelvark.repoStatusCache.v1', '[1]', 'repoStatusCache', {}],
    [
      'pelvark.analyticsSettings.v1',
      '{"noticeSeen":true}',
      'analyticsSettings',
      { enabled: true, noticeSeen: true },
    ],
    ['pelvark.customTheme.v1', '[1]', 'customTheme', STORAGE.customTheme.fallback],
    [
      'pelvark.customTheme.v1',
      '{"background":"#ABCDEF","surface":"red","accent":"#12345","text":"#000000"}',
      'customTheme',
      { background: '#ABCDEF', surface: '#e2e6ea', accent: '#2eb5d1', text: '#000000' },
    ],
    [
      'pelvark.sidebarPanelHeights.v2',
      '{"branch":50,"tags":2000}',
      'sidebarPanelHeights',
      { branch: 120, worktree: 150, tags: 900, stash: 190, explorer: 260 },
    ],
  ] as const)('%s holding %j reads as the setting %s = %j', (key, stored, name, expected) => {
    useStore(memory({ [key]: stored }));
    expect(STORAGE[name].read()).toEqual(expected);
  });

  it('reads defaults and skips writes when the store is unavailable', () => {
    useStore({
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    });
    expect(STORAGE.leftSidebarWidth.read()).toBe(280);
    expect(() => STORAGE.leftSidebarWidth.write(300)).not.toThrow();
    expect(() => writeRaw('x', 'y')).not.toThrow();
  });

  it('writes sizes as number text and the terminal flag as 1 or 0', () => {
    const store = memory();
    useStore(store);
    STORAGE.leftSidebarWidth.write(420);
    STORAGE.terminalOpen.write(true);
    expect(store.data.get('pelvark.leftSidebarWidth.v1')).toBe('420');
    expect(store.data.get('pelvark.terminalOpen.v1')).toBe('1');
  });
});

describe('passwords in addresses kept by an older version', () => {
  const SECRET = 'https://robot:s3cret@gitea.lan';
  const account = (baseUrl: string) => ({ enabled: true, tokenStored: true, baseUrl });
  const source = (baseUrl: string) => JSON.stringify([['gitea', 'gitea', null, baseUrl]]);
  const before = {
    'pelvark.integrations.v1': JSON.stringify({
      providers: {
        gitea: { ...account(SECRET), username: 'robot' },
        github: account('https://github.com'),
      },
      azureDevOpsOrganizations: [{ id: 'a', ...account('https://u:pw@dev.azure.com/contoso') }],
      note: 'kept',
    }),
    'pelvark.aiSettings.v1': JSON.stringify({ provider: 'custom', customBaseUrl: `${SECRET}/v1` }),
    'quarn.pull-request-badges.v1': JSON.stringify({ sourceKey: source(SECRET), badges: {} }),
    [`quarn.issues.v1:${JSON.stringify(['gitea', 'gitea', null, SECRET])}`]: '{}',
    [`quarn.board.v1:${JSON.stringify(['gitea', SECRET])}:directory`]: '[]',
    [`quarn.board.v1:${JSON.stringify(['github', 'https://github.com'])}`]: 'board',
    'pelvark.openRepos.v1': '["/r"]',
  };

  it('are read without it, and written back without it at start', () => {
    const store = memory(before);
    useStore(store);
    expect(STORAGE.integrations.read()?.providers).toMatchObject({
      gitea: { baseUrl: 'https://gitea.lan', username: 'robot' },
    });
    expect(STORAGE.aiSettings.read().customBaseUrl).toBe('https://gitea.lan/v1');
    forgetStoredPasswords();
    expect([...store.data.keys()].join()).not.toMatch(/s3cret|:pw@/);
    expect([...store.data.values()].join()).not.toMatch(/s3cret|:pw@/);
    expect(JSON.parse(store.data.get('pelvark.integrations.v1')!)).toEqual({
      providers: {
        gitea: { ...account('https://gitea.lan'), username: 'robot' },
        github: account('https://github.com'),
      },
      azureDevOpsOrganizations: [{ id: 'a', ...account('https://dev.azure.com/contoso') }],
      note: 'kept',
    });
    // What holds no password stays as it was.
    expect(store.data.get('pelvark.openRepos.v1')).toBe('["/r"]');
    expect(
      store.data.get(`quarn.board.v1:${JSON.stringify(['github', 'https://github.com'])}`),
    ).toBe('board');
  });

  it('leave clean settings and a clean badge cache untouched', () => {
    const clean = {
      'pelvark.integrations.v1': JSON.stringify({
        providers: { gitea: account('https://gitea.lan') },
      }),
      'quarn.pull-request-badges.v1': JSON.stringify({
        sourceKey: source('https://gitea.lan'),
        badges: {},
      }),
    };
    const store = memory(clean);
    useStore(store);
    forgetStoredPasswords();
    expect(Object.fromEntries(store.data)).toEqual(clean);
  });
});
