// What the shell does for the file explorer: open folders, the selection it
// shares with the file history, and the per-file actions.
import type { Caller } from '../api/commands';
import type { GitIgnoreKind, RepositoryFileEntry } from '../api/types';
import {
  ancestorFolders,
  buildTree,
  buildTreeInSteps,
  type ExplorerSelection,
  type ExplorerTree,
  pruneExplorer,
  type TreeNode,
  updateTree,
  updateTreeInSteps,
} from '../logic/explorerTree';
import { mark, nextTask } from '../logic/tasks';
import { type ToolSettings, toolLaunch } from '../logic/tools';
import { errorText } from '../logic/errors';
import { setOf, toggled } from '../logic/sets';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

export interface ExplorerDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  tools: () => ToolSettings;
  // The user's editor, with its own errors and usage record.
  openInEditor: (file: string) => Promise<void>;
  ignore: (target: string, kind: GitIgnoreKind) => Promise<void>;
  stopTracking: (paths: string[], kind: 'file' | 'folder') => Promise<void>;
  // The file history follows the selection.
  openFileHistory: () => Promise<void>;
  closeFileHistory: () => void;
  openBlame: (file: string) => Promise<void>;
}

// File lists up to this length are made into a tree at once; longer ones in
// slices that let the interface go on meanwhile.
export const TREE_AT_ONCE = 5000;

export class ExplorerState {
  expanded = $state.raw<ReadonlySet<string>>(setOf([]));
  selection = $state.raw<ExplorerSelection | null>(null);
  tree = $state.raw<ExplorerTree>(buildTree([]));
  #files: readonly RepositoryFileEntry[] | null = null;
  #repository = '';
  #build = 0;
  #deps: ExplorerDeps;

  constructor(deps: ExplorerDeps) {
    this.#deps = deps;
  }

  get selectedPath(): string {
    return this.selection?.path ?? '';
  }

  // Once per file list of `repository`: the tree takes the new list, and
  // open folders and a selection that it no longer holds are dropped. A list
  // that differs from the shown one in a few entries updates the tree in
  // place; otherwise a long list is built anew in slices, and until that is
  // done the previous tree of the same repository stays shown, whole, and a
  // newer list abandons the build.
  async takeFiles(files: readonly RepositoryFileEntry[], repository: string): Promise<void> {
    if (files === this.#files && repository === this.#repository) return;
    this.#files = files;
    const build = ++this.#build;
    if (repository !== this.#repository) {
      this.#repository = repository;
      this.tree = buildTree([]);
    }
    const wanted = () => build === this.#build;
    let tree: ExplorerTree | null;
    if (files.length <= TREE_AT_ONCE) tree = updateTree(this.tree, files) ?? buildTree(files);
    else {
      // Not in the task that brought the list: that one has the update of
      // everything else that shows it.
      await nextTask();
      if (!wanted()) return;
      // Comparing the lists reads every entry, so it runs in slices as well:
      // with 100,000 files, the first reload after opening spent 200 ms and
      // more in that one pass.
      tree = await updateTreeInSteps(this.tree, files, nextTask, wanted);
      if (!wanted()) return;
      tree ??= await buildTreeInSteps(files, nextTask, wanted);
    }
    if (tree === null || build !== this.#build) return;
    this.tree = tree;
    mark('explorer: tree');
    const pruned = pruneExplorer(this.tree, this.expanded, this.selection);
    if (!pruned.changed) return;
    this.expanded = pruned.expanded;
    if (this.selection && !pruned.selection) {
      this.selection = null;
      this.#deps.closeFileHistory();
    }
  }

  // A new repository starts with everything closed.
  reset(): void {
    this.expanded = setOf([]);
    this.selection = null;
  }

  toggleFolder(node: TreeNode): void {
    if (node.kind !== 'folder') return;
    const open = !this.expanded.has(node.path);
    const next = toggled(this.expanded, node.path);
    this.expanded = next;
    recordUsage('explorer_folder_toggled', { expanded: open ? 1 : 0, expanded_folders: next.size });
  }

  expandAll(): void {
    this.expanded = setOf(this.tree.folders);
    recordUsage('explorer_folders_expanded', { folders: this.expanded.size });
  }

  collapseAll(): void {
    this.expanded = setOf([]);
    recordUsage('explorer_folders_collapsed');
  }

  selectNode(node: TreeNode): void {
    this.selection = { path: node.path, kind: node.kind };
    recordUsage('explorer_node_selected', { kind: node.kind, tracked: node.tracked ? 1 : 0 });
  }

  // A file chosen elsewhere (the global search): selected, its folders open.
  revealFile(path: string): void {
    this.selection = { path, kind: 'file' };
    const folders = ancestorFolders(path);
    if (folders.every((folder) => this.expanded.has(folder))) return;
    this.expanded = setOf([...this.expanded, ...folders]);
  }

  async openFile(node: TreeNode): Promise<void> {
    if (node.kind !== 'file') return;
    const { busy, call, repository } = this.#deps;
    this.selectNode(node);
    try {
      await call('open_repository_file', { path: repository.activePath, file: node.path });
      recordUsage('explorer_file_opened', { tracked: node.tracked ? 1 : 0 });
    } catch (failure) {
      busy.showError(errorText(failure));
    }
  }

  async openInEditor(node: TreeNode): Promise<void> {
    const { busy, repository } = this.#deps;
    if (node.kind !== 'file' || busy.busy || !repository.hasRepository) return;
    await this.#deps.openInEditor(node.path);
  }

  async externalDiff(node: TreeNode): Promise<void> {
    const { busy, call, repository, tools } = this.#deps;
    if (node.kind !== 'file' || !node.tracked || busy.busy || !repository.hasRepository) return;
    const settings = tools();
    const path = repository.activePath;
    await busy.run(`Opening ${node.path} in ${settings.diffName}`, async () => {
      await call('launch_external_diff', {
        path,
        file: node.path,
        command: toolLaunch(settings.diff),
        scope: 'head',
      });
      recordUsage('external_tool_opened', { kind: 'diff', scope: 'explorer' });
    });
  }

  async fileHistory(node: TreeNode): Promise<void> {
    if (node.kind !== 'file' || !node.tracked) return;
    this.selection = { path: node.path, kind: 'file' };
    recordUsage('file_history_opened', { source: 'explorer_context_menu' });
    await this.#deps.openFileHistory();
  }

  async blame(node: TreeNode): Promise<void> {
    if (node.kind !== 'file') return;
    await this.#deps.openBlame(node.path);
  }

  async ignore(target: string, kind: GitIgnoreKind): Promise<void> {
    await this.#deps.ignore(target, kind);
  }

  async stopTracking(paths: string[], kind: 'file' | 'folder'): Promise<void> {
    await this.#deps.stopTracking(paths, kind);
  }
}
