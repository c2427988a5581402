// The account arguments of a hosting command: the source's service and
// address with the user name and token of its keyring item. A missing token
// fails with the calling view's own text; the keyring read may be raced
// against the view's limit.
import type { IntegrationAccountArgs } from '../api/types';
import type { Credential } from '../logic/credentials';
import { integrationAccountKey, type IntegrationSource } from '../logic/integrations';
import { noTimeLimit, type TimeLimit } from '../logic/timeLimit';

export type LoadCredential = (key: string) => Promise<Credential | null>;

// The hosting views that race the keyring read give it 15 s.
export const KEYRING_LIMIT_MS = 15_000;

export interface KeyringRead {
  loadCredential: LoadCredential;
  limit?: TimeLimit;
  // The view's text for a reached limit; the read has no limit without it.
  timedOut?: string;
}

export async function accountArgs(
  read: KeyringRead,
  source: IntegrationSource,
  missing: string,
): Promise<IntegrationAccountArgs> {
  const lookup = read.loadCredential(integrationAccountKey(source.provider, source.accountId));
  const limit = read.limit ?? noTimeLimit;
  const credential =
    read.timedOut === undefined
      ? await lookup
      : await limit(lookup, KEYRING_LIMIT_MS, read.timedOut);
  if (!credential?.password) throw new Error(missing);
  return {
    provider: source.provider,
    baseUrl: source.baseUrl,
    username: credential.username,
    token: credential.password,
  };
}
