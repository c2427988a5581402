// What the shell does when the settings dialog is saved: hosting tokens go
// to the keyring first, and only when all of them got there is anything
// else taken over, stored and applied.
import type { Caller } from '../api/commands';
import type { Credential } from '../logic/credentials';
import { errorText } from '../logic/errors';
import type { PendingSecretChange, SavedSettings } from '../logic/settings';
import { integrationAccountKey, type IntegrationProvider } from '../logic/integrations';
import { isRecord, STORAGE } from '../logic/storage';
import { keyringUsername } from '../logic/tokenChanges';
import { integrationText } from '../texts/integrationTexts';
import type { Language } from '../texts/language';
import { recordUsage, saveAnalytics } from '../usage';

type Integrations = Record<string, unknown>;

// The account record a change belongs to, inside the working copy.
function accountOf(
  integrations: Integrations,
  change: PendingSecretChange,
): Record<string, unknown> | undefined {
  if (change.provider === 'azure-devops' && change.accountId !== undefined) {
    const list = integrations.azureDevOpsOrganizations;
    if (!Array.isArray(list)) return undefined;
    return list.find(
      (entry): entry is Record<string, unknown> => isRecord(entry) && entry.id === change.accountId,
    );
  }
  const providers = integrations.providers;
  if (!isRecord(providers)) return undefined;
  const entry = providers[change.provider];
  return isRecord(entry) ? entry : undefined;
}

export interface SecretDeps {
  call: Caller;
  // The shell's credential cache: what a key holds now (null: nothing).
  remember?: (key: string, credential: Credential | null) => void;
  // Drops every cached entry that is not an integration key, so a remote
  // whose token changed reads the keyring again on its next fetch or push.
  forgetRemoteCredentials?: () => void;
}

// Writes the token changes in order; the copy's `tokenStored` flags follow.
export async function applySecretChanges(
  integrations: Integrations,
  changes: readonly PendingSecretChange[],
  deps: SecretDeps,
): Promise<void> {
  try {
    for (const change of changes) {
      const key = integrationAccountKey(change.provider as IntegrationProvider, change.accountId);
      const account = accountOf(integrations, change);
      if (change.removeToken) {
        await deps.call('cred_delete', { key });
        deps.remember?.(key, null);
        if (account) account.tokenStored = false;
      } else if (change.token !== undefined && change.token !== '') {
        const configured = typeof account?.username === 'string' ? account.username : '';
        const username = keyringUsername(change.provider, configured);
        await deps.call('cred_save', { key, username, password: change.token, mode: 'token' });
        deps.remember?.(key, { username, password: change.token, mode: 'token' });
        if (account) account.tokenStored = true;
      }
    }
  } finally {
    // Also after a failure: the keyring changes made so far stay made.
    deps.forgetRemoteCredentials?.();
  }
}

export interface ShellSaveDeps extends SecretDeps {
  language: () => Language;
  showError: (message: string) => void;
  autoRefresh: () => boolean;
  // Takes the values over in the shell's state and applies them to the page.
  apply: (values: SavedSettings) => void;
  refreshActive: () => void;
  close: () => void;
}

const copy = <T>(value: T): T => (value === null ? value : structuredClone(value));

// Answers whether the settings were taken over; on a keyring failure the
// dialog stays open with nothing applied.
export async function saveSettingsInShell(
  values: SavedSettings,
  deps: ShellSaveDeps,
): Promise<boolean> {
  const integrations = copy(values.integrations) ?? {};
  try {
    await applySecretChanges(integrations, values.secrets, deps);
  } catch (failure) {
    deps.showError(integrationText('saveFailed', { error: errorText(failure) }, deps.language()));
    return false;
  }
  const wasRefreshing = deps.autoRefresh();
  const saved: SavedSettings = { ...values, integrations };
  deps.apply(saved);
  STORAGE.theme.write(saved.theme);
  STORAGE.appearance.write(saved.appearance);
  STORAGE.customTheme.write(saved.palette);
  STORAGE.language.write(saved.language);
  STORAGE.autoRefreshEnabled.write(saved.autoRefresh);
  STORAGE.externalTools.write(copy(saved.externalTools));
  STORAGE.integrations.write(integrations);
  saveAnalytics(saved.analytics.enabled);
  deps.close();
  if (!wasRefreshing && saved.autoRefresh) deps.refreshActive();
  if (saved.analytics.enabled)
    recordUsage('settings_saved', {
      analytics_enabled: 1,
      theme: saved.theme,
      appearance: saved.appearance,
      language: saved.language,
      auto_refresh: saved.autoRefresh ? 1 : 0,
    });
  return true;
}
