// The integrations page of the settings view: which account is shown, the
// edits of the working copy and the token changes collected until the
// settings view is saved. Typed tokens live only in this object.
import {
  AZURE_DEVOPS_CLOUD_URL,
  type AzureOrganizationSettings,
  type IntegrationProvider,
  type StoredIntegrations,
} from '../logic/integrations';
import {
  dropOrganization,
  pendingKey,
  pendingRemoval,
  type PendingTokenChange,
  type PendingTokenChanges,
  removeToken,
  typeToken,
} from '../logic/tokenChanges';
import { integrationText } from '../texts/integrationTexts';
import type { Language } from '../texts/language';

export interface IntegrationSettingsDeps {
  settings: () => StoredIntegrations;
  onChange: (settings: StoredIntegrations) => void;
  onSecretsChange: (changes: PendingTokenChange[]) => void;
  language: () => Language;
  randomId?: () => string;
}

export type AccountField = 'name' | 'baseUrl' | 'username' | 'enabled';

function randomId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function')
    return crypto.randomUUID();
  const suffix = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36));
  return `org-${Date.now()}-${suffix.join('')}`;
}

const NO_CHANGES: PendingTokenChanges = Object.freeze(new Map<string, PendingTokenChange>());

interface Account {
  baseUrl: string;
  tokenStored: boolean;
}

export class IntegrationSettingsForm {
  provider = $state<IntegrationProvider>('github');
  organizationId = $state('');
  showToken = $state(false);
  typed = $state.raw<Record<string, string>>({});
  // Replaced whole on every edit, never changed in place.
  pending = $state.raw<PendingTokenChanges>(NO_CHANGES);
  readonly #deps: IntegrationSettingsDeps;

  constructor(deps: IntegrationSettingsDeps) {
    this.#deps = deps;
  }

  get #settings(): StoredIntegrations {
    return this.#deps.settings();
  }

  get organization(): AzureOrganizationSettings | undefined {
    return this.#settings.azureDevOpsOrganizations.find((org) => org.id === this.organizationId);
  }

  // The account the form edits, or undefined on the Azure DevOps tab
  // without a current organisation.
  get account(): (Account & { username: string; enabled: boolean }) | undefined {
    if (this.provider === 'azure-devops') return this.organization;
    return this.#settings.providers[this.provider];
  }

  get #accountId(): string | undefined {
    return this.provider === 'azure-devops' ? this.organizationId : undefined;
  }

  get #key(): string {
    return pendingKey(this.provider, this.#accountId);
  }

  accountConfigured(account: Account, provider: IntegrationProvider, accountId?: string): boolean {
    return (
      account.tokenStored &&
      account.baseUrl.trim() !== '' &&
      !pendingRemoval(this.pending, provider, accountId)
    );
  }

  // `enabled` plays no part: a stored token on a disabled account counts.
  configured(provider: IntegrationProvider): boolean {
    if (provider !== 'azure-devops')
      return this.accountConfigured(this.#settings.providers[provider], provider);
    return this.#settings.azureDevOpsOrganizations.some((org) =>
      this.accountConfigured(org, 'azure-devops', org.id),
    );
  }

  get currentConfigured(): boolean {
    const account = this.account;
    return account !== undefined && this.accountConfigured(account, this.provider, this.#accountId);
  }

  get typedToken(): string {
    return this.typed[this.#key] ?? '';
  }

  get tokenPlaceholder(): string {
    const account = this.account;
    const stored =
      account !== undefined &&
      account.tokenStored &&
      !pendingRemoval(this.pending, this.provider, this.#accountId);
    return stored
      ? integrationText('tokenStored', undefined, this.#deps.language())
      : integrationText('pasteToken', undefined, this.#deps.language());
  }

  get canRemoveToken(): boolean {
    const account = this.account;
    return (
      account !== undefined &&
      account.tokenStored &&
      !pendingRemoval(this.pending, this.provider, this.#accountId)
    );
  }

  selectProvider(provider: IntegrationProvider): void {
    this.provider = provider;
    this.showToken = false;
    if (provider === 'azure-devops' && !this.organization)
      this.organizationId = this.#settings.azureDevOpsOrganizations[0]?.id ?? '';
  }

  selectOrganization(id: string): void {
    this.organizationId = id;
    this.showToken = false;
  }

  #emitSecrets(): void {
    this.#deps.onSecretsChange([...this.pending.values()].map((change) => ({ ...change })));
  }

  #forgetTyped(key: string): void {
    const rest = { ...this.typed };
    delete rest[key];
    this.typed = rest;
  }

  addOrganization(): void {
    const settings = this.#settings;
    const list = settings.azureDevOpsOrganizations;
    const n = list.length + 1;
    const organization: AzureOrganizationSettings = {
      id: (this.#deps.randomId ?? randomId)(),
      name: integrationText('newOrganization', { n }, this.#deps.language()),
      enabled: true,
      baseUrl: AZURE_DEVOPS_CLOUD_URL,
      username: '',
      tokenStored: false,
    };
    this.#deps.onChange({ ...settings, azureDevOpsOrganizations: [...list, organization] });
    this.organizationId = organization.id;
    this.showToken = false;
  }

  removeOrganization(id: string): void {
    const settings = this.#settings;
    const removed = settings.azureDevOpsOrganizations.find((org) => org.id === id);
    if (!removed) return;
    this.pending = dropOrganization(this.pending, id, removed.tokenStored);
    this.#forgetTyped(pendingKey('azure-devops', id));
    const rest = settings.azureDevOpsOrganizations.filter((org) => org.id !== id);
    this.#deps.onChange({ ...settings, azureDevOpsOrganizations: rest });
    this.organizationId = rest[0]?.id ?? '';
    this.#emitSecrets();
  }

  #editAccount(change: Partial<AzureOrganizationSettings>): void {
    const settings = this.#settings;
    if (this.provider === 'azure-devops') {
      const id = this.organizationId;
      this.#deps.onChange({
        ...settings,
        azureDevOpsOrganizations: settings.azureDevOpsOrganizations.map((org) =>
          org.id === id ? { ...org, ...change } : org,
        ),
      });
      return;
    }
    const fields: Partial<AzureOrganizationSettings> = { ...change };
    delete fields.name;
    delete fields.id;
    this.#deps.onChange({
      ...settings,
      providers: {
        ...settings.providers,
        [this.provider]: { ...settings.providers[this.provider], ...fields },
      },
    });
  }

  edit(field: AccountField, value: string | boolean): void {
    if (!this.account) return;
    this.#editAccount({ [field]: value });
  }

  typeToken(text: string): void {
    if (!this.account) return;
    this.typed = { ...this.typed, [this.#key]: text };
    this.pending = typeToken(this.pending, this.provider, this.#accountId, text);
    this.#emitSecrets();
  }

  // Also disables the account, so it leaves every hosting view on save.
  removeStoredToken(): void {
    if (!this.canRemoveToken) return;
    this.#forgetTyped(this.#key);
    this.pending = removeToken(this.pending, this.provider, this.#accountId);
    this.#editAccount({ enabled: false, tokenStored: false });
    this.#emitSecrets();
  }
}
