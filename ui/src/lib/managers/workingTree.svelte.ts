// The shell's side of the changes panel and the line patch dialog: every
// file operation as one labelled busy operation, the discard and stash
// confirmations, and the dialog's patch loading and applying.
import type { Caller } from '../api/commands';
import type { PatchAction, RepoStatus, StatusFile } from '../api/types';
import {
  type DiscardRequest,
  discardAllCalls,
  filesLabel,
  inLane,
  stashDefaultMessage,
  stashPaths,
} from '../logic/changes';
import { errorText } from '../logic/errors';
import { LINE_PATCH_ERROR } from '../logic/messages';
import { toolLaunch, type ToolSettings } from '../logic/tools';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { ConfirmRequest, ConfirmResult } from '../logic/confirm';

export interface RepositoryAccess {
  readonly activePath: string;
  readonly status: RepoStatus | null;
  readonly hasRepository: boolean;
  apply(status: RepoStatus): void;
  refresh(
    path: string,
    parts: {
      branches?: boolean;
      tags?: boolean;
      stashes?: boolean;
      commits?: boolean;
      files?: boolean;
    },
  ): Promise<void>;
  isActive(path: string): boolean;
}

export interface WorkingTreeDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryAccess;
  ask: (request: ConfirmRequest) => Promise<ConfirmResult>;
  tools: () => ToolSettings;
  texts: {
    stash: (count: number, defaultMessage: string, paths: string[]) => ConfirmRequest;
  };
}

export const FILE_LIST_ONLY = {
  branches: false,
  tags: false,
  stashes: false,
  commits: false,
  files: true,
};

export interface PatchDialogState {
  file: StatusFile;
  staged: boolean;
  patch: string;
  loading: boolean;
  error: string;
}

export class WorkingTreeActions {
  discardRequest = $state.raw<DiscardRequest | null>(null);
  dialog = $state.raw<PatchDialogState | null>(null);
  #dialogTicket = 0;
  #deps: WorkingTreeDeps;

  constructor(deps: WorkingTreeDeps) {
    this.#deps = deps;
  }

