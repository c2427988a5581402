// The Review Center's state while the view is shown: the requests of one
// hosting account, the filters, the selected request and its detail panel,
// the actions on a request and the comment composer. Every answer is checked
// against the load generation it was asked for, so only the newest load
// changes the list.
import type { Caller } from '../api/commands';
import type { IntegrationAccountArgs, IntegrationReviewRequest } from '../api/types';
import type { ConfirmRequest, ConfirmResult } from '../logic/confirm';
import { errorText } from '../logic/errors';
import {
  enabledIntegrationSources,
  providerLabel,
  type IntegrationProvider,
  type IntegrationSource,
  type StoredIntegrations,
} from '../logic/integrations';
import {
  actionSucceeded,
  branchesKnown,
  cleanupFailure,
  missingTokenText,
  filterRequests,
  groupRequests,
  listStateOf,
  mergeMethodLabel,
  repositoryOptions,
  sortRequests,
  stateCounts,
  timeoutMessage,
  type ListState,
  type ReviewAction,
  type ReviewState,
} from '../logic/reviews';
import { type TimeLimit, withTimeLimit } from '../logic/timeLimit';
import { SvelteSet } from 'svelte/reactivity';
import { reviewActionText } from '../texts/reviewActionTexts';
import type { Params } from '../texts/table';
import type { Language } from '../texts/language';
import { accountArgs, KEYRING_LIMIT_MS, type LoadCredential } from './hostingAccount';

export const LIST_LIMIT_MS = 46_000;
export const DETAILS_LIMIT_MS = 46_000;
export const BACKGROUND_DETAILS_LIMIT_MS = 20_000;
const BACKGROUND_DETAILS_AT_ONCE = 4;
export const MERGE_STATUS_WAITS = [700, 1_500, 3_000, 5_000];

export interface ReviewError {
  source: string;
  message: string;
  // Set when an action or a comment failed rather than a load: the banner
  // must not say the integration failed to load.
  action?: boolean;
}

export interface ReviewCenterDeps {
  call: Caller;
  loadCredential: LoadCredential;
  ask: (request: ConfirmRequest) => Promise<ConfirmResult>;
  integrations: () => StoredIntegrations;
  language: () => Language;
  localRepositoryPath: () => string;
  // Opens the creation dialog for the source; the dialog hands the created
  // request to `onCreated`.
  openCreate?: (
    source: IntegrationSource,
    onCreated: (request: IntegrationReviewRequest) => void,
  ) => void;
  // The shell shows its busy label while a merge cleans up a local clone,
  // and reloads that clone afterwards.
  onCleanupStateChange?: (active: boolean, path: string) => Promise<void> | void;
  limit?: TimeLimit;
  wait?: (ms: number) => Promise<void>;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class ReviewCenter {
  requests = $state.raw<IntegrationReviewRequest[]>([]);
  sourceId = $state('');
  stateFilter = $state<ReviewState>('open');
  repositoryFilter = $state('');
  search = $state('');
  readonly loaded = new SvelteSet<ListState>();
  loading = $state(false);
  selectedId = $state('');
  panelOpen = $state(false);
  menuId = $state('');
  runningId = $state('');
  detailsLoadingId = $state('');
  readonly backgroundIds = new SvelteSet<string>();
  comment = $state('');
  sending = $state(false);
  readonly collapsed = new SvelteSet<string>();
  notice = $state('');
  errors = $state.raw<ReviewError[]>([]);
  #generation = 0;
  #completion = '';
  readonly #deps: ReviewCenterDeps;
  readonly #limitCall: TimeLimit;
  readonly #wait: (ms: number) => Promise<void>;

  constructor(deps: ReviewCenterDeps) {
    this.#deps = deps;
    this.#limitCall = deps.limit ?? withTimeLimit;
    this.#wait = deps.wait ?? pause;
  }

  get sources(): IntegrationSource[] {
    return enabledIntegrationSources(this.#deps.integrations());
  }

  get source(): IntegrationSource | undefined {
    return this.sources.find((source) => source.id === this.sourceId);
  }

  get selected(): IntegrationReviewRequest | undefined {
    return this.requests.find((request) => request.id === this.selectedId);
  }

  get repositoryOptions() {
    return repositoryOptions(
      this.requests,
      this.stateFilter,
      this.source?.label ?? '',
      this.#language,
    );
  }

  // A repository that left the current state's list falls back to all.
  get repositoryValue(): string {
    const value = this.repositoryFilter;
    return this.repositoryOptions.some((option) => option.value === value) ? value : '';
  }

  get visible(): IntegrationReviewRequest[] {
    return filterRequests(this.requests, {
      state: this.stateFilter,
      repository: this.repositoryValue,
      search: this.search,
    });
  }

  get groups() {
    return groupRequests(this.visible, this.source ? providerLabel(this.source.provider) : '');
  }

  get counts() {
    return stateCounts(this.requests);
  }

  get #language(): Language {
    return this.#deps.language();
  }

  #text(key: Parameters<typeof reviewActionText>[0], params?: Params): string {
    return reviewActionText(key, params, this.#language);
  }

  #fail(failure: unknown, label = this.source?.label ?? '', action = false): void {
    this.errors = [{ source: label, message: errorText(failure), ...(action && { action }) }];
  }

