import { describe, expect, it } from 'vitest';
import {
  connectedProviderCount,
  defaultIntegrations,
  enabledIntegrationSources,
  integrationAccountKey,
  normalizeIntegrationSettings,
} from './integrations';

const on = { enabled: true, tokenStored: true };

describe('reading the stored integrations', () => {
  it.each([null, 'text', 5, [], { providers: 'x' }, { providers: null }])(
    '%o gives the defaults',
    (value) => {
      expect(normalizeIntegrationSettings(value)).toEqual(defaultIntegrations());
    },
  );

  it('takes only real booleans and texts', () => {
    const read = normalizeIntegrationSettings({
      providers: {
        github: { enabled: 'yes', tokenStored: 1, baseUrl: 3, username: null },
        gitea: { enabled: true, tokenStored: true, baseUrl: ' http://g ', username: 'me' },
        gitlab: 'broken',
      },
      azureDevOpsOrganizations: [],
    });
    expect(read.providers.github).toEqual({
      provider: 'github',
      enabled: false,
      tokenStored: false,
      baseUrl: 'https://github.com',
      username: '',
    });
    expect(read.providers.gitea).toMatchObject({ ...on, baseUrl: ' http://g ', username: 'me' });
    expect(read.providers.gitlab.baseUrl).toBe('https://gitlab.com');
  });

  it('keeps the first organisation of an id and drops invalid ones', () => {
    const read = normalizeIntegrationSettings({
      providers: {},
      azureDevOpsOrganizations: [
        { id: 'contoso', name: 'First', enabled: true },
        { id: 'contoso', name: 'Second' },
        { id: 'bad id' },
        { id: 'x'.repeat(81) },
        { name: 'no id' },
        'text',
        { id: 'fabrikam', name: 7, baseUrl: 'https://dev.azure.com/fabrikam', tokenStored: 'true' },
      ],
    });
    expect(read.azureDevOpsOrganizations).toEqual([
      {
        id: 'contoso',
        name: 'First',
        enabled: true,
        baseUrl: '',
        username: '',
        tokenStored: false,
      },
      {
        id: 'fabrikam',
        name: '',
        enabled: false,
        baseUrl: 'https://dev.azure.com/fabrikam',
        username: '',
        tokenStored: false,
      },
    ]);
  });

  it.each([
    ['untouched defaults', {}, false],
    ['cloud address without slash, other case', { baseUrl: ' HTTPS://dev.azure.com ' }, false],
    ['only a user name', { username: 'me@contoso.com' }, true],
    ['enabled', { enabled: true }, true],
    ['token stored', { tokenStored: true }, true],
    ['own server', { baseUrl: 'https://tfs.contoso.com/' }, true],
    ['blank user name', { username: '   ' }, false],
  ])('a single-account record, %s: organisation "default" %s', (_name, entry, migrated) => {
    const read = normalizeIntegrationSettings({ providers: { 'azure-devops': entry } });
    expect(read.azureDevOpsOrganizations.map((o) => [o.id, o.name])).toEqual(
      migrated ? [['default', 'Azure DevOps']] : [],
    );
  });
});

describe('usable accounts', () => {
  it('lists enabled accounts with a token and an address, providers first', () => {
    const sources = enabledIntegrationSources(
      normalizeIntegrationSettings({
        providers: {
          gitea: { ...on, baseUrl: 'https://gitea.lan' },
          github: on,
          gitlab: { enabled: true, tokenStored: false },
          'gitlab-self-hosted': { ...on, baseUrl: '  ' },
        },
        azureDevOpsOrganizations: [
          { id: 'a', ...on, name: ' Contoso ', baseUrl: 'https://dev.azure.com/contoso' },
          { id: 'b', ...on, name: '', baseUrl: 'https://dev.azure.com/fabrikam/' },
          { id: 'c', ...on, name: '', baseUrl: 'not a url' },
          { id: 'd', enabled: false, tokenStored: true, baseUrl: 'https://dev.azure.com/x' },
        ],
      }),
    );
    expect(sources.map((s) => [s.id, s.label, s.accountId])).toEqual([
      ['github', 'GitHub', undefined],
      ['gitea', 'Gitea', undefined],
      ['azure-devops:a', 'Contoso', 'a'],
      ['azure-devops:b', 'fabrikam', 'b'],
      ['azure-devops:c', 'Azure DevOps', 'c'],
    ]);
  });

  it.each([
    ['github', undefined, 'integration:github'],
    ['gitea', undefined, 'integration:gitea'],
    ['azure-devops', 'default', 'integration:azure-devops'],
    ['azure-devops', undefined, 'integration:azure-devops'],
    ['azure-devops', 'contoso', 'integration:azure-devops:contoso'],
  ] as const)('the key of %s %s is %s', (provider, id, key) => {
    expect(integrationAccountKey(provider, id)).toBe(key);
  });
});

describe('connected hosting services', () => {
  const off = { enabled: false, tokenStored: true };
  const noToken = { enabled: true, tokenStored: false };
  it.each([
    ['nothing stored', {}, [], 0],
    ['switched on without a token, or off with one', { github: noToken, gitea: off }, [], 0],
    ['each service once, also without an address', { github: on, 'gitlab-self-hosted': on }, [], 2],
    [
      'Azure DevOps once for two organisations',
      {},
      [
        { id: 'a', ...on },
        { id: 'b', ...on },
      ],
      1,
    ],
    ['not for an organisation switched off', {}, [{ id: 'a', ...off }], 0],
  ])('%s', (_, providers, azureDevOpsOrganizations, count) => {
    const settings = normalizeIntegrationSettings({ providers, azureDevOpsOrganizations });
    expect(connectedProviderCount(settings)).toBe(count);
  });
});
