import { describe, expect, it } from 'vitest';
import { badgeChangeKey, badgeSourceKey, badgeText, nextBadge, restoreBadges } from './badges';

const sources = [
  { id: 'gitea', provider: 'gitea' as const, baseUrl: 'http://127.0.0.1:3000' },
  {
    id: 'azure-devops:o',
    provider: 'azure-devops' as const,
    baseUrl: 'https://dev.azure.com/o',
    accountId: 'o',
  },
];
const key = badgeSourceKey(sources);
const ready = { status: 'ready', count: 2, sourceId: 'gitea', repository: 'o/a', message: 'old' };

describe('badge cache', () => {
  it('writes an absent organisation as null and sorts the paths of the change key', () => {
    expect(badgeSourceKey(sources.slice(0, 1))).toBe(
      '[["gitea","gitea",null,"http://127.0.0.1:3000"]]',
    );
    expect(badgeChangeKey(['/b', '/a'], 'k')).toBe(badgeChangeKey(['/a', '/b'], 'k'));
  });

  it('restores the ready badges of current repositories and accounts, without message', () => {
    const cache = {
      sourceKey: key,
      badges: {
        '/a': ready,
        '/gone': ready,
        '/loading': { ...ready, status: 'loading' },
        '/fraction': { ...ready, count: 1.5 },
        '/negative': { ...ready, count: -1 },
        '/other-source': { ...ready, sourceId: 'github' },
        '/no-repository': { ...ready, repository: 3 },
      },
    };
    const paths = ['/a', '/loading', '/fraction', '/negative', '/other-source', '/no-repository'];
    expect(restoreBadges(cache, key, paths, ['gitea', 'azure-devops:o'])).toEqual({
      '/a': { ...ready, message: '' },
    });
  });

  it.each([
    ['accounts changed since', { sourceKey: '[]', badges: { '/a': ready } }],
    ['no badges', { sourceKey: key }],
    ['unreadable', 'nonsense'],
  ])('restores nothing when %s', (_name, cache) => {
    expect(restoreBadges(cache, key, ['/a'], ['gitea'])).toEqual({});
  });
});

describe('badge updates', () => {
  const failed = {
    status: 'error' as const,
    count: 0,
    sourceId: 'gitea',
    repository: 'o/a',
    message: 'Gitea returned 500.',
  };
  it('a failed refresh keeps the last known count with the reason', () => {
    const current = { ...ready, status: 'ready' as const, message: '' };
    expect(nextBadge(current, failed)).toEqual({ ...current, message: 'Gitea returned 500.' });
    expect(nextBadge(undefined, failed)).toEqual(failed);
    expect(badgeText(nextBadge(current, failed), 'en')).toBe(
      '2 open pull requests (Last known status: Gitea returned 500.)',
    );
  });
});
