// The Review Center's pure rules: texts that depend on the provider, times,
// the primary action of a request, merge-method labels, filtering and
// grouping of the list and the repository filter's options.
import type { IntegrationReviewRequest } from '../api/types';
import type { Language } from '../texts/language';
import { roundedAgeRefresh } from './dates';
import { reviewListText as t } from '../texts/reviewActionTexts';
import { providerLabel, type IntegrationProvider } from './integrations';
import { isGitLab } from './reviewCreate';

export type ReviewState = 'open' | 'draft' | 'merged' | 'closed';
export type ListState = 'open' | 'merged' | 'closed';

export const requestKind = (provider: string) =>
  isGitLab(provider as IntegrationProvider) ? 'Merge Request' : 'Pull Request';

export const linkLabel = (provider: string) =>
  provider === 'azure-devops'
    ? 'Open in Azure'
    : `Open in ${providerLabel(provider as IntegrationProvider) ?? provider}`;

export const listStateOf = (state: ReviewState): ListState => (state === 'draft' ? 'open' : state);

// Minutes rounded to the nearest whole number, then hours and days from the
// rounded values before them.
export function relativeTime(iso: string, now: number, language: Language): string {
  const then = Date.parse(iso);
  if (iso === '' || Number.isNaN(then)) return '–';
  const minutes = Math.max(0, Math.round((now - then) / 60_000));
  if (minutes < 1) return t('justNow', undefined, language);
  if (minutes < 60) return t('minutesAgo', { count: minutes }, language);
  const hours = Math.round(minutes / 60);
  if (hours < 24) return t('hoursAgo', { count: hours }, language);
  const days = Math.round(hours / 24);
  return t('daysAgo', { count: days }, language);
}

// How soon the first of these relative times changes (see relativeTime).
export function relativeTimesRefresh(isos: readonly string[], now: number): number {
  let wait = Infinity;
  for (const iso of isos) {
    const then = Date.parse(iso);
    if (iso !== '' && !Number.isNaN(then)) wait = Math.min(wait, roundedAgeRefresh(then, now));
  }
  return wait;
}

const absoluteFormats = new Map<string, Intl.DateTimeFormat>();

export function absoluteTime(iso: string, language: Language): string {
  const date = new Date(iso);
  if (iso === '' || Number.isNaN(date.getTime())) return '–';
  const locale = language === 'de' ? 'de-DE' : 'en-US';
  let format = absoluteFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' });
    absoluteFormats.set(locale, format);
  }
  return format.format(date);
}

export const updatedTime = (request: IntegrationReviewRequest) =>
  request.updatedAt || request.createdAt;

// Newest update first; a request without a date sorts last.
export function sortRequests(requests: IntegrationReviewRequest[]): IntegrationReviewRequest[] {
  const time = (request: IntegrationReviewRequest) => {
    const value = Date.parse(updatedTime(request));
    return Number.isNaN(value) ? -Infinity : value;
  };
  return [...requests].sort((a, b) => time(b) - time(a));
}

export const branchesKnown = (request: IntegrationReviewRequest) =>
  request.sourceBranch !== '' && request.targetBranch !== '';

export type PrimaryAction = 'checking' | 'resolve' | 'merge' | 'reopen' | 'open-web';

// `resolvedAwaiting`: the request is the one of a completed local resolution
// and the service still reports conflicts.
export function primaryAction(
  request: IntegrationReviewRequest,
  resolvedAwaiting: boolean,
): PrimaryAction {
  if (resolvedAwaiting) return 'checking';
  if (request.mergeStatus === 'conflicts') return 'resolve';
  if (request.state === 'open' || request.state === 'draft') return 'merge';
  if (request.state === 'closed') return 'reopen';
  return 'open-web';
}

export function primaryLabel(action: PrimaryAction, provider: string, language: Language) {
  switch (action) {
    case 'checking':
      return t('checkingStatus', undefined, language);
    case 'resolve':
      return t('resolveConflict', undefined, language);
    case 'merge':
      return 'Merge';
    case 'reopen':
      return t('reopen', undefined, language);
    case 'open-web':
      return linkLabel(provider);
  }
}

const GITLAB_METHODS: Record<string, string> = {
  merge: 'Merge without squashing',
  squash: 'Squash and merge',
};
const METHODS: Record<string, string> = {
  merge: 'Create merge commit',
  rebase: 'Rebase, then fast-forward',
  'rebase-merge': 'Rebase, then create merge commit',
  squash: 'Create squash commit',
  'fast-forward-only': 'Fast-forward only',
};

export function mergeMethodLabel(provider: string, method: string): string {
  const table = isGitLab(provider as IntegrationProvider) ? GITLAB_METHODS : METHODS;
  return Object.hasOwn(table, method) ? table[method] : 'Use project default';
}

export interface ReviewFilter {
  state: ReviewState;
  repository: string;
  search: string;
}

export function filterRequests(
  requests: readonly IntegrationReviewRequest[],
  filter: ReviewFilter,
): IntegrationReviewRequest[] {
  const needle = filter.search.trim().toLowerCase();
  return requests.filter((request) => {
    if (request.state !== filter.state) return false;
    if (filter.repository !== '' && request.repositoryName !== filter.repository) return false;
    if (needle === '') return true;
    const haystack = `${request.title} ${request.repositoryName} ${request.author} ${request.number} ${request.sourceBranch} ${request.targetBranch}`;
    return haystack.toLowerCase().includes(needle);
  });
}

export interface RequestGroup {
  name: string;
  requests: IntegrationReviewRequest[];
}

