// The account arguments of a hosting command: the source's service and
// address with the user name and token of its keyring item. A missing token
// fails with the calling view's own text; the keyring read may be raced
// against the view's limit.
import type { IntegrationAccountArgs } from '../api/types';
import type { Credential } from '../logic/credentials';
import { integrationAccountKey, type IntegrationSource } from '../logic/integrations';
import { noTimeLimit, type TimeLimit } from '../logic/timeLimit';

export type LoadCredential = (key: string) => Promise<Credential | null>;

export interface KeyringRead {
  loadCredential: LoadCredential;
  limit?: TimeLimit;
  // The limit's time and text; no limit when absent.
  keyringLimit?: { ms: number; message: string };
}

export async function accountArgs(
  read: KeyringRead,
  source: IntegrationSource,
  missing: string,
): Promise<IntegrationAccountArgs> {
  const lookup = read.loadCredential(integrationAccountKey(source.provider, source.accountId));
  const limit = read.limit ?? noTimeLimit;
  const credential = read.keyringLimit
    ? await limit(lookup, read.keyringLimit.ms, read.keyringLimit.message)
    : await lookup;
  if (!credential?.password) throw new Error(missing);
  return {
    provider: source.provider,
    baseUrl: source.baseUrl,
    username: credential.username,
    token: credential.password,
  };
}
