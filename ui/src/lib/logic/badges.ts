// The open pull-request count shown on a dashboard card.
import { pick } from '../texts/language';

export interface PullRequestBadge {
  status: 'loading' | 'ready' | 'unavailable' | 'error';
  count: number;
  sourceId: string;
  repository: string;
  message: string;
}

export function badgeText(badge: PullRequestBadge | undefined, language: string): string {
  if (!badge || badge.status === 'loading')
    return pick(language, 'Loading open pull requests', 'Offene Pull Requests werden geladen');
  if (badge.status !== 'ready') return badge.message;
  const text = pick(
    language,
    `${badge.count} open pull requests`,
    `${badge.count} offene Pull Requests`,
  );
  if (badge.message === '') return text;
  return `${text} (${pick(language, 'Last known status', 'Letzter bekannter Stand')}: ${badge.message})`;
}
