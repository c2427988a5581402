import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import { setBridge } from '../api/bridge';
import type { SavedSettings } from '../logic/settings';
import { useStore } from '../logic/storage';
import { integrationAccountKey } from '../logic/integrations';
import { saveSettingsInShell } from './settingsSave';
import { defaultToolConfig } from '../logic/tools';

let stored: Map<string, string>;
let sent: [string, Record<string, unknown> | undefined][];
let failOn: string | null;

beforeEach(() => {
  stored = new Map();
  sent = [];
  failOn = null;
  useStore({
    getItem: (key) => stored.get(key) ?? null,
    setItem: (key, value) => stored.set(key, value),
  });
  setBridge({ invoke: () => Promise.resolve(null), listen: () => Promise.resolve(() => {}) });
});
afterEach(() => {
  useStore(undefined);
  setBridge(undefined);
});

const call = callerFor((command, args) => {
  sent.push([command, args]);
  if (failOn !== null && args?.key === failOn)
    return Promise.reject('Keychain unavailable: no bus');
  return Promise.resolve(null);
});

function values(secrets: SavedSettings['secrets']): SavedSettings {
  return {
    analytics: { enabled: false, noticeSeen: true },
    theme: 'light',
    appearance: 'modern',
    palette: { background: '#cfd5dc', surface: '#e2e6ea', accent: '#2eb5d1', text: '#222328' },
    language: 'de',
    autoRefresh: true,
    externalTools: defaultToolConfig([]),
    integrations: {
      providers: {
        github: { enabled: true, username: '', tokenStored: false },
        gitea: { enabled: true, username: '  ', tokenStored: true },
        gitlab: { enabled: true, username: ' me ', tokenStored: false },
      },
      azureDevOpsOrganizations: [
        { id: 'default', username: '', tokenStored: true },
        { id: 'org-2', username: 'a@b.example', tokenStored: false },
      ],
    },
    secrets,
  };
}

function run(saved: SavedSettings, wasRefreshing = false, language: 'en' | 'de' = 'de') {
  const log: string[] = [];
  const done = saveSettingsInShell(saved, {
    call,
    remember: (key, credential) => log.push(`remember ${key} ${credential ? 'set' : 'none'}`),
    forgetRemoteCredentials: () => log.push('forget remote credentials'),
    language: () => language,
    showError: (message) => log.push(`error ${message}`),
    autoRefresh: () => wasRefreshing,
    apply: () => log.push('apply'),
    refreshActive: () => log.push('refresh'),
    close: () => log.push('close'),
  });
  return { log, done };
}

describe('settings save in the shell', () => {
  it('writes the tokens in order with their user names, then stores and applies the rest', async () => {
    const saved = values([
      { provider: 'github', token: ' ghp 1 ' },
      { provider: 'gitea', token: 'gt' },
      { provider: 'gitlab', token: 'gl' },
      { provider: 'azure-devops', accountId: 'default', removeToken: true },
      { provider: 'azure-devops', accountId: 'org-2', token: 'az' },
    ]);
    const { log, done } = run(saved);
    await expect(done).resolves.toBe(true);
    expect(sent).toEqual([
      [
        'cred_save',
        {
          key: 'integration:github',
          username: 'x-access-token',
          password: ' ghp 1 ',
          mode: 'token',
        },
      ],
      [
        'cred_save',
        { key: 'integration:gitea', username: 'oauth2', password: 'gt', mode: 'token' },
      ],
      ['cred_save', { key: 'integration:gitlab', username: 'me', password: 'gl', mode: 'token' }],
      ['cred_delete', { key: 'integration:azure-devops' }],
      [
        'cred_save',
        {
          key: 'integration:azure-devops:org-2',
          username: 'a@b.example',
          password: 'az',
          mode: 'token',
        },
      ],
    ]);
    expect(log.slice(-4)).toEqual(['forget remote credentials', 'apply', 'close', 'refresh']);
    const integrations = JSON.parse(stored.get('pelvark.integrations.v1') ?? '') as {
      providers: Record<string, { tokenStored: boolean }>;
      azureDevOpsOrganizations: { tokenStored: boolean }[];
    };
    expect(integrations.providers.github.tokenStored).toBe(true);
    expect(integrations.azureDevOpsOrganizations.map((org) => org.tokenStored)).toEqual([
      false,
      true,
    ]);
    expect(JSON.stringify([...stored.values()])).not.toContain('ghp 1');
    expect(stored.get('pelvark.theme.v1')).toBe('light');
    expect(stored.get('pelvark.language.v1')).toBe('de');
    expect(stored.get('pelvark.autoRefreshEnabled.v1')).toBe('true');
    expect(JSON.parse(stored.get('pelvark.externalTools.v1') ?? '')).toEqual(defaultToolConfig([]));
    // The input's own record is not changed.
    expect(saved.integrations).toEqual(values([]).integrations);
  });

  it('stops at a failing keyring call: toast, nothing stored or applied, dialog open', async () => {
    failOn = 'integration:gitea';
    const { log, done } = run(
      values([
        { provider: 'github', token: 'a' },
        { provider: 'gitea', token: 'b' },
        { provider: 'gitlab', token: 'c' },
      ]),
    );
    await expect(done).resolves.toBe(false);
    expect(sent.map(([, args]) => args?.key)).toEqual(['integration:github', 'integration:gitea']);
    expect(log).toEqual([
      'remember integration:github set',
      'forget remote credentials',
      'error Integration konnte nicht gespeichert werden: Keychain unavailable: no bus',
    ]);
    expect([...stored.keys()]).toEqual([]);
    sent = [];
    const english = run(values([{ provider: 'gitea', token: 'b' }]), false, 'en');
    await english.done;
    expect(english.log).toEqual([
      'forget remote credentials',
      'error Could not save integration: Keychain unavailable: no bus',
    ]);
  });

  it('refreshes at once only when automatic refresh has just been switched on', async () => {
    const { log, done } = run(values([]), true);
    await done;
    expect(log).toEqual(['forget remote credentials', 'apply', 'close']);
  });

  it('forms the keyring key of an account', () => {
    expect(integrationAccountKey('github')).toBe('integration:github');
    expect(integrationAccountKey('azure-devops', 'default')).toBe('integration:azure-devops');
    expect(integrationAccountKey('azure-devops', 'x-1')).toBe('integration:azure-devops:x-1');
  });
});