  get #path(): string {
    return this.#deps.repository.activePath;
  }

  // The dialog's error clears itself after 6 s, unless a newer one took
  // its place.
  #showDialogError(message: string): void {
    if (this.dialog) this.dialog = { ...this.dialog, error: message };
    this.#deps.busy.timers.set(LINE_PATCH_ERROR, message, (shown) => {
      if (this.dialog?.error === shown) this.dialog = { ...this.dialog, error: '' };
    });
  }

  async #applyAndRefresh(status: RepoStatus, path: string): Promise<void> {
    this.#deps.repository.apply(status);
    await this.#deps.repository.refresh(path, FILE_LIST_ONLY);
  }

  async #stageOrUnstage(files: StatusFile[], stage: boolean, label: string, all: boolean) {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || files.length === 0) return;
    const path = this.#path;
    await busy.run(label, async () => {
      const status = await call(stage ? 'stage_files' : 'unstage_files', {
        path,
        files: files.map((file) => file.path),
      });
      await this.#applyAndRefresh(status, path);
      if (all)
        recordUsage(stage ? 'all_files_staged' : 'all_files_unstaged', { files: files.length });
      else
        recordUsage(stage ? 'file_staged' : 'file_unstaged', {
          files: files.length,
          status:
            files.length === 1
              ? ((stage
                  ? (files[0].unstaged ?? files[0].staged)
                  : (files[0].staged ?? files[0].unstaged)) ?? 'unknown')
              : 'multiple',
        });
    });
  }

  stage(files: StatusFile[]): Promise<void> {
    const chosen = files.filter(inLane('unstaged'));
    return this.#stageOrUnstage(chosen, true, filesLabel('Staging', chosen), false);
  }

  unstage(files: StatusFile[]): Promise<void> {
    const chosen = files.filter(inLane('staged'));
    return this.#stageOrUnstage(chosen, false, filesLabel('Unstaging', chosen), false);
  }

  stageAll(): Promise<void> {
    const files = this.#deps.repository.status?.files.filter(inLane('unstaged')) ?? [];
    return this.#stageOrUnstage(files, true, 'Staging all', true);
  }

  unstageAll(): Promise<void> {
    const files = this.#deps.repository.status?.files.filter(inLane('staged')) ?? [];
    return this.#stageOrUnstage(files, false, 'Unstaging all', true);
  }

  discard(files: StatusFile[], staged: boolean): void {
    if (!this.#deps.repository.hasRepository || this.#deps.busy.busy || files.length === 0) return;
    this.discardRequest = { kind: 'file', files, staged };
    recordUsage('discard_confirm_opened', {
      kind: 'file',
      staged: staged ? 1 : 0,
      files: files.length,
    });
  }

  discardMany(files: StatusFile[]): void {
    if (!this.#deps.repository.hasRepository || this.#deps.busy.busy || files.length === 0) return;
    this.discardRequest = { kind: 'all-changes', files };
    recordUsage('discard_confirm_opened', { kind: 'all', files: files.length });
  }

  cancelDiscard(): void {
    if (!this.#deps.busy.busy) this.discardRequest = null;
  }

  // Runs the confirmed discard while its dialog stays open; the dialog
  // closes when the operation has ended, whatever the outcome.
  async confirmDiscard(): Promise<void> {
    const request = this.discardRequest;
    const { busy, call } = this.#deps;
    if (!request || busy.busy) return;
    try {
      if (request.kind === 'patch') {
        await this.#applyPatch(request.action, request.patch, request.scope);
        return;
      }
      const path = this.#path;
      await busy.run(filesLabel('Discarding', request.files), async () => {
        if (request.kind === 'file') {
          const status = await call('restore_files', {
            path,
            files: request.files.map((file) => file.path),
            staged: request.staged,
          });
          await this.#applyAndRefresh(status, path);
          recordUsage('file_discarded', {
            files: request.files.length,
            staged: request.staged ? 1 : 0,
          });
          return;
        }
        let last: RepoStatus | null = null;
        for (const step of discardAllCalls(request.files))
          last = await call('restore_files', { path, files: step.files, staged: step.staged });
        if (!last) return;
        await this.#applyAndRefresh(last, path);
        recordUsage('file_discarded', { files: request.files.length, staged: 2 });
      });
    } finally {
      this.discardRequest = null;
    }
  }

  async stash(files: StatusFile[], label: string): Promise<void> {
    const { ask, busy, call, repository, texts } = this.#deps;
    if (!repository.hasRepository || busy.busy || files.length === 0) return;
    const fallback = stashDefaultMessage(files, label);
    const paths = stashPaths(files);
    const answer = await ask(
      texts.stash(
        files.length,
        fallback,
        files.map((file) => file.path),
      ),
    );
    if (!answer.confirmed) return;
    const path = this.#path;
    const message = answer.value.trim() || fallback;
    await busy.run('Stashing changes', async () => {
      const status = await call('stash_push', {
        path,
        message,
        includeUntracked: answer.checked,
        paths: paths.length > 0 ? paths : null,
      });
      repository.apply(status);
      await repository.refresh(path, { ...FILE_LIST_ONLY, stashes: true });
      recordUsage('stash_saved', {
        include_untracked: answer.checked ? 1 : 0,
        changed_files: files.length,
        scoped: 1,
      });
    });
  }

  async ignore(target: string, kind: 'file' | 'extension' | 'folder'): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || target === '') return;
    const path = this.#path;
    const noun = kind === 'file' ? 'file' : kind === 'extension' ? 'file extension' : 'folder';
    await busy.run(`Ignoring ${noun}`, async () => {
      await this.#applyAndRefresh(await call('add_to_gitignore', { path, target, kind }), path);
      recordUsage('gitignore_rule_added', { kind });
    });
  }

  async stopTracking(paths: string[], kind: 'file' | 'folder' | 'selection'): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const targets = paths.filter((item) => item !== '');
    if (!repository.hasRepository || targets.length === 0) return;
    const path = this.#path;
    await busy.run(`Stopping tracking for ${kind}`, async () => {
      await this.#applyAndRefresh(await call('untrack_paths', { path, targets }), path);
      recordUsage('git_paths_untracked', { kind, paths: targets.length });
    });
  }

  // The detail view of one file: the external diff tool, or the dialog.
  async openPatch(file: StatusFile, staged: boolean): Promise<void> {
    const { busy, call, repository, tools } = this.#deps;
    if (!repository.hasRepository) return;
    const settings = tools();
    if (settings.diffOpenMode === 'external') {
      const path = this.#path;
      await busy.run(`Opening ${file.path} in ${settings.diffName}`, async () => {
        await call('launch_external_diff', {
          path,
          file: file.path,
          command: toolLaunch(settings.diff),
          scope: staged ? 'staged' : 'unstaged',
        });
        recordUsage('external_tool_opened', { kind: 'diff', scope: 'status' });
      });
      return;
    }
    this.dialog = { file, staged, patch: '', loading: true, error: '' };
    recordUsage('line_patch_opened', { staged: staged ? 1 : 0 });
    await this.loadPatch();
  }

  async loadPatch(): Promise<void> {
    const dialog = this.dialog;
    if (!dialog) return;
    const ticket = ++this.#dialogTicket;
    const path = this.#path;
    this.dialog = { ...dialog, loading: true, error: '' };
    try {
      const patch = await this.#deps.call('get_file_patch', {
        path,
        file: dialog.file.path,
        staged: dialog.staged,
      });
      if (ticket !== this.#dialogTicket || !this.dialog) return;
      this.dialog = { ...this.dialog, patch, loading: false };
    } catch (failure) {
      if (ticket !== this.#dialogTicket || !this.dialog) return;
      const message = errorText(failure);
      this.dialog = { ...this.dialog, loading: false };
      this.#showDialogError(message);
      this.#deps.busy.showError(message);
    }
  }

  closePatch(): void {
    if (this.#deps.busy.busy) return;
    this.#dialogTicket++;
    this.dialog = null;
  }

  async externalDiffFromDialog(): Promise<void> {
    const dialog = this.dialog;
    const { busy, call, tools } = this.#deps;
    if (!dialog) return;
    const settings = tools();
    const path = this.#path;
    await busy.run(`Opening ${dialog.file.path} in ${settings.diffName}`, async () => {
      await call('launch_external_diff', {
        path,
        file: dialog.file.path,
        command: toolLaunch(settings.diff),
        scope: dialog.staged ? 'staged' : 'unstaged',
      });
      recordUsage('external_tool_opened', { kind: 'diff', scope: 'diff-dialog' });
    });
  }

  // The dialog's actions. Discards ask first; stage and unstage do not.
  async applyFromDialog(
    action: PatchAction,
    patch: string,
    scope: 'hunk' | 'lines',
  ): Promise<void> {
    const dialog = this.dialog;
    if (!dialog || action === 'restore-lines') return;
    if (action === 'discard-staged' || action === 'discard-unstaged') {
      this.discardRequest = {
        kind: 'patch',
        file: dialog.file,
        staged: dialog.staged,
        action,
        patch,
        scope,
      };
      recordUsage('discard_confirm_opened', { kind: scope, staged: dialog.staged ? 1 : 0 });
      return;
    }
    await this.#applyPatch(action, patch, scope);
  }

  async #applyPatch(action: PatchAction, patch: string, scope: 'hunk' | 'lines'): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const dialog = this.dialog;
    if (!dialog || !repository.hasRepository || busy.busy) return;
    const verb = action === 'stage' ? 'Staging' : action === 'unstage' ? 'Unstaging' : 'Discarding';
    const path = this.#path;
    const file = dialog.file.path;
    this.dialog = { ...dialog, error: '' };
    await busy.run(
      `${verb} ${scope === 'lines' ? 'selected lines' : 'hunk'} in ${file}`,
      async () => {
        try {
          const status = await call('apply_file_patch', { path, file, patch, action });
          await this.#applyAndRefresh(status, path);
          const next = await call('get_file_patch', { path, file, staged: dialog.staged });
          if (!this.dialog) return;
          if (next.trim() === '') this.dialog = null;
          else this.dialog = { ...this.dialog, patch: next, loading: false, error: '' };
          recordUsage('line_patch_applied', { action });
        } catch (failure) {
          this.#showDialogError(errorText(failure));
          throw failure;
        }
      },
    );
  }
}
