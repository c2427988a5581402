// The shell's side of the commit panel: the message, amend mode, commit,
// amend and undo, and the three AI requests with the split's application.
import type { Caller } from '../api/commands';
import type { AiCommitPlan, AiReviewResult, CommitInfo, RepoStatus } from '../api/types';
import {
  canAmend,
  canCommit,
  commitBlockReason,
  commitRefusal,
  groupPaths,
  planComplete,
  splitFailure,
  splitRefusal,
  stagedCountOf,
  stagedPaths,
} from '../logic/commitRules';
import type { ConfirmRequest, ConfirmResult } from '../logic/confirm';
import { errorText } from '../logic/errors';
import { headIsMerge } from '../logic/undoCommit';
import { type AiCommandArgs, aiCommandArgs, type AiSettings } from '../logic/aiSettings';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryAccess } from './workingTree.svelte';

export interface CommitDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryAccess & { readonly commits: readonly CommitInfo[] };
  ask: (request: ConfirmRequest) => Promise<ConfirmResult>;
  ai: () => AiSettings;
  // The confirmation for an ordinary commit, or for a merge commit.
  undoRequest: (merge: boolean) => ConfirmRequest;
}

const FULL = { branches: true, commits: true, files: true };
const HEAD_SEARCH = 1000;

export class CommitState {
  message = $state('');
  amendMode = $state(false);
  savedMessage = '';
  generating = $state(false);
  reviewing = $state(false);
  splitting = $state(false);
  review = $state.raw<AiReviewResult | null>(null);
  reviewShown = $state(false);
  plan = $state.raw<AiCommitPlan | null>(null);
  planShown = $state(false);
  #deps: CommitDeps;

  constructor(deps: CommitDeps) {
    this.#deps = deps;
  }

