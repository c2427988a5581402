import { describe, expect, it } from 'vitest';
import { defaultIntegrations, type StoredIntegrations } from '../logic/integrations';
import type { PendingTokenChange } from '../logic/tokenChanges';
import { IntegrationSettingsForm } from './integrationSettings.svelte';

function setup(edit: (settings: StoredIntegrations) => void = () => undefined) {
  let settings = defaultIntegrations();
  edit(settings);
  const emitted: PendingTokenChange[][] = [];
  let ids = 0;
  const form = new IntegrationSettingsForm({
    settings: () => settings,
    onChange: (next) => (settings = next),
    onSecretsChange: (changes) => emitted.push(changes),
    language: () => 'en',
    randomId: () => `org-${++ids}`,
  });
  return { form, emitted, settings: () => settings };
}

describe('the integrations page', () => {
  it('a stored token marks a provider configured, enabled or not, until its removal is pending', () => {
    const page = setup((settings) => {
      settings.providers.gitea = {
        ...settings.providers.gitea,
        baseUrl: 'http://g',
        tokenStored: true,
      };
    });
    expect(page.form.configured('gitea')).toBe(true);
    expect(page.form.configured('github')).toBe(false);
    page.form.selectProvider('gitea');
    expect(page.form.tokenPlaceholder).toBe('Token is stored securely');
    page.form.removeStoredToken();
    expect(page.form.configured('gitea')).toBe(false);
    expect(page.form.tokenPlaceholder).toBe('Paste token');
    expect(page.settings().providers.gitea).toMatchObject({ enabled: false, tokenStored: false });
    expect(page.emitted.at(-1)).toEqual([{ provider: 'gitea', removeToken: true }]);
  });

  it('typed tokens are kept per account and emitted as the whole list', () => {
    const page = setup();
    page.form.typeToken('gh-1');
    page.form.selectProvider('gitlab');
    expect(page.form.typedToken).toBe('');
    page.form.typeToken('  ');
    page.form.typeToken(' gl ');
    page.form.selectProvider('github');
    expect(page.form.typedToken).toBe('gh-1');
    expect(page.emitted.at(-1)).toEqual([
      { provider: 'github', token: 'gh-1' },
      { provider: 'gitlab', token: ' gl ' },
    ]);
  });

  it('adds Azure DevOps organisations, edits the current one and removes it with its token', () => {
    const page = setup();
    page.form.selectProvider('azure-devops');
    expect(page.form.account).toBeUndefined();
    page.form.addOrganization();
    page.form.addOrganization();
    expect(page.settings().azureDevOpsOrganizations.map((org) => [org.id, org.name])).toEqual([
      ['org-1', 'Organization 1'],
      ['org-2', 'Organization 2'],
    ]);
    expect(page.form.organizationId).toBe('org-2');
    page.form.edit('username', 'me@example.com');
    page.form.typeToken('az');
    expect(page.settings().azureDevOpsOrganizations[1].username).toBe('me@example.com');
    page.form.removeOrganization('org-2');
    expect(page.emitted.at(-1)).toEqual([]);
    expect(page.form.organizationId).toBe('org-1');
  });

  it('removing an organisation with a stored token queues its deletion', () => {
    const page = setup((settings) => {
      settings.azureDevOpsOrganizations.push({
        id: 'default',
        name: '',
        enabled: true,
        baseUrl: 'https://dev.azure.com/o',
        username: '',
        tokenStored: true,
      });
    });
    page.form.selectProvider('azure-devops');
    expect(page.form.organizationId).toBe('default');
    expect(page.form.configured('azure-devops')).toBe(true);
    page.form.removeOrganization('default');
    expect(page.emitted.at(-1)).toEqual([
      { provider: 'azure-devops', accountId: 'default', removeToken: true },
    ]);
    expect(page.form.organizationId).toBe('');
  });

  it('edits of a provider never add organisation fields to it', () => {
    const page = setup();
    page.form.edit('baseUrl', 'https://gitlab.example');
    page.form.edit('enabled', true);
    expect(page.settings().providers.github).toEqual({
      provider: 'github',
      enabled: true,
      baseUrl: 'https://gitlab.example',
      username: '',
      tokenStored: false,
    });
  });
});
