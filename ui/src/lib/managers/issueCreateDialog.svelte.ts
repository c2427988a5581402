// The issue creation dialog: a repository (or an Azure DevOps project and
// work item type), title, description, assignees and labels. The issue is
// created once; a retry after a partial failure saves only the assignees or
// labels still missing.
import type { Caller } from '../api/commands';
import type { IntegrationAssignee, IntegrationIssue, IntegrationLabel } from '../api/types';
import { sortRepositories } from '../logic/clone';
import {
  freshProgress,
  issueCreationError,
  pendingSteps,
  type CreationProgress,
} from '../logic/createOnce';
import { errorText } from '../logic/errors';
import type { IntegrationSource } from '../logic/integrations';
import { assigneeNames, labelNames } from '../logic/issues';
import { hostingNoticeText } from '../texts/hostingNoticeTexts';
import type { Language } from '../texts/language';
import { accountArgs, type LoadCredential } from './hostingAccount';

export interface ChoiceOption {
  value: string;
  label: string;
  group: string;
}

export interface IssueCreateDeps {
  call: Caller;
  loadCredential: LoadCredential;
  source: IntegrationSource;
  language: () => Language;
  initialRepository: string;
  onCreated: (issue: IntegrationIssue) => void;
  onClose: () => void;
}

export class IssueCreateDialogState {
  options = $state.raw<ChoiceOption[]>([]);
  optionsLoading = $state(false);
  optionsError = $state('');
  repository = $state('');
  types = $state.raw<string[]>([]);
  typesLoading = $state(false);
  typesError = $state('');
  workItemType = $state('');
  assignees = $state.raw<IntegrationAssignee[]>([]);
  labels = $state.raw<IntegrationLabel[]>([]);
  title = $state('');
  description = $state('');
  creating = $state(false);
  progress = $state.raw<CreationProgress<IntegrationIssue>>(freshProgress());
  error = $state('');
  #typeGeneration = 0;
  readonly #deps: IssueCreateDeps;

  constructor(deps: IssueCreateDeps) {
    this.#deps = deps;
  }

  get isAzure(): boolean {
    return this.#deps.source.provider === 'azure-devops';
  }

  get created(): IntegrationIssue | null {
    return this.progress.created;
  }

  // Once the issue exists the fields are locked and the submit button only
  // saves the details still missing.
  get locked(): boolean {
    return this.creating || this.created !== null;
  }

  get canCreate(): boolean {
    return (
      !this.optionsLoading &&
      !this.typesLoading &&
      !this.creating &&
      this.options.some((option) => option.value === this.repository) &&
      this.title.trim() !== '' &&
      (!this.isAzure || this.types.includes(this.workItemType))
    );
  }

  #language(): Language {
    return this.#deps.language();
  }

  #account() {
    return accountArgs(
      { loadCredential: this.#deps.loadCredential },
      this.#deps.source,
      hostingNoticeText('noToken', undefined, this.#language()),
    );
  }

  async loadChoices(): Promise<void> {
    if (this.optionsLoading || this.creating) return;
    const { call, source } = this.#deps;
    this.optionsLoading = true;
    this.optionsError = '';
    try {
      let options: ChoiceOption[];
      if (this.isAzure) {
        const { baseUrl, username, token } = await this.#account();
        const projects = await call('list_azure_issue_projects', { baseUrl, username, token });
        options = projects.map((name) => ({ value: name, label: name, group: '' }));
      } else {
        const repositories = await call('list_integration_repositories', {
          provider: source.provider,
          baseUrl: source.baseUrl,
          accountId: source.accountId ?? null,
        });
        options = sortRepositories(repositories, this.#language()).map((repository) => {
          const cut = repository.fullName.lastIndexOf('/');
          return {
            value: repository.fullName,
            label: repository.name,
            group: cut >= 0 ? repository.fullName.slice(0, cut) : '',
          };
        });
      }
      this.options = options;
      const initial = this.#deps.initialRepository;
      const preset = options.some((option) => option.value === initial)
        ? initial
        : options.length === 1
          ? options[0].value
          : '';
      this.optionsLoading = false;
      if (preset !== '') this.selectRepository(preset);
    } catch (failure) {
      this.optionsError = errorText(failure);
    } finally {
      this.optionsLoading = false;
    }
  }

  selectRepository(value: string): void {
    if (this.locked) return;
    this.repository = value;
    this.assignees = [];
    this.labels = [];
    this.progress = { ...this.progress, assigneesSaved: false, labelsSaved: false };
    this.types = [];
    this.workItemType = '';
    this.typesError = '';
    this.#typeGeneration++;
    if (this.isAzure && value !== '') void this.loadTypes();
  }

  async loadTypes(): Promise<void> {
    const generation = ++this.#typeGeneration;
    const project = this.repository;
    this.typesLoading = true;
    this.typesError = '';
    try {
      const { baseUrl, username, token } = await this.#account();
      const types = await this.#deps.call('list_azure_issue_types', {
        baseUrl,
        username,
        token,
        project,
      });
      if (generation !== this.#typeGeneration) return;
      this.types = types;
      if (types.length === 1) this.workItemType = types[0];
    } catch (failure) {
      if (generation === this.#typeGeneration) this.typesError = errorText(failure);
    } finally {
      if (generation === this.#typeGeneration) this.typesLoading = false;
    }
  }

  // "Create issue", and after a partial failure "Retry saving details".
  async create(): Promise<void> {
    if (this.creating) return;
    if (this.created === null && !this.canCreate) return;
    const { call, source } = this.#deps;
    this.creating = true;
    this.error = '';
    try {
      const account = await this.#account();
      const steps = pendingSteps(this.progress, {
        assignees: this.assignees.length,
        labels: this.labels.length,
      });
      if (steps.includes('create')) {
        const issue = await call('create_integration_issue', {
          ...account,
          repository: this.repository,
          title: this.title.trim(),
          description: this.description,
          workItemType: this.isAzure ? this.workItemType : '',
        });
        this.progress = { ...this.progress, created: issue };
      }
      const issue = this.progress.created!;
      if (steps.includes('assignees')) {
        const saved = await call('set_integration_assignees', {
          ...account,
          target: { repository: issue.repositoryName, number: issue.number, kind: 'issue' },
          users: this.assignees,
        });
        this.progress = {
          ...this.progress,
          created: { ...issue, assignees: assigneeNames(source.provider, saved) },
          assigneesSaved: true,
        };
      }
      if (steps.includes('labels')) {
        const current = this.progress.created!;
        const saved = await call('set_integration_issue_labels', {
          ...account,
          repository: current.repositoryName,
          number: current.number,
          labels: this.labels,
          expected: null,
        });
        this.progress = {
          ...this.progress,
          created: { ...current, labels: labelNames(saved) },
          labelsSaved: true,
        };
      }
      this.#deps.onCreated(this.progress.created!);
    } catch (failure) {
      this.error = issueCreationError(this.created !== null, errorText(failure), this.#language());
    } finally {
      this.creating = false;
    }
  }

  close(): void {
    if (this.creating) return;
    if (this.created) this.#deps.onCreated(this.created);
    else this.#deps.onClose();
  }
}
