// The issues view: the issues or work items of one hosting account, paged,
// filtered and grouped, with the detail panel's state action. The loaded
// pages of every account stay in memory for the whole run, so returning to
// the view shows them at once while they refresh. Loads and the Azure
// DevOps state list are guarded by generations; a state change is not, and
// its answer goes to the account it was started for.
import type { Caller } from '../api/commands';
import type {
  IntegrationAssignee,
  IntegrationIssue,
  IntegrationIssuePage,
  IntegrationLabel,
} from '../api/types';
import { errorText } from '../logic/errors';
import { enabledIntegrationSources, type StoredIntegrations } from '../logic/integrations';
import {
  applyIssuePage,
  assigneeNames,
  closeOffered,
  filterIssues,
  groupIssues,
  issueStates,
  labelNames,
  NO_FILTERS,
  pairKey,
  putFirst,
  repositoryNames,
  sourceKey,
  stateApplicable,
  updateIssue,
  type IssueFilters,
} from '../logic/issues';
import { issueFilters, STORAGE } from '../logic/storage';
import { withTimeLimit, type TimeLimit } from '../logic/timeLimit';
import { SvelteSet } from 'svelte/reactivity';
import { hostingNoticeText } from '../texts/hostingNoticeTexts';
import type { Language } from '../texts/language';
import { accountArgs, type LoadCredential } from './hostingAccount';
import { issuePageCache } from './hostingMemory';
import { realTimers, type Timers } from './background.svelte';

export const ISSUE_PAGE_LIMIT_MS = 40_000;
export const STATE_LIST_LIMIT_MS = 70_000;
export const ISSUES_REFRESH_MS = 180_000;

export type IssueViewMode = 'list' | 'board';

export interface IssuesViewDeps {
  call: Caller;
  loadCredential: LoadCredential;
  integrations: () => StoredIntegrations;
  language: () => Language;
  limit?: TimeLimit;
  timers?: Timers;
}

interface StateChange {
  key: string;
  issueId: string;
}

export class IssuesViewState {
  sourceId = $state('');
  viewMode = $state<IssueViewMode>('list');
  issues = $state.raw<IntegrationIssue[]>([]);
  nextCursor = $state<string | null>(null);
  filters = $state.raw<IssueFilters>(NO_FILTERS);
  selectedId = $state<string | null>(null);
  loading = $state(false);
  loadError = $state('');
  changing = $state.raw<StateChange | null>(null);
  actionError = $state('');
  states = $state.raw<string[]>([]);
  statesLoading = $state(false);
  statesError = $state('');
  chosenState = $state('');
  // pairKey(source key, issue id) -> the state a close answered.
  closedTo = $state.raw<Record<string, string>>({});
  // pairKey(source key, repository) of collapsed groups.
  readonly collapsed = new SvelteSet<string>();

  #loadGeneration = 0;
  #stateGeneration = 0;
  #lastKey: string | null = null;
  #statesFor = '';
  #stopTimer: (() => void) | null = null;
  readonly #deps: IssuesViewDeps;

  constructor(deps: IssuesViewDeps) {
    this.#deps = deps;
  }

