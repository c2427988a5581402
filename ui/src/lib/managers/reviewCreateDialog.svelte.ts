// The review-request creation dialog: one of the account's repositories,
// source and target branches that exist on the service (the source
// preselected from the matching local clone), a title and description the
// AI may write, and reviewers. The request is created once; when the
// reviewer assignment fails afterwards, only the assignment is retried.
import type { Caller } from '../api/commands';
import type {
  AssignmentTarget,
  IntegrationAssignee,
  IntegrationRepository,
  IntegrationReviewRequest,
} from '../api/types';
import { aiCommandArgs, type AiSettings } from '../logic/aiSettings';
import { sortRepositories } from '../logic/clone';
import { reviewCreationError } from '../logic/createOnce';
import { errorText } from '../logic/errors';
import type { IntegrationSource } from '../logic/integrations';
import {
  branchesClash,
  canCreate,
  canGenerate,
  canRetryAssignment,
  draftRemote,
  initialTarget,
  localSource,
  normalBranch,
  otherOfTwo,
  remoteMatches,
  type ReviewForm,
} from '../logic/reviewCreate';
import { hostingNoticeText } from '../texts/hostingNoticeTexts';
import type { Language } from '../texts/language';
import { accountArgs, type LoadCredential } from './hostingAccount';

export interface ReviewCreateDeps {
  call: Caller;
  loadCredential: LoadCredential;
  source: IntegrationSource;
  aiSettings: () => AiSettings;
  // The repository open in the repository view, or "".
  localRepositoryPath: string;
  language: () => Language;
  onCreated: (request: IntegrationReviewRequest) => void;
  onClose: () => void;
}

export class ReviewCreateDialogState {
  repositories = $state.raw<IntegrationRepository[]>([]);
  repositoriesLoading = $state(false);
  repositoriesError = $state('');
  repositoryId = $state('');
  branches = $state.raw<string[]>([]);
  defaultBranch = $state('');
  branchesLoading = $state(false);
  branchError = $state('');
  sourceBranch = $state('');
  targetBranch = $state('');
  title = $state('');
  description = $state('');
  reviewers = $state.raw<IntegrationAssignee[]>([]);
  generating = $state(false);
  creating = $state(false);
  created = $state.raw<IntegrationReviewRequest | null>(null);
  error = $state('');
  #branchGeneration = 0;
  readonly #deps: ReviewCreateDeps;

  constructor(deps: ReviewCreateDeps) {
    this.#deps = deps;
  }

  get repository(): IntegrationRepository | null {
    return this.repositories.find((entry) => entry.id === this.repositoryId) ?? null;
  }

  get form(): ReviewForm {
    return {
      generating: this.generating,
      creating: this.creating,
      created: this.created !== null,
      repositoriesLoading: this.repositoriesLoading,
      branchesLoading: this.branchesLoading,
      branchError: this.branchError,
      repositoryId: this.repository ? this.repositoryId : '',
      branches: this.branches,
      source: this.sourceBranch,
      target: this.targetBranch,
      title: this.title,
    };
  }

  get canCreate(): boolean {
    return canCreate(this.form);
  }

  get canGenerate(): boolean {
    return canGenerate(this.form);
  }

  // The submit button retries only the assignment once the request exists.
  get canSubmit(): boolean {
    return this.created ? canRetryAssignment(this.form) : this.canCreate;
  }

  get branchesClash(): boolean {
    return branchesClash(this.sourceBranch, this.targetBranch);
  }

  get canClose(): boolean {
    return !this.generating && !this.creating;
  }

  // The reviewers' editor works on the chosen repository.
  get reviewerTarget(): AssignmentTarget | null {
    const repository = this.repository;
    if (!repository) return null;
    return {
      repository: repository.fullName,
      repositoryId: repository.id,
      number: 0,
      kind: 'review',
    };
  }

