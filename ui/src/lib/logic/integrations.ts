// The hosting accounts the user connected: the record kept in local storage,
// how a stored value is read back, which accounts are usable and under which
// keyring key each account's token lives. Tokens themselves never enter this
// record; `tokenStored` only says the keyring holds one.
import { addressHoldsPassword } from './addresses';

export const INTEGRATION_PROVIDERS = [
  'github',
  'gitlab',
  'gitlab-self-hosted',
  'azure-devops',
  'gitea',
] as const;
export type IntegrationProvider = (typeof INTEGRATION_PROVIDERS)[number];
// The services of one account each; Azure DevOps has one per organisation.
const SINGLE_ACCOUNT_PROVIDERS = ['github', 'gitlab', 'gitlab-self-hosted', 'gitea'] as const;

export interface ProviderAccountSettings {
  provider: IntegrationProvider;
  enabled: boolean;
  baseUrl: string;
  username: string;
  tokenStored: boolean;
}

export interface AzureOrganizationSettings {
  id: string;
  name: string;
  enabled: boolean;
  baseUrl: string;
  username: string;
  tokenStored: boolean;
}

export interface StoredIntegrations {
  providers: Record<IntegrationProvider, ProviderAccountSettings>;
  azureDevOpsOrganizations: AzureOrganizationSettings[];
}

export interface IntegrationSource {
  id: string;
  provider: IntegrationProvider;
  label: string;
  baseUrl: string;
  accountId?: string;
}

export const AZURE_DEVOPS_CLOUD_URL = 'https://dev.azure.com/';

const DEFAULT_BASE_URLS: Record<IntegrationProvider, string> = {
  github: 'https://github.com',
  gitlab: 'https://gitlab.com',
  'gitlab-self-hosted': '',
  'azure-devops': AZURE_DEVOPS_CLOUD_URL,
  gitea: '',
};

const PROVIDER_LABELS: Record<IntegrationProvider, string> = {
  github: 'GitHub',
  gitlab: 'GitLab.com',
  'gitlab-self-hosted': 'GitLab Self-Managed',
  'azure-devops': 'Azure DevOps',
  gitea: 'Gitea',
};

export const providerLabel = (provider: IntegrationProvider) => PROVIDER_LABELS[provider];

const ORGANIZATION_ID = /^[A-Za-z0-9_-]{1,80}$/;

export function defaultIntegrations(): StoredIntegrations {
  const providers = {} as Record<IntegrationProvider, ProviderAccountSettings>;
  for (const provider of INTEGRATION_PROVIDERS) {
    providers[provider] = {
      provider,
      enabled: false,
      baseUrl: DEFAULT_BASE_URLS[provider],
      username: '',
      tokenStored: false,
    };
  }
  return { providers, azureDevOpsOrganizations: [] };
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown, fallback = '') => (typeof value === 'string' ? value : fallback);

// Whether an old single-account Azure DevOps entry was ever touched.
function azureEntryUsed(entry: ProviderAccountSettings): boolean {
  const base = entry.baseUrl.trim().toLowerCase().replace(/\/$/, '');
  const cloud = AZURE_DEVOPS_CLOUD_URL.toLowerCase().replace(/\/$/, '');
  return entry.enabled || entry.tokenStored || entry.username.trim() !== '' || base !== cloud;
}

