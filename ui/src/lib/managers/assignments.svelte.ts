// The state behind the label, assignee and assignment editors of the issue
// and review panels. Each load carries a generation; an answer for an older
// item or account is dropped. Failures stay beside the editor and never
// clear what the user picked.
import type { Caller } from '../api/commands';
import type {
  AssignmentTarget,
  IntegrationAccountArgs,
  IntegrationAssignee,
  IntegrationLabel,
} from '../api/types';
import { untrack } from 'svelte';
import { errorText } from '../logic/errors';
import type { IntegrationSource } from '../logic/integrations';
import { sameIds, sameNames } from '../logic/people';
import { unpicked, withoutKey, withPick } from '../logic/selection';
import { hostingNoticeText } from '../texts/hostingNoticeTexts';
import type { Language } from '../texts/language';
import { accountArgs, type LoadCredential } from './hostingAccount';

export interface EditorDeps {
  call: Caller;
  loadCredential: LoadCredential;
  language: () => Language;
}

function editorAccount(
  deps: EditorDeps,
  source: IntegrationSource,
): Promise<IntegrationAccountArgs> {
  return accountArgs(deps, source, hostingNoticeText('noToken', undefined, deps.language()));
}

const byName = (label: IntegrationLabel) => label.name;
const byId = (user: IntegrationAssignee) => user.id;

// What a save bar needs of an editor that saves its own selection.
export interface SavingEditor<T> {
  readonly dirty: boolean;
  readonly saving: boolean;
  save(onSaved?: (saved: T[]) => void): Promise<void>;
  cancel(): void;
}

// What both saving editors share: the state the item had when loaded, the
// user's selection, and a save that reports its answer and keeps it only
// while the editor still shows the same item.
abstract class SelectionEditor<T> implements SavingEditor<T> {
  remembered = $state.raw<T[]>([]);
  selection = $state.raw<T[]>([]);
  saving = $state(false);
  error = $state('');
  protected generation = 0;
  protected source: IntegrationSource | undefined;
  protected readonly deps: EditorDeps;

  constructor(deps: EditorDeps) {
    this.deps = deps;
  }

  abstract get dirty(): boolean;
  abstract save(onSaved?: (saved: T[]) => void): Promise<void>;

  cancel(): void {
    this.selection = this.remembered;
    this.error = '';
  }

  protected async saveWith(
    send: (account: IntegrationAccountArgs) => Promise<T[]>,
    onSaved?: (saved: T[]) => void,
  ): Promise<void> {
    const source = this.source;
    if (!source || !this.dirty || this.saving) return;
    const generation = this.generation;
    this.saving = true;
    this.error = '';
    try {
      const saved = await send(await editorAccount(this.deps, source));
      // Reported also when the panel moved on to another item meanwhile.
      onSaved?.(saved);
      if (generation !== this.generation) return;
      this.remembered = saved;
      this.selection = saved;
    } catch (failure) {
      if (generation === this.generation) this.error = errorText(failure);
    } finally {
      this.saving = false;
    }
  }
}

export const labelField = (source: IntegrationSource | undefined) =>
  source?.provider === 'azure-devops' ? 'Tags' : 'Labels';

export class LabelEditorState extends SelectionEditor<IntegrationLabel> {
  available = $state.raw<IntegrationLabel[]>([]);
  loading = $state(false);
  ready = $state(false);
  availableError = $state('');
  #repository = '';
  #number = 0;

  get dirty(): boolean {
    return this.#number !== 0 && this.ready && !sameNames(this.selection, this.remembered);
  }

  get locked(): boolean {
    return this.loading || this.saving || !this.ready;
  }

  get options(): IntegrationLabel[] {
    return unpicked(this.available, this.selection, byName);
  }

  // Source, repository or number changed, or the user asked to reload. An
  // item being created (number 0) keeps its selection.
  async load(
    source: IntegrationSource | undefined,
    repository: string,
    number: number,
  ): Promise<void> {
    const generation = ++this.generation;
    this.source = source;
    this.#repository = repository;
    this.#number = number;
    this.available = [];
    this.remembered = [];
    this.availableError = '';
    this.error = '';
    this.loading = repository !== '' && source !== undefined;
    this.ready = number === 0;
    if (number !== 0) this.selection = [];
    if (!this.loading || !source) return;
    try {
      const account = await editorAccount(this.deps, source);
      const [available, current] = await Promise.allSettled([
        this.deps.call('list_integration_labels', { ...account, repository }),
        number === 0
          ? Promise.resolve(null)
          : this.deps.call('get_integration_issue_labels', { ...account, repository, number }),
      ]);
      if (generation !== this.generation) return;
      if (available.status === 'fulfilled') this.available = available.value;
      else this.availableError = errorText(available.reason);
      if (current.status === 'fulfilled' && current.value) {
        this.remembered = current.value;
        this.selection = current.value;
        this.ready = true;
      } else if (current.status === 'rejected') {
        this.error = errorText(current.reason);
      }
    } catch (failure) {
      if (generation === this.generation) this.availableError = errorText(failure);
    } finally {
      if (generation === this.generation) this.loading = false;
    }
  }

