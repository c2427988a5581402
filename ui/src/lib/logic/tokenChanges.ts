// Token edits of the integrations page: one pending change per account,
// held until the settings view is saved, and the keyring user name a token
// is stored under. Typed tokens live only here and in the page.
import type { IntegrationProvider } from './integrations';

export interface PendingTokenChange {
  provider: IntegrationProvider;
  accountId?: string;
  token?: string;
  removeToken?: true;
}

export type PendingTokenChanges = ReadonlyMap<string, PendingTokenChange>;

// The provider, or for an Azure DevOps organisation "azure-devops:{id}".
export const pendingKey = (provider: IntegrationProvider, accountId?: string) =>
  accountId === undefined ? provider : `${provider}:${accountId}`;

const account = (provider: IntegrationProvider, accountId?: string) =>
  accountId === undefined ? { provider } : { provider, accountId };

function withEntry(
  changes: PendingTokenChanges,
  key: string,
  change: PendingTokenChange | null,
): Map<string, PendingTokenChange> {
  const next = new Map(changes);
  if (change) next.set(key, change);
  else next.delete(key);
  return next;
}

// A typed token replaces the account's pending change as typed; a token of
// only blanks drops it.
export function typeToken(
  changes: PendingTokenChanges,
  provider: IntegrationProvider,
  accountId: string | undefined,
  token: string,
): Map<string, PendingTokenChange> {
  const key = pendingKey(provider, accountId);
  return withEntry(
    changes,
    key,
    token.trim() === '' ? null : { ...account(provider, accountId), token },
  );
}

export function removeToken(
  changes: PendingTokenChanges,
  provider: IntegrationProvider,
  accountId?: string,
): Map<string, PendingTokenChange> {
  const key = pendingKey(provider, accountId);
  return withEntry(changes, key, { ...account(provider, accountId), removeToken: true });
}

// A removed organisation takes its stored token with it; one that never had
// a token leaves nothing pending.
export function dropOrganization(
  changes: PendingTokenChanges,
  accountId: string,
  tokenStored: boolean,
): Map<string, PendingTokenChange> {
  return tokenStored
    ? removeToken(changes, 'azure-devops', accountId)
    : withEntry(changes, pendingKey('azure-devops', accountId), null);
}

export const pendingRemoval = (
  changes: PendingTokenChanges,
  provider: IntegrationProvider,
  accountId?: string,
) => changes.get(pendingKey(provider, accountId))?.removeToken === true;

// The keyring user name of a token: the account's user name, else the name
// each service accepts beside a token.
export function keyringUsername(provider: string, username: string): string {
  const trimmed = username.trim();
  if (trimmed !== '') return trimmed;
  return provider === 'github' ? 'x-access-token' : 'oauth2';
}