// Groups in the order of their first request, so the group with the most
// recently updated request leads when the list is sorted.
export function groupRequests(
  requests: readonly IntegrationReviewRequest[],
  fallback: string,
): RequestGroup[] {
  const groups = new Map<string, IntegrationReviewRequest[]>();
  for (const request of requests) {
    const name = request.repositoryName || fallback;
    const group = groups.get(name);
    if (group) group.push(request);
    else groups.set(name, [request]);
  }
  return [...groups].map(([name, members]) => ({ name, requests: members }));
}

export function stateCounts(requests: readonly IntegrationReviewRequest[]) {
  const counts: Record<ReviewState, number> = { open: 0, draft: 0, merged: 0, closed: 0 };
  for (const request of requests) if (request.state in counts) counts[request.state] += 1;
  return counts;
}

export interface RepositoryOption {
  value: string;
  label: string;
  group: string;
  meta: string;
}

const compareText = (a: string, b: string) => a.toLowerCase().localeCompare(b.toLowerCase());

// "All repositories" first, then one option per repository of the current
// state: the part after the last "/" as label, the part before it as group.
export function repositoryOptions(
  requests: readonly IntegrationReviewRequest[],
  state: ReviewState,
  sourceLabel: string,
  language: Language,
): RepositoryOption[] {
  const counts = new Map<string, number>();
  for (const request of requests) {
    if (request.state !== state) continue;
    counts.set(request.repositoryName, (counts.get(request.repositoryName) ?? 0) + 1);
  }
  const options = [...counts].map(([name, count]) => {
    const slash = name.lastIndexOf('/');
    return {
      value: name,
      label: slash > 0 ? name.slice(slash + 1) : name,
      group: slash > 0 ? name.slice(0, slash) : sourceLabel,
      meta: String(count),
    };
  });
  options.sort((a, b) => compareText(a.group, b.group) || compareText(a.label, b.label));
  return [
    {
      value: '',
      label: t('allRepositories', undefined, language),
      group: '',
      meta: String(counts.size),
    },
    ...options,
  ];
}

// The banner's title: a backend without the review commands asks for a
// restart instead; failed actions alone are not a failed load.
export function errorBannerTitle(
  errors: readonly { message: string; action?: boolean }[],
  language: Language,
): string {
  const missing = errors.some(({ message }) =>
    /command.*not found|unknown command|not registered/i.test(message),
  );
  if (missing) return t('restartForBackend', undefined, language);
  const onlyActions = errors.length > 0 && errors.every((error) => error.action === true);
  return t(onlyActions ? 'actionFailed' : 'integrationFailed', undefined, language);
}

export const MERGE_CLEANUP_FAILED = 'MERGE_ACCEPTED_CLEANUP_FAILED:';

// The remainder of a merge that the service accepted but whose clean-up
// failed, or null for any other message.
export function cleanupFailure(message: string): string | null {
  return message.startsWith(MERGE_CLEANUP_FAILED)
    ? message.slice(MERGE_CLEANUP_FAILED.length).trim()
    : null;
}

export type ReviewAction = 'merge' | 'approve' | 'close' | 'reopen';

export function actionSucceeded(action: ReviewAction, language: Language): string {
  return t(`succeeded.${action}`, undefined, language);
}

// "{label} did not respond within {seconds} seconds."
export function timeoutMessage(label: string, milliseconds: number, language: Language): string {
  const seconds = Math.round(milliseconds / 1000);
  return t('timedOut', { label, seconds }, language);
}

// The local conflict flow as the Review Center sees it.
export interface ResolutionView {
  requestId: string;
  phase:
    | 'idle'
    | 'preparing'
    | 'conflicts'
    | 'ready-to-continue'
    | 'ready-to-push'
    | 'complete'
    | 'error';
}

// A completed local resolution whose request the service still reports as
// conflicted: the provider is checking the pushed branch.
export const awaitingCheck = (request: IntegrationReviewRequest, flow: ResolutionView) =>
  flow.requestId === request.id && flow.phase === 'complete' && request.mergeStatus === 'conflicts';

// Whether a row's primary button is disabled; the detail panel only
// disables a resolution while it prepares and a merge while any action runs.
export function primaryDisabled(
  action: PrimaryAction,
  request: IntegrationReviewRequest,
  flow: ResolutionView,
  anyRunning: boolean,
  inPanel: boolean,
): boolean {
  const preparing = flow.requestId === request.id && flow.phase === 'preparing';
  if (inPanel) {
    if (action === 'resolve') return preparing;
    return action === 'merge' && anyRunning;
  }
  if (anyRunning || action === 'checking') return true;
  return action === 'resolve' && (!branchesKnown(request) || preparing);
}

export type ResolutionButton = 'resolve' | 'open-editor' | 'abort' | 'complete-merge' | 'push';

export function resolutionButtons(
  request: IntegrationReviewRequest,
  flow: ResolutionView,
): ResolutionButton[] {
  const phase = flow.requestId === request.id ? flow.phase : 'idle';
  switch (phase) {
    case 'conflicts':
      return ['open-editor', 'abort'];
    case 'ready-to-continue':
      return ['complete-merge', 'abort'];
    case 'ready-to-push':
      return ['push'];
    case 'idle':
    case 'error':
      return ['resolve'];
    default:
      return [];
  }
}

// The detail panel shows the resolution box for a conflicted request and
// for the request of a running flow.
export const showsResolutionBox = (request: IntegrationReviewRequest, flow: ResolutionView) =>
  request.mergeStatus === 'conflicts' || (flow.requestId === request.id && flow.phase !== 'idle');

export function missingTokenText(language: Language): string {
  return t('missingToken', undefined, language);
}
