// The open pull-request count shown on a dashboard card.
import { dashboardText } from '../texts/components/dashboard';
import type { Language } from '../texts/language';
import type { IntegrationSource } from './integrations';
import { isRecord } from './storage';

export interface PullRequestBadge {
  status: 'loading' | 'ready' | 'unavailable' | 'error';
  count: number;
  sourceId: string;
  repository: string;
  message: string;
}

export function badgeText(badge: PullRequestBadge | undefined, language: Language): string {
  if (!badge || badge.status === 'loading')
    return dashboardText('badgeLoading', undefined, language);
  if (badge.status !== 'ready') return badge.message;
  const text = dashboardText('badgeCount', { count: badge.count }, language);
  if (badge.message === '') return text;
  return dashboardText('badgeLastKnown', { text, message: badge.message }, language);
}

// The accounts a cache was written for: a cache of other accounts is not
// restored.
export function badgeSourceKey(
  sources: readonly Pick<IntegrationSource, 'id' | 'provider' | 'accountId' | 'baseUrl'>[],
): string {
  return JSON.stringify(
    sources.map((source) => [source.id, source.provider, source.accountId ?? null, source.baseUrl]),
  );
}

export const badgeChangeKey = (paths: readonly string[], sourceKey: string) =>
  JSON.stringify([[...paths].sort(), sourceKey]);

// The ready badges of the cache for the current repositories and accounts;
// nothing else survives a restart.
export function restoreBadges(
  cache: unknown,
  sourceKey: string,
  paths: readonly string[],
  sourceIds: readonly string[],
): Record<string, PullRequestBadge> {
  const restored: Record<string, PullRequestBadge> = {};
  if (!isRecord(cache) || cache.sourceKey !== sourceKey || !isRecord(cache.badges)) return restored;
  for (const path of paths) {
    const badge = cache.badges[path];
    if (!isRecord(badge) || badge.status !== 'ready') continue;
    const { count, repository, sourceId } = badge;
    if (typeof count !== 'number' || !Number.isInteger(count) || count < 0) continue;
    if (typeof repository !== 'string' || typeof sourceId !== 'string') continue;
    if (!sourceIds.includes(sourceId)) continue;
    restored[path] = { status: 'ready', count, sourceId, repository, message: '' };
  }
  return restored;
}

// A failed refresh keeps the last known count of a ready badge and only
// gives the reason.
export function nextBadge(
  current: PullRequestBadge | undefined,
  next: PullRequestBadge,
): PullRequestBadge {
  if (next.status === 'error' && current?.status === 'ready')
    return { ...current, message: next.message };
  return next;
}