  #language(): Language {
    return this.#deps.language();
  }

  #account(missing: string) {
    return accountArgs({ loadCredential: this.#deps.loadCredential }, this.#deps.source, missing);
  }

  async loadRepositories(): Promise<void> {
    if (this.repositoriesLoading) return;
    const { call, source } = this.#deps;
    this.repositoriesLoading = true;
    this.repositoriesError = '';
    try {
      const list = await call('list_integration_repositories', {
        provider: source.provider,
        baseUrl: source.baseUrl,
        accountId: source.accountId ?? null,
      });
      this.repositories = sortRepositories(list, this.#language());
      this.repositoriesLoading = false;
      if (this.repositories.length === 1) void this.selectRepository(this.repositories[0].id);
    } catch (failure) {
      this.repositoriesError = errorText(failure);
    } finally {
      this.repositoriesLoading = false;
    }
  }

  // Choosing a repository, and "Retry" of its branch error.
  async selectRepository(id: string): Promise<void> {
    const generation = ++this.#branchGeneration;
    this.repositoryId = id;
    this.reviewers = [];
    this.branches = [];
    this.sourceBranch = '';
    this.targetBranch = '';
    this.defaultBranch = '';
    this.branchError = '';
    const repository = this.repository;
    this.branchesLoading = repository !== null;
    if (!repository) return;
    const current = () => generation === this.#branchGeneration;
    const { call } = this.#deps;
    try {
      const account = await this.#account(
        hostingNoticeText('noToken', undefined, this.#language()),
      );
      const list = await call('list_integration_repository_branches', { ...account, repository });
      if (!current()) return;
      this.branches = list.branches;
      this.defaultBranch = list.defaultBranch;
      this.targetBranch = initialTarget(list.branches, list.defaultBranch);
      const local = await this.#localSource(repository, list.branches, this.targetBranch);
      if (!current()) return;
      this.sourceBranch = local || otherOfTwo(list.branches, this.targetBranch);
    } catch (failure) {
      if (current()) this.branchError = errorText(failure);
    } finally {
      if (current()) this.branchesLoading = false;
    }
  }

  // The current branch of the open local clone of this repository, when it
  // is hosted; any failure here only means no preselection.
  async #localSource(repository: IntegrationRepository, hosted: string[], target: string) {
    const path = this.#deps.localRepositoryPath;
    if (path === '') return '';
    try {
      const remotes = await this.#deps.call('list_remotes', { path });
      if (!remotes.some((remote) => remoteMatches(remote, repository))) return '';
      const branches = await this.#deps.call('list_branches', { path });
      return localSource(branches, hosted, target);
    } catch {
      return '';
    }
  }

  retryBranches(): Promise<void> {
    return this.selectRepository(this.repositoryId);
  }

  chooseSource(branch: string): void {
    this.sourceBranch = branch;
  }

  chooseTarget(branch: string): void {
    this.targetBranch = branch;
  }

  async generate(): Promise<void> {
    if (!this.canGenerate) return;
    const repository = this.repository;
    if (!repository) return;
    const asked = [this.repositoryId, this.sourceBranch, this.targetBranch].join('\n');
    const path = this.#deps.localRepositoryPath;
    const language = this.#language();
    this.generating = true;
    this.error = '';
    try {
      if (path === '') {
        throw new Error(hostingNoticeText('openLocalFirst', undefined, language));
      }
      const { call } = this.#deps;
      const remote = draftRemote(await call('list_remotes', { path }), repository);
      if (!remote) {
        throw new Error(hostingNoticeText('localMismatch', undefined, language));
      }
      const ai = await aiCommandArgs(this.#deps.aiSettings(), call);
      const draft = await call('pull_request_ai_generate', {
        path,
        remote: remote.name,
        sourceBranch: this.sourceBranch,
        targetBranch: this.targetBranch,
        ...ai,
        language: language === 'de' ? 'de' : 'en',
      });
      if ([this.repositoryId, this.sourceBranch, this.targetBranch].join('\n') !== asked) return;
      this.title = draft.title;
      this.description = draft.description;
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.generating = false;
    }
  }

  // "Create pull request" (or merge request), then "Retry assignment".
  async create(): Promise<void> {
    if (!this.canSubmit) return;
    const repository = this.repository;
    if (!repository) return;
    const { call } = this.#deps;
    this.creating = true;
    this.error = '';
    try {
      const account = await this.#account('No token is stored for this integration.');
      if (!this.created) {
        this.created = await call('create_integration_review_request', {
          ...account,
          repository,
          sourceBranch: normalBranch(this.sourceBranch),
          targetBranch: normalBranch(this.targetBranch),
          title: this.title.trim(),
          description: this.description,
        });
      }
      const request = this.created;
      if (this.reviewers.length > 0) {
        await call('set_integration_assignees', {
          ...account,
          target: {
            repository: request.repositoryName,
            repositoryId: request.repositoryId,
            number: request.number,
            kind: 'review',
          },
          users: this.reviewers,
        });
      }
      this.#deps.onCreated(request);
    } catch (failure) {
      this.error = reviewCreationError(this.created !== null, errorText(failure), this.#language());
    } finally {
      this.creating = false;
    }
  }

  close(): void {
    if (!this.canClose) return;
    if (this.created) this.#deps.onCreated(this.created);
    else this.#deps.onClose();
  }
}
