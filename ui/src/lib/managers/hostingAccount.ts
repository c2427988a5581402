// What every hosting view does before it calls the service: read the
// account's token from the shell's cached keyring lookup, within its time
// limit, and build the account arguments of the integration commands.
import type { IntegrationAccountArgs } from '../api/types';
import type { Credential } from '../logic/credentials';
import { integrationAccountKey, type IntegrationSource } from '../logic/integrations';
import { timeoutMessage } from '../logic/reviews';
import { type Clock, withTimeLimit } from '../logic/timeLimit';
import { type Language, pick } from '../texts/language';

export type LoadCredential = (key: string) => Promise<Credential | null>;

export const KEYRING_LIMIT_MS = 15_000;

export class MissingTokenError extends Error {}

export function missingTokenText(language: Language): string {
  return pick(
    language,
    'No token is stored for this integration.',
    'Kein Token für diese Integration gespeichert.',
  );
}

export async function hostingAccount(
  source: IntegrationSource,
  loadCredential: LoadCredential,
  clock: Clock,
  language: Language,
): Promise<IntegrationAccountArgs> {
  const stored = await withTimeLimit(
    clock,
    loadCredential(integrationAccountKey(source.provider, source.accountId)),
    KEYRING_LIMIT_MS,
    timeoutMessage(`${source.label} keychain`, KEYRING_LIMIT_MS, language),
  );
  if (!stored?.password) throw new MissingTokenError(missingTokenText(language));
  return {
    provider: source.provider,
    baseUrl: source.baseUrl,
    username: stored.username,
    token: stored.password,
  };
}