  #inputs() {
    const { repository, busy } = this.#deps;
    return {
      hasRepository: repository.hasRepository,
      status: repository.status,
      commitCount: repository.commits.length,
      amendMode: this.amendMode,
      message: this.message,
      busy: busy.busy,
    };
  }

  get stagedCount(): number {
    return stagedCountOf(this.#deps.repository.status);
  }
  get canAmend(): boolean {
    return canAmend(this.#inputs());
  }
  get canCommit(): boolean {
    return canCommit(this.#inputs());
  }
  get blockReason(): string {
    return commitBlockReason(this.#deps.repository.status);
  }

  // Amend mode cannot outlive the conditions that allow it.
  settleAmend(): void {
    if (this.amendMode && !this.canAmend) this.#leaveAmend();
  }

  #leaveAmend(): void {
    this.amendMode = false;
    this.message = this.savedMessage;
    this.savedMessage = '';
  }

  async commit(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const message = this.message.trim();
    if (!repository.hasRepository || (!this.amendMode && message === '')) return;
    const refusal = commitRefusal(repository.status);
    if (refusal) {
      busy.showError(refusal);
      return;
    }
    const path = repository.activePath;
    if (this.amendMode) {
      await busy.run('Amending', async () => {
        repository.apply(
          await call('amend_commit', { path, message: message === '' ? null : message }),
        );
        this.message = '';
        this.amendMode = false;
        this.savedMessage = '';
        await repository.refresh(path, FULL);
        recordUsage('commit_created', { amend: 1 });
      });
      return;
    }
    const staged = this.stagedCount;
    await busy.run('Committing', async () => {
      repository.apply(await call('commit', { path, message }));
      this.message = '';
      await repository.refresh(path, FULL);
      recordUsage('commit_created', { amend: 0, staged_files: staged });
    });
  }

  async toggleAmend(checked: boolean): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    if (!checked) {
      if (this.amendMode) this.#leaveAmend();
      return;
    }
    if (!this.canAmend) return;
    try {
      const last = await call('last_commit_message', { path: repository.activePath });
      this.savedMessage = this.message;
      this.message = last ?? '';
      this.amendMode = true;
    } catch (failure) {
      busy.showError(errorText(failure));
    }
  }

  async undo(): Promise<void> {
    const { ask, busy, call, repository, undoRequest } = this.#deps;
    if (!repository.hasRepository || !this.canAmend || busy.busy) return;
    const answer = await ask(undoRequest((await this.#headIsMerge()) === true));
    if (!answer.confirmed) return;
    const path = repository.activePath;
    await busy.run('Undoing last commit', async () => {
      repository.apply(await call('undo_last_commit', { path }));
      if (this.amendMode) this.#leaveAmend();
      await repository.refresh(path, FULL);
      recordUsage('commit_undone');
    });
  }

  // HEAD is nearly always on the history's first page; otherwise the
  // commits after those loaded are read, a longer page of them. Not found
  // there either, the ordinary confirmation shows.
  async #headIsMerge(): Promise<boolean | null> {
    const { call, repository } = this.#deps;
    const loaded = headIsMerge(repository.commits);
    if (loaded !== null) return loaded;
    try {
      const commits = await call('list_commits', {
        path: repository.activePath,
        limit: HEAD_SEARCH,
        skip: repository.commits.length,
      });
      return headIsMerge(commits);
    } catch {
      return null;
    }
  }

  #aiArgs(): Promise<AiCommandArgs> {
    return aiCommandArgs(this.#deps.ai(), this.#deps.call);
  }

  async generate(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || this.generating) return;
    this.generating = true;
    busy.showError('');
    const sent = this.message;
    try {
      const notes = sent.trim();
      const text = await call('commit_ai_generate', {
        path: repository.activePath,
        ...(await this.#aiArgs()),
        notes: notes === '' ? undefined : notes,
      });
      // Text typed while the request ran wins over the answer.
      if (this.message === sent) this.message = text;
    } catch (failure) {
      busy.showError(errorText(failure));
    } finally {
      this.generating = false;
    }
  }

  async runReview(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || this.reviewing || this.stagedCount === 0) return;
    this.reviewing = true;
    busy.showError('');
    try {
      const args = await this.#aiArgs();
      const result = await call('commit_ai_review', { path: repository.activePath, ...args });
      this.review = result;
      this.reviewShown = true;
      recordUsage('ai_precommit_review', {
        provider: args.provider,
        findings: result.findings.length,
        risk: result.risk,
      });
    } catch (failure) {
      busy.showError(errorText(failure));
    } finally {
      this.reviewing = false;
    }
  }

  async requestSplit(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || this.splitting || this.stagedCount < 2) return;
    this.splitting = true;
    busy.showError('');
    try {
      const args = await this.#aiArgs();
      const plan = await call('commit_ai_split', { path: repository.activePath, ...args });
      this.plan = plan;
      this.planShown = true;
      recordUsage('ai_commit_split_planned', {
        provider: args.provider,
        groups: plan.groups.length,
      });
    } catch (failure) {
      busy.showError(errorText(failure));
    } finally {
      this.splitting = false;
    }
  }

  async applyPlan(plan: AiCommitPlan): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const status = repository.status;
    if (!repository.hasRepository || !status || busy.busy || this.splitting) return;
    if (!planComplete(plan)) return;
    const refusal = splitRefusal(status, plan);
    if (refusal) {
      busy.showError(refusal);
      return;
    }
    const path = repository.activePath;
    this.splitting = true;
    try {
      await busy.run('Creating split commits', async () => {
        let made = 0;
        let current: RepoStatus = status;
        try {
          current = await call('unstage_files', { path, files: stagedPaths(current) });
          repository.apply(current);
          for (const group of plan.groups) {
            // Paths come from the status the plan was checked against: after
            // the unstage a renamed file shows as a deletion and a new file.
            current = await call('stage_files', { path, files: groupPaths(status, group.files) });
            repository.apply(current);
            current = await call('commit', { path, message: group.message.trim() });
            repository.apply(current);
            made++;
          }
        } catch (failure) {
          // The commits made so far stay; the lists show them. Once one is
          // made the plan no longer matches what is staged, and offering it
          // again would ask to commit the made groups twice: the dialog
          // closes and the failed group's message waits in the commit box.
          if (made > 0) {
            this.planShown = false;
            this.plan = null;
            this.message = plan.groups[made]?.message.trim() ?? '';
          }
          await repository.refresh(path, FULL).catch(() => undefined);
          throw new Error(splitFailure(made, plan.groups.length, errorText(failure)));
        }
        this.planShown = false;
        this.plan = null;
        this.message = '';
        await repository.refresh(path, FULL);
        recordUsage('ai_commit_split_applied', {
          groups: plan.groups.length,
          files: plan.groups.reduce((sum, group) => sum + group.files.length, 0),
        });
      });
    } finally {
      this.splitting = false;
    }
  }
}