  get sources() {
    return enabledIntegrationSources(this.#deps.integrations());
  }

  get source() {
    return this.sources.find((source) => source.id === this.sourceId) ?? null;
  }

  get key(): string {
    const source = this.source;
    return source ? sourceKey(source) : '';
  }

  get shownIssues() {
    return filterIssues(this.issues, this.filters);
  }

  get groups() {
    return groupIssues(this.shownIssues);
  }

  get repositoryOptions() {
    return repositoryNames(this.issues);
  }

  get stateOptions() {
    return issueStates(this.issues);
  }

  get selectedIssue() {
    return this.issues.find((issue) => issue.id === this.selectedId) ?? null;
  }

  isCollapsed(repository: string): boolean {
    return this.collapsed.has(pairKey(this.key, repository));
  }

  // ------------------------------------------------------------ lifecycle

  // Reads the stored choice, takes up the source and starts the 180 s
  // refresh. Returns the function that leaves the view.
  show(): () => void {
    const stored = STORAGE.issues.read();
    const sources = this.sources;
    this.sourceId = sources.some((source) => source.id === stored.sourceId)
      ? stored.sourceId
      : (sources[0]?.id ?? '');
    this.viewMode = stored.viewMode;
    this.sync();
    const timers = this.#deps.timers ?? realTimers;
    this.#stopTimer?.();
    this.#stopTimer = timers.every(ISSUES_REFRESH_MS, () => this.tick());
    return () => this.leave();
  }

  leave(): void {
    this.#loadGeneration++;
    this.#stateGeneration++;
    this.#stopTimer?.();
    this.#stopTimer = null;
  }

  // Takes up the current source when its key differs from the last one
  // handled: its cached page and its own filters show at once, then it
  // refreshes. The view also calls this when the stored integrations change.
  sync(): void {
    const key = this.key;
    if (key === this.#lastKey) return;
    this.#lastKey = key;
    this.#loadGeneration++;
    this.loading = false;
    const cached = key === '' ? undefined : issuePageCache.get(key);
    this.issues = cached?.issues ?? [];
    this.nextCursor = cached?.nextCursor ?? null;
    this.selectedId = null;
    this.loadError = '';
    this.filters = key === '' ? NO_FILTERS : issueFilters(key).read();
    this.#syncStates();
    if (this.source) void this.refresh();
  }

  tick(): void {
    if (!this.loading && this.changing === null && this.source) void this.refresh();
  }

  #persist(): void {
    STORAGE.issues.write({ sourceId: this.sourceId, viewMode: this.viewMode });
    const key = this.key;
    if (key !== '') issueFilters(key).write(this.filters);
  }

  selectSource(id: string): void {
    this.sourceId = id;
    this.#persist();
    this.sync();
  }

  setViewMode(mode: IssueViewMode): void {
    this.viewMode = mode;
    this.#persist();
  }

  setFilters(change: Partial<IssueFilters>): void {
    this.filters = { ...this.filters, ...change };
    if (change.repositoryFilter !== undefined) this.select(null);
    this.#persist();
  }

  toggleGroup(repository: string): void {
    const entry = pairKey(this.key, repository);
    if (!this.collapsed.delete(entry)) this.collapsed.add(entry);
  }

  select(issueId: string | null): void {
    this.selectedId = issueId;
    this.#syncStates();
  }

  // ------------------------------------------------------------ loading

  #timedOut(): string {
    return hostingNoticeText('loadTimedOut', undefined, this.#deps.language());
  }

  #limit<T>(work: Promise<T>, ms: number): Promise<T> {
    return (this.#deps.limit ?? withTimeLimit)(work, ms, this.#timedOut());
  }

  #account(missing: string) {
    const source = this.source;
    if (!source) return Promise.reject(new Error(missing));
    return accountArgs(
      {
        loadCredential: this.#deps.loadCredential,
        limit: this.#deps.limit ?? withTimeLimit,
        timedOut: this.#timedOut(),
      },
      source,
      missing,
    );
  }

