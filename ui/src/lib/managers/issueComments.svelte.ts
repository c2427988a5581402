// The comments of one issue: loaded page by page and merged by id, and the
// composer, whose unsent text is kept for the whole run so that it survives
// closing and reopening the issue. One load or send runs at a time; once
// the component is gone, late answers are ignored.
import type { Caller } from '../api/commands';
import type { IntegrationIssue, IntegrationIssueComment } from '../api/types';
import { errorText } from '../logic/errors';
import type { IntegrationSource } from '../logic/integrations';
import { draftKey, mergeById } from '../logic/issues';
import { hostingNoticeText } from '../texts/hostingNoticeTexts';
import type { Language } from '../texts/language';
import { accountArgs, type LoadCredential } from './hostingAccount';
import { unsentComments } from './hostingMemory';

export interface IssueCommentsDeps {
  call: Caller;
  loadCredential: LoadCredential;
  source: IntegrationSource;
  issue: IntegrationIssue;
  language: () => Language;
}

export class IssueCommentsState {
  comments = $state.raw<IntegrationIssueComment[]>([]);
  nextCursor = $state<string | null>(null);
  loading = $state(false);
  sending = $state(false);
  error = $state('');
  notice = $state('');
  draft = $state('');
  #alive = true;
  readonly #deps: IssueCommentsDeps;
  readonly #draftKey: string;

  constructor(deps: IssueCommentsDeps) {
    this.#deps = deps;
    this.#draftKey = draftKey(deps.source, deps.issue.id);
    this.draft = unsentComments.get(this.#draftKey) ?? '';
  }

  // "3", or "3+" while more pages exist.
  get countText(): string {
    return `${this.comments.length}${this.nextCursor !== null ? '+' : ''}`;
  }

  get canSend(): boolean {
    return this.draft.trim() !== '' && !this.loading && !this.sending;
  }

  setDraft(text: string): void {
    this.draft = text;
    unsentComments.set(this.#draftKey, text);
  }

  destroy(): void {
    this.#alive = false;
  }

  #account() {
    return accountArgs(
      { loadCredential: this.#deps.loadCredential },
      this.#deps.source,
      hostingNoticeText('noToken', undefined, this.#deps.language()),
    );
  }

  // The first page again, or with `more` the next one.
  async load(more = false): Promise<void> {
    if (this.loading || this.sending) return;
    if (more && this.nextCursor === null) return;
    const { issue, call } = this.#deps;
    this.loading = true;
    this.error = '';
    try {
      const account = await this.#account();
      const page = await call('list_integration_issue_comments', {
        ...account,
        repository: issue.repositoryName,
        number: issue.number,
        cursor: more ? this.nextCursor : null,
      });
      if (!this.#alive) return;
      this.comments = mergeById(more ? this.comments : [], page.comments);
      this.nextCursor = page.nextCursor;
    } catch (failure) {
      if (this.#alive) this.error = errorText(failure);
    } finally {
      this.loading = false;
    }
  }

  async send(): Promise<void> {
    if (!this.canSend) return;
    const { issue, call } = this.#deps;
    const body = this.draft;
    this.sending = true;
    this.error = '';
    this.notice = '';
    try {
      const account = await this.#account();
      const comment = await call('add_integration_issue_comment', {
        ...account,
        repository: issue.repositoryName,
        number: issue.number,
        body,
      });
      if (unsentComments.get(this.#draftKey) === body) unsentComments.delete(this.#draftKey);
      if (!this.#alive) return;
      this.comments = [...this.comments.filter((entry) => entry.id !== comment.id), comment];
      if (this.draft === body) this.draft = '';
      this.notice = hostingNoticeText('commentPosted', undefined, this.#deps.language());
    } catch (failure) {
      if (!this.#alive) return;
      this.error = hostingNoticeText(
        'commentNotConfirmed',
        { error: errorText(failure) },
        this.#deps.language(),
      );
    } finally {
      this.sending = false;
    }
  }
}