  add(label: IntegrationLabel): void {
    this.selection = withPick(this.selection, label, byName);
  }

  remove(name: string): void {
    if (this.locked) return;
    this.selection = withoutKey(this.selection, name, byName);
  }

  save(onSaved?: (labels: IntegrationLabel[]) => void): Promise<void> {
    return this.saveWith(
      (account) =>
        this.deps.call('set_integration_issue_labels', {
          ...account,
          repository: this.#repository,
          number: this.#number,
          labels: this.selection,
          expected: this.remembered.map((label) => label.name),
        }),
      onSaved,
    );
  }
}

export const assigneeField = (source: IntegrationSource | undefined, target: AssignmentTarget) =>
  source?.provider === 'azure-devops' && target.kind === 'review' ? 'Reviewer' : null;

export class AssigneeEditorState {
  users = $state.raw<IntegrationAssignee[]>([]);
  loading = $state(false);
  error = $state('');
  #generation = 0;
  readonly #deps: EditorDeps;

  constructor(deps: EditorDeps) {
    this.#deps = deps;
  }

  async load(source: IntegrationSource | undefined, target: AssignmentTarget): Promise<void> {
    const generation = ++this.#generation;
    this.users = [];
    this.error = '';
    this.loading = source !== undefined && target.repository !== '';
    if (!this.loading || !source) return;
    try {
      const account = await editorAccount(this.#deps, source);
      const users = await this.#deps.call('list_integration_assignees', {
        ...account,
        target: { ...target, number: 0 },
      });
      if (generation === this.#generation) this.users = users;
    } catch (failure) {
      if (generation === this.#generation) this.error = errorText(failure);
    } finally {
      if (generation === this.#generation) this.loading = false;
    }
  }

  options(selection: readonly IntegrationAssignee[]): IntegrationAssignee[] {
    return unpicked(this.users, selection, byId);
  }
}

// One person per Azure DevOps work item: a pick replaces the selection.
export function pickUser(
  selection: readonly IntegrationAssignee[],
  user: IntegrationAssignee,
  source: IntegrationSource | undefined,
  target: AssignmentTarget,
): IntegrationAssignee[] {
  return withPick(
    selection,
    user,
    byId,
    source?.provider === 'azure-devops' && target.kind === 'issue',
  );
}

export class AssignmentEditorState extends SelectionEditor<IntegrationAssignee> {
  loading = $state(false);
  ready = $state(false);
  #target: AssignmentTarget | undefined;

  get dirty(): boolean {
    return this.ready && !sameIds(this.selection, this.remembered);
  }

  async load(source: IntegrationSource | undefined, target: AssignmentTarget): Promise<void> {
    const generation = ++this.generation;
    this.source = source;
    this.#target = target;
    this.loading = true;
    this.error = '';
    this.ready = false;
    this.remembered = [];
    this.selection = [];
    try {
      if (!source) return;
      const account = await editorAccount(this.deps, source);
      const current = await this.deps.call('get_integration_assignees', { ...account, target });
      if (generation !== this.generation) return;
      this.remembered = current;
      this.selection = current;
      this.ready = true;
    } catch (failure) {
      if (generation === this.generation) this.error = errorText(failure);
    } finally {
      if (generation === this.generation) this.loading = false;
    }
  }

  save(onSaved?: (users: IntegrationAssignee[]) => void): Promise<void> {
    const target = this.#target;
    if (!target) return Promise.resolve();
    return this.saveWith(
      (account) =>
        this.deps.call('set_integration_assignees', { ...account, target, users: this.selection }),
      onSaved,
    );
  }
}

// What the editor components build their state from: the call and the
// keyring read they were given, and whether they show German.
export const editorDeps = (
  call: Caller,
  loadCredential: () => LoadCredential,
  de: () => boolean,
): EditorDeps => ({
  call,
  loadCredential: (key) => loadCredential()(key),
  language: () => (de() ? 'de' : 'en'),
});

// Runs `load` at once and again whenever `key` gives another text (see
// editorKey); what the load itself reads does not start it again. Called
// while a component is set up.
export function loadOnChange(key: () => string, load: () => Promise<void>): void {
  const current = $derived(key());
  $effect(() => {
    void current;
    untrack(() => void load());
  });
}

// The account and item an editor shows, as one comparable text: a change
// of any part loads the editor anew.
export const editorKey = (source: IntegrationSource | undefined, ...parts: unknown[]) =>
  JSON.stringify([source?.id, source?.provider, source?.baseUrl, ...parts]);