  #replace(record: IntegrationReviewRequest): void {
    this.requests = this.requests.map((request) => (request.id === record.id ? record : request));
  }

  #account(source: IntegrationSource): Promise<IntegrationAccountArgs> {
    return accountArgs(
      {
        loadCredential: this.#deps.loadCredential,
        limit: this.#limitCall,
        timedOut: timeoutMessage(`${source.label} keychain`, KEYRING_LIMIT_MS, this.#language),
      },
      source,
      missingTokenText(this.#language),
    );
  }

  // Reads that stop silently without a token.
  #missingToken(failure: unknown): boolean {
    return errorText(failure) === missingTokenText(this.#language);
  }

  #limit<T>(work: Promise<T>, ms: number, label: string): Promise<T> {
    return this.#limitCall(work, ms, timeoutMessage(label, ms, this.#language));
  }

  // The view is created anew each time the shell shows it.
  show(initialQuery: string, initialSourceId: string): Promise<void> {
    this.search = initialQuery;
    const sources = this.sources;
    const source = sources.find((candidate) => candidate.id === initialSourceId) ?? sources[0];
    this.sourceId = source?.id ?? '';
    return source ? this.load('open') : Promise.resolve();
  }

  hide(): void {
    this.#generation++;
  }

  // "Create PR" / "Create MR".
  openCreate(): void {
    const source = this.source;
    if (!source || this.loading) return;
    this.#deps.openCreate?.(source, (request) => this.takeCreated(request));
  }

  // A request made by the creation dialog: first in the list, its state
  // shown, selected with the panel open; a running load is dropped.
  takeCreated(request: IntegrationReviewRequest): void {
    this.#generation++;
    this.loading = false;
    this.requests = [request, ...this.requests.filter((entry) => entry.id !== request.id)];
    this.stateFilter = request.state;
    this.search = '';
    this.collapsed.clear();
    this.errors = [];
    this.selectedId = request.id;
    this.panelOpen = true;
    // The service's answer to the creation lacks the counts and the merge
    // state; the panel fills them in as for any selected request.
    if (request.changedFiles == null) void this.loadDetails(request);
  }

  selectSource(id: string): Promise<void> {
    this.#generation++;
    this.sourceId = id;
    this.stateFilter = 'open';
    this.requests = [];
    this.errors = [];
    this.selectedId = '';
    this.panelOpen = false;
    this.menuId = '';
    this.collapsed.clear();
    this.loaded.clear();
    this.loading = false;
    return this.load('open');
  }

  selectState(state: ReviewState): Promise<void> {
    this.stateFilter = state;
    this.selectedId = '';
    this.panelOpen = false;
    const list = listStateOf(state);
    return this.loaded.has(list) ? Promise.resolve() : this.load(list);
  }

  refresh(): Promise<void> {
    return this.load(listStateOf(this.stateFilter));
  }

  toggleGroup(name: string): void {
    if (!this.collapsed.delete(name)) this.collapsed.add(name);
  }

  async load(list: ListState): Promise<void> {
    const source = this.source;
    if (!source) return;
    const generation = ++this.#generation;
    this.loading = true;
    this.errors = [];
    this.selectedId = '';
    this.panelOpen = false;
    this.menuId = '';
    this.notice = '';
    this.requests = this.requests.filter((request) => listStateOf(request.state) !== list);
    try {
      const account = await this.#account(source);
      const answer = await this.#limit(
        this.#deps.call('list_integration_review_requests', { ...account, state: list }),
        LIST_LIMIT_MS,
        source.label,
      );
      if (generation !== this.#generation) return;
      const ids = answer.map((request) => request.id);
      this.requests = sortRequests([
        ...this.requests.filter((request) => !ids.includes(request.id)),
        ...answer,
      ]);
      this.loaded.add(list);
      const missing = answer.filter((request) => !branchesKnown(request));
      if (missing.length > 0) void this.#backgroundDetails(missing, account, generation);
    } catch (failure) {
      if (generation === this.#generation) this.#fail(failure, source.label);
    } finally {
      if (generation === this.#generation) this.loading = false;
    }
  }

  // Lists leave out the branches of some services; their details bring
  // them, a few at a time, until a newer load begins.
  async #backgroundDetails(
    queue: IntegrationReviewRequest[],
    account: IntegrationAccountArgs,
    generation: number,
  ): Promise<void> {
    const label = this.source?.label ?? '';
    const worker = async () => {
      for (let next = queue.shift(); next; next = queue.shift()) {
        if (generation !== this.#generation) return;
        this.backgroundIds.add(next.id);
        try {
          const record = await this.#limit(
            this.#deps.call('get_integration_review_details', { ...account, request: next }),
            BACKGROUND_DETAILS_LIMIT_MS,
            label,
          );
          if (generation === this.#generation) this.#replace(record);
        } catch {
          // The row stays as it was.
        } finally {
          this.backgroundIds.delete(next.id);
        }
      }
    };
    const workers = Math.min(BACKGROUND_DETAILS_AT_ONCE, queue.length);
    await Promise.all(Array.from({ length: workers }, worker));
  }

  select(request: IntegrationReviewRequest): void {
    if (request.id !== this.selectedId) this.comment = '';
    this.selectedId = request.id;
    if (request.changedFiles == null && this.detailsLoadingId !== request.id)
      void this.loadDetails(request);
  }

  openPanel(request: IntegrationReviewRequest): void {
    this.select(request);
    this.panelOpen = true;
  }

  closePanel(): void {
    this.panelOpen = false;
  }

  toggleMenu(id: string): void {
    this.menuId = this.menuId === id ? '' : id;
  }

  async loadDetails(request: IntegrationReviewRequest): Promise<void> {
    const source = this.source;
    if (!source) return;
    const generation = this.#generation;
    this.detailsLoadingId = request.id;
    try {
      const account = await this.#account(source);
      const record = await this.#limit(
        this.#deps.call('get_integration_review_details', { ...account, request }),
        DETAILS_LIMIT_MS,
        source.label,
      );
      if (generation === this.#generation) this.#replace(record);
    } catch (failure) {
      if (!this.#missingToken(failure) && generation === this.#generation)
        this.#fail(failure, source.label);
    } finally {
      if (this.detailsLoadingId === request.id) this.detailsLoadingId = '';
    }
  }

  #confirmation(
    request: IntegrationReviewRequest,
    action: Exclude<ReviewAction, 'approve'>,
    methods: { methods: string[]; defaultMethod: string },
  ): ConfirmRequest {
    const number = request.number;
    const items = [request.title];
    if (action === 'close')
      return {
        title: this.#text('closeTitle', { number }),
        message: this.#text('closeMessage'),
        items,
        confirmLabel: this.#text('closeAction'),
        danger: true,
      };
    if (action === 'reopen')
      return {
        title: this.#text('reopenTitle', { number }),
        message: this.#text('reopenMessage'),
        items,
        confirmLabel: this.#text('reopenAction'),
        danger: false,
      };
    return {
      title: this.#text('mergeTitle', { number }),
      message: this.#text('mergeMessage'),
      items,
      confirmLabel: 'Merge',
      danger: false,
      checkbox: {
        label: this.#text('deleteSource'),
        note: this.#text('deleteSourceNote', {
          targetBranch: request.targetBranch,
          sourceBranch: request.sourceBranch,
        }),
        defaultChecked: false,
      },
      select: {
        label: this.#text('mergeMethod'),
        value: methods.defaultMethod,
        options: methods.methods.map((value) => ({
          value,
          label: mergeMethodLabel(request.provider, value),
        })),
      },
    };
  }

  // Merge, approve, close or reopen; one at a time. Everything but approve
  // asks first, and a cancelled question sends nothing.
  async runAction(listed: IntegrationReviewRequest, action: ReviewAction): Promise<void> {
    const source = this.source;
    if (!source || this.runningId !== '') return;
    // The record as shown now: its details may have replaced the row's.
    const request = this.requests.find((entry) => entry.id === listed.id) ?? listed;
    this.menuId = '';
    this.notice = '';
    this.errors = [];
    this.runningId = request.id;
    let cleanupPath = '';
    try {
      const account = await this.#account(source);
      let options = { methods: [] as string[], defaultMethod: '' };
      if (action === 'merge') {
        options = await this.#limit(
          this.#deps.call('get_integration_review_merge_options', {
            provider: account.provider,
            baseUrl: account.baseUrl,
            token: account.token,
            repositoryId: request.repositoryId,
            repositoryName: request.repositoryName,
          }),
          DETAILS_LIMIT_MS,
          source.label,
        );
        if (options.methods.length === 0) throw new Error(this.#text('noMergeMethod'));
      }
      let mergeMethod: string | undefined;
      if (action !== 'approve') {
        const answer = await this.#deps.ask(this.#confirmation(request, action, options));
        if (!answer.confirmed) return;
        if (action === 'merge' && options.methods.includes(answer.value))
          mergeMethod = answer.value;
        if (action === 'merge' && answer.checked) {
          const path = this.#deps.localRepositoryPath();
          if (path === '') throw new Error(this.#text('openLocalBeforeDelete'));
          cleanupPath = path;
          await this.#deps.onCleanupStateChange?.(true, path);
        }
      }
      let partial: string | null = null;
      try {
        await this.#deps.call('run_integration_review_action', {
          ...account,
          repositoryId: request.repositoryId,
          repositoryName: request.repositoryName,
          number: request.number,
          action,
          mergeMethod,
          cleanupPath: cleanupPath || undefined,
          // The head the user reviewed: the service refuses the merge when
          // commits arrived after it.
          expectedHeadSha: action === 'merge' ? (request.headSha ?? undefined) : undefined,
        });
      } catch (failure) {
        partial = cleanupFailure(errorText(failure));
        if (partial === null) throw failure;
      }
      this.requests = [];
      this.loaded.clear();
      await this.load(listStateOf(this.stateFilter));
      if (partial !== null) {
        this.errors = [
          ...this.errors,
          {
            source: source.label,
            message: this.#text('cleanupIncomplete', { partial }),
            action: true,
          },
        ];
      } else if (action === 'merge' && cleanupPath !== '') {
        this.notice = this.#text('mergedAndCleaned', {
          targetBranch: request.targetBranch,
          sourceBranch: request.sourceBranch,
        });
      } else {
        this.notice = actionSucceeded(action, this.#language);
      }
    } catch (failure) {
      this.#fail(failure, source.label, true);
    } finally {
      if (cleanupPath !== '') {
        try {
          await this.#deps.onCleanupStateChange?.(false, cleanupPath);
        } catch (failure) {
          this.errors = [
            ...this.errors,
            { source: source.label, message: errorText(failure), action: true },
          ];
        }
      }
      this.runningId = '';
    }
  }

  get canSend(): boolean {
    return this.selected !== undefined && this.comment.trim() !== '' && !this.sending;
  }

  async sendComment(): Promise<void> {
    const source = this.source;
    const request = this.selected;
    if (!source || !request || !this.canSend) return;
    this.sending = true;
    this.errors = [];
    try {
      const account = await this.#account(source);
      await this.#limit(
        this.#deps.call('add_integration_review_comment', {
          ...account,
          request,
          body: this.comment.trim(),
        }),
        DETAILS_LIMIT_MS,
        source.label,
      );
      this.comment = '';
      await this.loadDetails(request);
    } catch (failure) {
      this.#fail(failure, source.label, true);
    } finally {
      this.sending = false;
    }
  }

  // Web pages open in the desktop's browser, never in the window.
  async openWeb(request: IntegrationReviewRequest): Promise<void> {
    this.menuId = '';
    if (request.webUrl === '') return;
    try {
      await this.#deps.call('open_in_browser', { url: request.webUrl });
    } catch (failure) {
      this.#fail(failure, providerLabel(request.provider as IntegrationProvider), true);
    }
  }

  // After a local resolution was pushed, the service needs a moment to
  // compute the merge status again: ask a few times with growing pauses.
  async watchMergeStatus(requestId: string): Promise<void> {
    const source = this.source;
    if (!source) return;
    const completion = `${source.id}\n${requestId}`;
    if (this.#completion === completion) return;
    this.#completion = completion;
    const stale = () => this.#completion !== completion || this.sourceId !== source.id;
    this.notice = this.#text('branchPushed');
    try {
      const account = await this.#account(source);
      for (const ms of MERGE_STATUS_WAITS) {
        await this.#wait(ms);
        if (stale()) return;
        const latest = this.requests.find((request) => request.id === requestId);
        if (!latest) return;
        const record = await this.#limit(
          this.#deps.call('get_integration_review_details', { ...account, request: latest }),
          BACKGROUND_DETAILS_LIMIT_MS,
          source.label,
        );
        if (stale()) return;
        this.#replace(record);
        if (record.mergeStatus === 'mergeable') {
          this.notice = this.#text('conflictResolved');
          return;
        }
        if (record.mergeStatus !== 'conflicts' && record.mergeStatus !== 'checking') return;
      }
      this.notice = this.#text('stillChecking');
    } catch (failure) {
      if (!this.#missingToken(failure) && !stale())
        this.errors = [...this.errors, { source: source.label, message: errorText(failure) }];
    }
  }
}
