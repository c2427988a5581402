// A review request of a test, with the fields a case cares about.
import type { IntegrationReviewRequest } from '../api/types';
import { defaultIntegrations, type StoredIntegrations } from '../logic/integrations';

export function review(fields: Partial<IntegrationReviewRequest> = {}): IntegrationReviewRequest {
  return {
    id: `gitea:1:${fields.number ?? 1}`,
    number: 1,
    provider: 'gitea',
    repositoryId: '1',
    repositoryName: 'owner/app',
    title: 'Fix the parser',
    description: '',
    author: 'ada',
    state: 'open',
    sourceBranch: 'fix',
    targetBranch: 'main',
    webUrl: 'http://127.0.0.1/owner/app/pulls/1',
    createdAt: '2026-01-01T00:00:00Z',
    updatedAt: '2026-01-02T00:00:00Z',
    ...fields,
  };
}

// Settings with one usable Gitea account at `baseUrl`.
export function giteaIntegrations(
  baseUrl = 'http://127.0.0.1:3000',
  username = '',
): StoredIntegrations {
  const settings = defaultIntegrations();
  settings.providers.gitea = {
    provider: 'gitea',
    enabled: true,
    baseUrl,
    username,
    tokenStored: true,
  };
  return settings;
}
