// The issues view's list logic: the key that names an account, pages merged
// by id, the filters, the repository groups, and how saved assignees,
// labels, states and created issues are written into a loaded list.
import type {
  IntegrationAssignee,
  IntegrationIssue,
  IntegrationIssuePage,
  IntegrationLabel,
} from '../api/types';
import type { IntegrationProvider, IntegrationSource } from './integrations';

// The JSON text of [id, provider, accountId, baseUrl]; names the account in
// the stored filters, the page cache and the board.
export function sourceKey(source: IntegrationSource): string {
  return JSON.stringify([source.id, source.provider, source.accountId ?? null, source.baseUrl]);
}

// Appends `incoming` to `loaded`; an entry whose id is already present
// replaces the first copy in its place.
export function mergeById<T extends { id: string }>(loaded: T[], incoming: T[]): T[] {
  const merged = [...loaded];
  const at = new Map<string, number>();
  merged.forEach((entry, index) => {
    if (!at.has(entry.id)) at.set(entry.id, index);
  });
  for (const entry of incoming) {
    const index = at.get(entry.id);
    if (index === undefined) {
      at.set(entry.id, merged.length);
      merged.push(entry);
    } else {
      merged[index] = entry;
    }
  }
  return merged;
}

export interface IssueListPage {
  issues: IntegrationIssue[];
  nextCursor: string | null;
}

// A refresh takes the page alone; "Load more" appends it.
export function applyIssuePage(
  current: IssueListPage,
  page: IntegrationIssuePage,
  append: boolean,
): IssueListPage {
  return {
    issues: mergeById(append ? current.issues : [], page.issues),
    nextCursor: page.nextCursor,
  };
}

export interface IssueFilters {
  stateFilter: string;
  repositoryFilter: string;
  query: string;
}

export const NO_FILTERS: IssueFilters = { stateFilter: '', repositoryFilter: '', query: '' };

export function issueMatches(issue: IntegrationIssue, filters: IssueFilters): boolean {
  if (filters.repositoryFilter !== '' && issue.repositoryName !== filters.repositoryFilter) {
    return false;
  }
  if (filters.stateFilter !== '' && issue.state !== filters.stateFilter) return false;
  return textMatches(filters.query, [
    issue.title,
    String(issue.number),
    issue.repositoryName,
    issue.author,
    issue.labels.join(' '),
    issue.assignees.join(' '),
  ]);
}

// The search of the issue list and the board: the fields joined by blanks,
// lower-cased, contain the trimmed, lower-cased query.
export function textMatches(query: string, fields: string[]): boolean {
  const wanted = query.trim().toLowerCase();
  return wanted === '' || fields.join(' ').toLowerCase().includes(wanted);
}

export const filterIssues = (issues: IntegrationIssue[], filters: IssueFilters) =>
  issues.filter((issue) => issueMatches(issue, filters));

// Distinct values in plain (code unit) sort order.
export function distinctSorted(values: string[]): string[] {
  return [...new Set(values)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// A repository option or group header; issues without one are grouped too.
export const repositoryLabel = (name: string, language: string) =>
  name !== '' ? name : language === 'de' ? 'Ohne Repository' : 'No repository';

export const repositoryNames = (issues: IntegrationIssue[]) =>
  distinctSorted(issues.map((issue) => issue.repositoryName));

export const issueStates = (issues: IntegrationIssue[]) =>
  distinctSorted(issues.map((issue) => issue.state));

export interface IssueGroup {
  repository: string;
  issues: IntegrationIssue[];
}

// One group per repository in plain sort order, each in list order.
export function groupIssues(issues: IntegrationIssue[]): IssueGroup[] {
  return repositoryNames(issues).map((repository) => ({
    repository,
    issues: issues.filter((issue) => issue.repositoryName === repository),
  }));
}

// The key of a collapsed group or a remembered close: the pair as JSON.
export const pairKey = (first: string, second: string) => JSON.stringify([first, second]);

// Writes `change` into the issue with `id`; other entries stay the same
// objects.
export function updateIssue(
  issues: IntegrationIssue[],
  id: string,
  change: Partial<IntegrationIssue>,
): IntegrationIssue[] {
  return issues.map((issue) => (issue.id === id ? { ...issue, ...change } : issue));
}

// A created issue goes first, replacing any copy with the same id.
export function putFirst(
  issues: IntegrationIssue[],
  created: IntegrationIssue,
): IntegrationIssue[] {
  return [created, ...issues.filter((issue) => issue.id !== created.id)];
}

// The names an issue lists for its assignees: display names for Azure
// DevOps, user names for the other services.
export function assigneeNames(
  provider: IntegrationProvider,
  users: IntegrationAssignee[],
): string[] {
  return users.map((user) =>
    provider === 'azure-devops' ? user.name || user.username : user.username || user.name,
  );
}

export const labelNames = (labels: IntegrationLabel[]) => labels.map((label) => label.name);

// "Close issue" stays offered until the issue is closed, or was closed in
// this run to the state it now shows (a service may answer another state).
export function closeOffered(issue: IntegrationIssue, closedTo: string | undefined): boolean {
  return issue.state !== 'closed' && closedTo !== issue.state;
}

// "Apply state" needs a listed state other than the issue's own.
export function stateApplicable(
  states: string[],
  chosen: string,
  issue: IntegrationIssue,
): boolean {
  return chosen !== '' && states.includes(chosen) && chosen !== issue.state;
}

// The unsent comment of an issue: the JSON of [source id, base URL, issue id].
export const draftKey = (source: IntegrationSource, issueId: string) =>
  JSON.stringify([source.id, source.baseUrl, issueId]);

// The grouped list as one run of rows for the virtual list: each group's
// header, then its issues unless the group is collapsed.
export type IssueRow =
  | { kind: 'group'; repository: string; count: number; collapsed: boolean }
  | { kind: 'issue'; issue: IntegrationIssue };

export function issueRows(
  groups: IssueGroup[],
  isCollapsed: (repository: string) => boolean,
): IssueRow[] {
  const rows: IssueRow[] = [];
  for (const group of groups) {
    const collapsed = isCollapsed(group.repository);
    rows.push({
      kind: 'group',
      repository: group.repository,
      count: group.issues.length,
      collapsed,
    });
    if (!collapsed) for (const issue of group.issues) rows.push({ kind: 'issue', issue });
  }
  return rows;
}
