// What the shell does for the branch panel's requests: checkout, create,
// rename, delete (with the switch to a forced deletion), folder deletion,
// merge and rebase. Remote rename and deletion go through the remote
// actions, which ask for credentials.
import type { Caller } from '../api/commands';
import type { GitBranch, MergeStrategy } from '../api/types';
import { branchNameError } from '../logic/branchNames';
import { splitRemoteBranch } from '../logic/branchTree';
import type { ConfirmRequest } from '../logic/confirm';
import { errorText } from '../logic/errors';
import { translate } from '../texts/i18n.svelte';
import { recordUsage } from '../usage';
import type { BusyState, FieldOutcome } from './busy.svelte';
import type { RemoteActions } from './remoteActions.svelte';
import type { RepositoryState } from './repository.svelte';

export interface BranchActionsDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  remote: RemoteActions;
  askYesNo: (request: ConfirmRequest) => Promise<boolean>;
  // Reaches the unhandled-error logger.
  logError?: (message: string) => void;
}

const NO_REMOTE = 'Could not determine remote name.';

export function isNotFullyMerged(message: string): boolean {
  const lower = message.toLowerCase();
  return lower.includes('not fully merged') || lower.includes("run 'git branch -d'");
}

export function deleteRequest(branch: GitBranch, force: boolean): ConfirmRequest {
  if (branch.remote) {
    const remote = branch.name.split('/')[0] || translate('common.remote');
    return {
      eyebrow: translate('confirm.branchDelete.eyebrowRemote'),
      title: translate('confirm.branchDelete.titleRemote'),
      message: translate('confirm.branchDelete.messageRemote'),
      note: translate('confirm.branchDelete.noteRemote', { remote }),
      confirmLabel: translate('confirm.branchDelete.actionRemote'),
      items: [branch.name],
    };
  }
  const variant = force ? 'Force' : '';
  return {
    eyebrow: translate(
      force ? 'confirm.branchDelete.eyebrowForce' : 'confirm.branchDelete.eyebrow',
    ),
    title: translate(`confirm.branchDelete.title${variant}`),
    message: translate(`confirm.branchDelete.message${variant}`),
    note: translate(`confirm.branchDelete.note${variant}`),
    confirmLabel: translate(`confirm.branchDelete.action${variant}`),
    items: [branch.name],
  };
}

export function folderFailureText(failures: string[]): string {
  const n = failures.length;
  const head =
    n === 1 ? `${n} branch could not be deleted:` : `${n} branches could not be deleted:`;
  return [head, ...failures].join('\n');
}

export class BranchActions {
  renameTarget = $state.raw<GitBranch | null>(null);
  // A refused new name, shown at the rename dialog's field.
  renameError = $state('');
  deleteTarget = $state.raw<GitBranch | null>(null);
  deleteForce = $state(false);
  mergeSource = $state.raw<GitBranch | null>(null);
  readonly #deps: BranchActionsDeps;

  constructor(deps: BranchActionsDeps) {
    this.#deps = deps;
  }

