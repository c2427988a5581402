// The shell's side of the conflict resolver and the merge banner: loading
// conflicted files, the prepared resolutions, applying them, and merge
// continue and abort.
import type { Caller } from '../api/commands';
import type { ConflictFile, RepoStatus, StatusFile } from '../api/types';
import { isConflicted } from '../logic/commitRules';
import type { ConfirmRequest, ConfirmResult } from '../logic/confirm';
import {
  nextUnprepared,
  noResolutions,
  prepareResolution,
  type Resolution,
} from '../logic/conflicts';
import { toolLaunch, type ToolSettings } from '../logic/tools';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import { FILE_LIST_ONLY, type RepositoryAccess } from './workingTree.svelte';

export interface ConflictDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryAccess;
  ask: (request: ConfirmRequest) => Promise<ConfirmResult>;
  tools: () => ToolSettings;
  abortRequest: () => ConfirmRequest;
}

export class ConflictState {
  open = $state(false);
  target = $state('');
  conflict = $state.raw<ConflictFile | null>(null);
  prepared = $state.raw<Map<string, Resolution>>(noResolutions());
  #deps: ConflictDeps;

  constructor(deps: ConflictDeps) {
    this.#deps = deps;
  }

  get files(): StatusFile[] {
    return this.#deps.repository.status?.files.filter(isConflicted) ?? [];
  }

  #external(): boolean {
    return this.#deps.tools().mergeOpenMode === 'external';
  }

  async #read(path: string, file: string): Promise<void> {
    const conflict = await this.#deps.call('read_conflict', { path, file });
    this.target = file;
    this.conflict = conflict;
  }

  // The merge tool writes the working file; its conflict state and the
  // status are read again once it has closed.
  async #launch(path: string, file: string): Promise<void> {
    await this.#deps.call('launch_external_merge', {
      path,
      file,
      command: toolLaunch(this.#deps.tools().merge),
    });
    await this.#read(path, file);
    const { call, repository } = this.#deps;
    const status = await call('get_status', { path });
    if (repository.isActive(path)) repository.apply(status);
    await repository.refresh(path, FILE_LIST_ONLY);
    recordUsage('external_tool_opened', { kind: 'merge', scope: 'conflict' });
  }

  async openResolver(): Promise<void> {
    const { busy, repository, tools } = this.#deps;
    const files = this.files;
    if (files.length === 0 || busy.busy) return;
    const first = files[0].path;
    const path = repository.activePath;
    const external = this.#external();
    const label = external ? `Opening ${first} in ${tools().mergeName}` : 'Loading conflicts';
    this.prepared = noResolutions();
    this.open = true;
    this.target = first;
    this.conflict = null;
    await busy.run(label, async () => {
      await this.#read(path, first);
      recordUsage('resolve_dialog_opened', { conflicts: files.length });
      if (external) await this.#launch(path, first);
    });
  }

  async selectFile(file: string): Promise<void> {
    const { busy, repository, tools } = this.#deps;
    if (file === this.target || busy.busy) return;
    const path = repository.activePath;
    const external = this.#external();
    await busy.run(
      external ? `Opening ${file} in ${tools().mergeName}` : `Loading ${file}`,
      async () => {
        await this.#read(path, file);
        recordUsage('conflict_file_selected');
        if (external) await this.#launch(path, file);
      },
    );
  }

  async externalMerge(file: string): Promise<void> {
    const { busy, repository, tools } = this.#deps;
    const path = repository.activePath;
    await busy.run(`Opening ${file} in ${tools().mergeName}`, () => this.#launch(path, file));
  }

  async markResolved(file: string, resolution: Resolution): Promise<void> {
    this.prepared = prepareResolution(this.prepared, file, resolution);
    recordUsage('conflict_resolution_prepared', {
      kind: resolution.kind,
      prepared_files: this.prepared.size,
    });
    const next = nextUnprepared(
      this.files.map((item) => item.path),
      this.prepared,
      file,
    );
    if (next === null) return;
    const path = this.#deps.repository.activePath;
    await this.#deps.busy.run(`Loading ${next}`, () => this.#read(path, next));
  }

  async applyPrepared(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const prepared = this.prepared;
    if (!repository.hasRepository || busy.busy || prepared.size === 0) return;
    const path = repository.activePath;
    const count = prepared.size;
    await busy.run(`Resolving ${count} ${count === 1 ? 'file' : 'files'}`, async () => {
      let last: RepoStatus | null = null;
      for (const [file, resolution] of prepared) {
        last =
          resolution.kind === 'side'
            ? await call('resolve_conflict_side', { path, file, side: resolution.side })
            : await call('resolve_conflict', { path, file, content: resolution.content });
      }
      this.prepared = noResolutions();
      if (!last) return;
      repository.apply(last);
      await repository.refresh(path, FILE_LIST_ONLY);
      const remaining = last.files.filter(isConflicted);
      recordUsage('conflicts_resolved', { files: count, remaining: remaining.length });
      if (remaining.length === 0) {
        this.open = false;
        this.target = '';
        this.conflict = null;
        return;
      }
      await this.#read(path, remaining[0].path);
    });
  }

  close(): void {
    this.open = false;
  }

  async continueMerge(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const path = repository.activePath;
    await busy.run('Continuing merge', async () => {
      repository.apply(await call('merge_continue', { path }));
      await repository.refresh(path, { branches: true, commits: true, files: true });
    });
  }

  async abortMerge(): Promise<void> {
    const { ask, busy, call, repository, abortRequest } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const answer = await ask(abortRequest());
    if (!answer.confirmed) return;
    const path = repository.activePath;
    await busy.run('Aborting merge', async () => {
      repository.apply(await call('merge_abort', { path }));
      this.open = false;
      this.prepared = noResolutions();
      await repository.refresh(path, { branches: true, commits: true, files: true });
    });
  }
}