  async refresh(more = false): Promise<void> {
    const key = this.key;
    if (!this.source || this.loading || this.changing?.key === key) return;
    if (more && this.nextCursor === null) return;
    const generation = ++this.#loadGeneration;
    this.loading = true;
    this.loadError = '';
    try {
      const account = await this.#account(
        hostingNoticeText('noTokenForIntegration', undefined, this.#deps.language()),
      );
      const page: IntegrationIssuePage = await this.#limit(
        this.#deps.call('list_integration_issues', {
          ...account,
          cursor: more ? this.nextCursor : null,
        }),
        ISSUE_PAGE_LIMIT_MS,
      );
      if (generation !== this.#loadGeneration) return;
      const next = applyIssuePage({ issues: this.issues, nextCursor: this.nextCursor }, page, more);
      this.issues = next.issues;
      this.nextCursor = next.nextCursor;
      issuePageCache.set(key, next);
    } catch (failure) {
      if (generation === this.#loadGeneration) this.loadError = errorText(failure);
    } finally {
      if (generation === this.#loadGeneration) this.loading = false;
    }
  }

  loadMore(): Promise<void> {
    return this.refresh(true);
  }

  // ------------------------------------------------------- state actions

  get isAzure(): boolean {
    return this.source?.provider === 'azure-devops';
  }

  get closeOffered(): boolean {
    const issue = this.selectedIssue;
    if (!issue || this.isAzure) return false;
    return closeOffered(issue, this.closedTo[pairKey(this.key, issue.id)]);
  }

  get canApplyState(): boolean {
    const issue = this.selectedIssue;
    if (!issue || !this.isAzure || this.changing !== null || this.loading) return false;
    return !this.statesLoading && stateApplicable(this.states, this.chosenState, issue);
  }

  get canClose(): boolean {
    return this.closeOffered && this.changing === null && !this.loading;
  }

  isChanging(issueId: string): boolean {
    return this.changing?.key === this.key && this.changing.issueId === issueId;
  }

  // Whenever the pair (source, selected work item) changes: a fresh state
  // list for Azure DevOps.
  #syncStates(): void {
    const issue = this.selectedIssue;
    const pair = pairKey(this.key, issue?.id ?? '');
    if (pair === this.#statesFor) return;
    this.#statesFor = pair;
    void this.loadStates();
  }

  async loadStates(): Promise<void> {
    const generation = ++this.#stateGeneration;
    this.states = [];
    this.statesError = '';
    this.actionError = '';
    this.chosenState = '';
    this.statesLoading = false;
    const source = this.source;
    const issue = this.selectedIssue;
    if (!source || !issue || source.provider !== 'azure-devops') return;
    this.statesLoading = true;
    try {
      const { baseUrl, username, token } = await this.#account(
        hostingNoticeText('noToken', undefined, this.#deps.language()),
      );
      const states = await this.#limit(
        this.#deps.call('list_azure_issue_states', {
          baseUrl,
          username,
          token,
          repository: issue.repositoryName,
          number: issue.number,
        }),
        STATE_LIST_LIMIT_MS,
      );
      if (generation !== this.#stateGeneration) return;
      this.states = states;
      this.chosenState = issue.state;
    } catch (failure) {
      if (generation !== this.#stateGeneration) return;
      this.statesError = hostingNoticeText(
        'statesFailed',
        { error: errorText(failure) },
        this.#deps.language(),
      );
    } finally {
      if (generation === this.#stateGeneration) this.statesLoading = false;
    }
  }

  // "Close issue", or "Apply state" for Azure DevOps.
  async changeState(): Promise<void> {
    const source = this.source;
    const issue = this.selectedIssue;
    if (!source || !issue || this.changing !== null || this.loading) return;
    const azure = source.provider === 'azure-devops';
    if (azure ? !this.canApplyState : !this.canClose) return;
    const key = this.key;
    const chosen = this.chosenState;
    this.changing = { key, issueId: issue.id };
    this.actionError = '';
    try {
      const account = await this.#account(
        hostingNoticeText('noToken', undefined, this.#deps.language()),
      );
      const target = { repository: issue.repositoryName, number: issue.number };
      const state = azure
        ? await this.#deps.call('set_azure_issue_state', {
            baseUrl: account.baseUrl,
            username: account.username,
            token: account.token,
            ...target,
            state: chosen,
          })
        : await this.#deps.call('close_integration_issue', { ...account, ...target });
      this.#write(key, issue.id, { state });
      if (!azure) this.closedTo = { ...this.closedTo, [pairKey(key, issue.id)]: state };
    } catch (failure) {
      if (this.key === key && this.selectedId === issue.id) {
        this.actionError = hostingNoticeText(
          'stateChangeFailed',
          { error: errorText(failure) },
          this.#deps.language(),
        );
      }
    } finally {
      this.changing = null;
    }
  }

  // Writes a change of one issue into the cached page of `key` and, while
  // that source is current, into the list.
  #write(key: string, issueId: string, change: Partial<IntegrationIssue>): void {
    const cached = issuePageCache.get(key);
    if (cached) {
      issuePageCache.set(key, { ...cached, issues: updateIssue(cached.issues, issueId, change) });
    }
    if (this.key === key) this.issues = updateIssue(this.issues, issueId, change);
  }

  assigneesSaved(issueId: string, users: IntegrationAssignee[]): void {
    const source = this.source;
    if (!source) return;
    this.#write(this.key, issueId, { assignees: assigneeNames(source.provider, users) });
  }

  labelsSaved(issueId: string, labels: IntegrationLabel[]): void {
    if (this.source) this.#write(this.key, issueId, { labels: labelNames(labels) });
  }

  // An issue from the creation dialog, created for the source of `key`.
  created(key: string, issue: IntegrationIssue): void {
    const cached = issuePageCache.get(key) ?? { issues: [], nextCursor: null };
    const page = { issues: putFirst(cached.issues, issue), nextCursor: cached.nextCursor };
    issuePageCache.set(key, page);
    if (this.key !== key) return;
    this.#loadGeneration++;
    this.loading = false;
    this.issues = page.issues;
    this.nextCursor = page.nextCursor;
    this.viewMode = 'list';
    this.filters = NO_FILTERS;
    this.collapsed.delete(pairKey(key, issue.repositoryName));
    this.#persist();
    this.select(issue.id);
  }

  async openInBrowser(url: string): Promise<void> {
    try {
      await this.#deps.call('open_in_browser', { url });
    } catch (failure) {
      this.loadError = errorText(failure);
    }
  }
}