  get #path(): string {
    return this.#deps.repository.activePath;
  }

  get #has(): boolean {
    return this.#deps.repository.hasRepository;
  }

  async checkout(branch: GitBranch): Promise<void> {
    if (!this.#has || branch.current) return;
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    await busy.run(`Checking out ${branch.name}`, async () => {
      repository.apply(await call('checkout_branch', { path, branch: branch.name }));
      await repository.refresh(path);
      recordUsage('branch_checked_out', { remote: branch.remote ? 1 : 0 });
    });
  }

  async create(name: string): Promise<FieldOutcome> {
    const branch = name.trim();
    if (!this.#has || branch === '') return { done: false, error: '' };
    const refused = branchNameError(branch);
    if (refused !== '') return { done: false, error: refused };
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    return busy.runAtField(`Creating ${branch}`, async () => {
      repository.apply(await call('create_branch', { path, branch, startPoint: null }));
      await repository.refresh(path);
      recordUsage('branch_created');
    });
  }

  openRename(branch: GitBranch): void {
    if (!this.#has) return;
    if (branch.remote && !splitRemoteBranch(branch.name)) {
      this.#deps.busy.showError(NO_REMOTE);
      return;
    }
    this.renameTarget = branch;
    this.renameError = '';
    recordUsage('branch_rename_dialog_opened', { remote: branch.remote ? 1 : 0 });
  }

  closeRename(): void {
    if (this.#deps.busy.busy) return;
    this.renameTarget = null;
    this.renameError = '';
  }

  async rename(newName: string): Promise<void> {
    const name = newName.trim();
    const target = this.renameTarget;
    if (!this.#has || !target || name === '') return;
    this.renameError = branchNameError(name);
    if (this.renameError !== '') return;
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    if (!target.remote) {
      if (name === target.name) return;
      const outcome = await busy.runAtField(`Renaming ${target.name}`, async () => {
        repository.apply(
          await call('rename_branch', { path, oldBranch: target.name, newBranch: name }),
        );
        this.renameTarget = null;
        await repository.refresh(path);
        recordUsage('branch_renamed', { remote: 0 });
      });
      if (this.renameTarget === target) this.renameError = outcome.error;
      return;
    }
    const parts = splitRemoteBranch(target.name);
    if (!parts) {
      busy.showError(NO_REMOTE);
      return;
    }
    if (name === parts.branch) return;
    await this.#deps.remote.renameOnRemote({
      remote: parts.remote,
      oldBranch: parts.branch,
      newBranch: name,
    });
  }

  openDelete(branch: GitBranch): void {
    if (!this.#has || branch.remote) return;
    if (branch.current) {
      this.#deps.busy.showError('The current branch cannot be deleted.');
      return;
    }
    this.deleteTarget = branch;
    this.deleteForce = false;
    recordUsage('branch_delete_dialog_opened');
  }

  openDeleteRemote(branch: GitBranch): void {
    if (!this.#has || !branch.remote) return;
    this.deleteTarget = branch;
    this.deleteForce = false;
    recordUsage('remote_branch_delete_dialog_opened');
  }

  cancelDelete(): void {
    if (this.#deps.busy.busy) return;
    this.deleteTarget = null;
    this.deleteForce = false;
  }

  async confirmDelete(): Promise<void> {
    const target = this.deleteTarget;
    const { busy, call, repository } = this.#deps;
    if (!this.#has || !target || target.current || busy.busy) return;
    if (target.remote) {
      const parts = splitRemoteBranch(target.name);
      if (!parts) {
        busy.showError(NO_REMOTE);
        return;
      }
      await this.#deps.remote.deleteOnRemote({
        remote: parts.remote,
        branches: [parts.branch],
        label: target.name,
        folder: false,
      });
      return;
    }
    const path = this.#path;
    const force = this.deleteForce;
    busy.operation = force ? `Force deleting ${target.name}` : `Deleting ${target.name}`;
    busy.showError('');
    try {
      repository.apply(await call('delete_branch', { path, branch: target.name, force }));
      this.deleteTarget = null;
      this.deleteForce = false;
      await repository.refresh(path);
      recordUsage('branch_deleted', { force: force ? 1 : 0 });
    } catch (failure) {
      const message = errorText(failure);
      // An unmerged branch turns the question into a forced deletion.
      if (!force && isNotFullyMerged(message)) this.deleteForce = true;
      else busy.showError(message);
    } finally {
      busy.operation = '';
    }
  }

  async deleteFolder(name: string, branches: GitBranch[], depth: number): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!this.#has || busy.busy) return;
    const remote = branches.length > 0 && branches.every((branch) => branch.remote);
    if (remote && depth === 0) {
      busy.showError('The top-level remote folder cannot be deleted as a group.');
      return;
    }
    const targets = branches.filter((branch) => !branch.current);
    if (targets.length === 0) {
      busy.showError('The folder only contains the current branch, which cannot be deleted.');
      return;
    }
    const one = targets.length === 1;
    const holdsCurrent = targets.length < branches.length;
    const notes = [
      holdsCurrent ? translate('confirm.branchFolder.noteCurrent') : '',
      remote ? translate('confirm.branchFolder.noteRemote') : '',
    ].filter((note) => note !== '');
    const messageKey = remote
      ? one
        ? 'confirm.branchFolder.messageRemoteOne'
        : 'confirm.branchFolder.messageRemote'
      : one
        ? 'confirm.branchFolder.messageLocalOne'
        : 'confirm.branchFolder.messageLocal';
    const confirmed = await this.#deps.askYesNo({
      title: one
        ? translate('confirm.branchFolder.titleOne')
        : translate('confirm.branchFolder.title', { count: targets.length }),
      message: translate(messageKey, { folder: name }),
      items: targets.map((branch) => branch.name),
      note: notes.length > 0 ? notes.join(' ') : undefined,
      confirmLabel: translate('common.delete'),
    });
    if (!confirmed) return;
    if (remote) {
      const parts = targets.map((branch) => splitRemoteBranch(branch.name));
      const broken = targets.find((_, index) => parts[index] === null);
      if (broken) {
        this.#deps.logError?.(`Could not determine the remote for ${broken.name}.`);
        return;
      }
      if (parts.some((part) => part?.remote !== parts[0]?.remote)) {
        busy.showError('A remote branch folder must belong to exactly one remote.');
        return;
      }
      await this.#deps.remote.deleteOnRemote({
        remote: parts[0]?.remote ?? '',
        branches: parts.map((part) => part?.branch ?? ''),
        label: name,
        folder: true,
      });
      return;
    }
    const path = this.#path;
    busy.operation = `Deleting branches in ${name}`;
    busy.showError('');
    const failures: string[] = [];
    try {
      for (const branch of targets) {
        try {
          repository.apply(
            await call('delete_branch', { path, branch: branch.name, force: false }),
          );
        } catch (failure) {
          failures.push(`${branch.name}: ${errorText(failure)}`);
        }
      }
      await repository.refresh(path).catch((failure: unknown) => {
        failures.push(errorText(failure));
      });
      recordUsage('branch_folder_deleted', {
        attempted: targets.length,
        failed: failures.length,
        remote: 0,
      });
    } finally {
      busy.operation = '';
    }
    if (failures.length > 0) busy.showError(folderFailureText(failures));
  }

  openMerge(branch: GitBranch): void {
    if (!this.#has || branch.current) return;
    this.mergeSource = branch;
  }

  closeMerge(): void {
    if (this.#deps.busy.busy) return;
    this.mergeSource = null;
  }

  async merge(strategy: MergeStrategy): Promise<void> {
    const source = this.mergeSource;
    if (!this.#has || !source || source.current) return;
    const { busy, call, repository } = this.#deps;
    const path = this.#path;
    await busy.run(`Merging ${source.name}`, async () => {
      repository.apply(await call('merge_branch', { path, branch: source.name, strategy }));
      this.mergeSource = null;
      await repository.refresh(path);
      recordUsage('branch_merged', { remote: source.remote ? 1 : 0 });
    });
  }

  async rebaseOnto(branch: GitBranch): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!this.#has || branch.current) return;
    if (repository.rebaseInProgress || repository.cherryPickInProgress) return;
    const path = this.#path;
    await busy.run(`Rebasing onto ${branch.name}`, async () => {
      repository.apply(await call('rebase_branch', { path, branch: branch.name }));
      await repository.refresh(path);
      recordUsage('branch_rebased', { remote: branch.remote ? 1 : 0 });
    });
  }
}