export function normalizeIntegrationSettings(value: unknown): StoredIntegrations {
  const result = defaultIntegrations();
  if (!isObject(value) || !isObject(value.providers)) return result;
  const stored = value.providers;
  for (const provider of INTEGRATION_PROVIDERS) {
    const entry = stored[provider];
    if (!isObject(entry)) continue;
    result.providers[provider] = {
      provider,
      enabled: entry.enabled === true,
      baseUrl: text(entry.baseUrl, DEFAULT_BASE_URLS[provider]),
      username: text(entry.username),
      tokenStored: entry.tokenStored === true,
    };
  }
  const organizations = value.azureDevOpsOrganizations;
  if (Array.isArray(organizations)) {
    const seen = new Set<string>();
    for (const item of organizations as unknown[]) {
      if (!isObject(item) || typeof item.id !== 'string' || !ORGANIZATION_ID.test(item.id)) {
        continue;
      }
      if (seen.has(item.id)) continue;
      seen.add(item.id);
      result.azureDevOpsOrganizations.push({
        id: item.id,
        name: text(item.name),
        enabled: item.enabled === true,
        baseUrl: text(item.baseUrl),
        username: text(item.username),
        tokenStored: item.tokenStored === true,
      });
    }
  } else {
    const legacy = result.providers['azure-devops'];
    if (azureEntryUsed(legacy)) {
      result.azureDevOpsOrganizations.push({
        id: 'default',
        name: 'Azure DevOps',
        enabled: legacy.enabled,
        baseUrl: legacy.baseUrl,
        username: legacy.username,
        tokenStored: legacy.tokenStored,
      });
    }
  }
  return result;
}

function firstPathSegment(url: string): string {
  try {
    return new URL(url.trim()).pathname.split('/').find((part) => part !== '') ?? '';
  } catch {
    return '';
  }
}

// An organisation's shown name: its own, else the organisation path of its
// address, else the fallback the caller names.
export const organizationLabel = (
  organization: Pick<AzureOrganizationSettings, 'name' | 'baseUrl'>,
  fallback: string,
) => organization.name.trim() || firstPathSegment(organization.baseUrl) || fallback;

// Switched on and given a token.
const connected = (account: { enabled: boolean; tokenStored: boolean }) =>
  account.enabled && account.tokenStored;

const usable = (account: { enabled: boolean; tokenStored: boolean; baseUrl: string }) =>
  connected(account) && account.baseUrl.trim() !== '';

export function enabledIntegrationSources(settings: StoredIntegrations): IntegrationSource[] {
  const sources: IntegrationSource[] = [];
  for (const provider of SINGLE_ACCOUNT_PROVIDERS) {
    const entry = settings.providers[provider];
    if (!usable(entry)) continue;
    sources.push({
      id: provider,
      provider,
      label: providerLabel(provider),
      baseUrl: entry.baseUrl,
    });
  }
  for (const organization of settings.azureDevOpsOrganizations) {
    if (!usable(organization)) continue;
    sources.push({
      id: `azure-devops:${organization.id}`,
      provider: 'azure-devops',
      label: organizationLabel(organization, 'Azure DevOps'),
      baseUrl: organization.baseUrl,
      accountId: organization.id,
    });
  }
  return sources;
}

// The name of the first account whose address holds a password, or null:
// such settings are not saved.
export function accountWithPassword(settings: StoredIntegrations): string | null {
  for (const provider of SINGLE_ACCOUNT_PROVIDERS)
    if (addressHoldsPassword(settings.providers[provider].baseUrl)) return providerLabel(provider);
  const organization = settings.azureDevOpsOrganizations.find((org) =>
    addressHoldsPassword(org.baseUrl),
  );
  return organization ? organizationLabel(organization, 'Azure DevOps') : null;
}

// The hosting services the user switched on and gave a token, each once:
// Azure DevOps counts when any of its organisations does. Unlike the usable
// accounts, an account without an address counts too.
export function connectedProviderCount(settings: StoredIntegrations): number {
  const services = SINGLE_ACCOUNT_PROVIDERS.filter((provider) =>
    connected(settings.providers[provider]),
  ).length;
  return services + (settings.azureDevOpsOrganizations.some(connected) ? 1 : 0);
}

export function integrationAccountKey(provider: IntegrationProvider, accountId?: string): string {
  if (provider === 'azure-devops' && accountId !== undefined && accountId !== 'default') {
    return `integration:azure-devops:${accountId}`;
  }
  return `integration:${provider}`;
}
