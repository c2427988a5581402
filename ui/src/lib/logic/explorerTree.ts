// The repository's files as a folder tree: built once per file list, with
// each folder carrying the most severe status and the tracked state of the
// files below it, and flattened to rows only through the open folders.
import type { FileStatus, RepositoryFileEntry } from '../api/types';

export type NodeKind = 'file' | 'folder';

export interface TreeNode {
  name: string;
  path: string;
  kind: NodeKind;
  status: FileStatus | null;
  // Files: tracked. Folders: every file below is tracked.
  tracked: boolean;
  depth: number;
  children: TreeNode[];
  // Folders: some file below is tracked / could be ignored.
  holdsTracked: boolean;
  holdsIgnorable: boolean;
}

export interface ExplorerTree {
  roots: TreeNode[];
  // Every folder path, in the order they were met.
  folders: string[];
  // Every file path and folder path, for pruning after a reload.
  filePaths: ReadonlySet<string>;
  folderPaths: ReadonlySet<string>;
}

// Most severe first; a folder shows the first of these found below it.
export const SEVERITY: readonly FileStatus[] = [
  'conflicted',
  'modified',
  'renamed',
  'deleted',
  'added',
  'untracked',
  'unknown',
];
const RANK = new Map<FileStatus, number>(SEVERITY.map((status, index) => [status, index]));

export function moreSevere(a: FileStatus | null, b: FileStatus | null): FileStatus | null {
  if (a === null) return b;
  if (b === null) return a;
  return (RANK.get(a) ?? SEVERITY.length) <= (RANK.get(b) ?? SEVERITY.length) ? a : b;
}

const SEPARATORS = /[\\/]+/;

export function pathSegments(path: string): string[] {
  return path.split(SEPARATORS).filter((segment) => segment !== '');
}

// An untracked file other than .gitignore itself can be added to .gitignore.
export function isIgnorable(path: string, tracked: boolean): boolean {
  if (tracked) return false;
  const segments = pathSegments(path);
  return segments[segments.length - 1] !== '.gitignore';
}

const COLLATOR = new Intl.Collator(undefined, { numeric: false, sensitivity: 'variant' });

function folderNode(name: string, path: string, depth: number): TreeNode {
  return {
    name,
    path,
    kind: 'folder',
    status: null,
    tracked: true,
    depth,
    children: [],
    holdsTracked: false,
    holdsIgnorable: false,
  };
}

function sortLevel(nodes: TreeNode[]): void {
  nodes.sort((a, b) =>
    a.kind === b.kind ? COLLATOR.compare(a.name, b.name) : a.kind === 'folder' ? -1 : 1,
  );
  for (const node of nodes) if (node.children.length > 0) sortLevel(node.children);
}

// One pass over the entries; each level is sorted once at the end (folders
// first, then by name), so the input order does not matter. A folder finds
// its sub-folders by segment name, so a folder's path is joined only once,
// when the folder is made.
export function buildTree(entries: readonly RepositoryFileEntry[]): ExplorerTree {
  const roots: TreeNode[] = [];
  const rootFolders = new Map<string, TreeNode>();
  const subFolders = new Map<TreeNode, Map<string, TreeNode>>();
  const folders: string[] = [];
  const filePaths = new Set<string>();
  for (const entry of entries) {
    const segments = pathSegments(entry.path);
    if (segments.length === 0) continue;
    const name = segments[segments.length - 1];
    const ignorable = !entry.tracked && name !== '.gitignore';
    let siblings = roots;
    let level = rootFolders;
    let parent: TreeNode | null = null;
    for (let depth = 0; depth < segments.length - 1; depth++) {
      const segment = segments[depth];
      let folder = level.get(segment);
      if (!folder) {
        const path: string = parent ? `${parent.path}/${segment}` : segment;
        folder = folderNode(segment, path, depth);
        level.set(segment, folder);
        subFolders.set(folder, new Map());
        folders.push(path);
        siblings.push(folder);
      }
      if (entry.status !== null) folder.status = moreSevere(folder.status, entry.status);
      if (entry.tracked) folder.holdsTracked = true;
      else folder.tracked = false;
      if (ignorable) folder.holdsIgnorable = true;
      siblings = folder.children;
      level = subFolders.get(folder) as Map<string, TreeNode>;
      parent = folder;
    }
    // Most paths are already in "a/b/c" form; only others are joined anew.
    const path = isPlainPath(entry.path) ? entry.path : segments.join('/');
    if (filePaths.has(path)) continue;
    filePaths.add(path);
    siblings.push({
      name,
      path,
      kind: 'file',
      status: entry.status,
      tracked: entry.tracked,
      depth: segments.length - 1,
      children: [],
      holdsTracked: entry.tracked,
      holdsIgnorable: ignorable,
    });
  }
  sortLevel(roots);
  return { roots, folders, filePaths, folderPaths: new Set(folders) };
}

// No backslash, no empty segment: the path is its segments joined by "/".
function isPlainPath(path: string): boolean {
  return (
    !path.includes('\\') && !path.includes('//') && !path.startsWith('/') && !path.endsWith('/')
  );
}

// The panel and the shell share one tree per file list.
const TREES = new WeakMap<readonly RepositoryFileEntry[], ExplorerTree>();
export function treeOf(entries: readonly RepositoryFileEntry[]): ExplorerTree {
  let tree = TREES.get(entries);
  if (!tree) {
    tree = buildTree(entries);
    TREES.set(entries, tree);
  }
  return tree;
}

// Depth-first rows; a folder's children only when it is open.
export function flattenTree(roots: readonly TreeNode[], expanded: ReadonlySet<string>): TreeNode[] {
  const rows: TreeNode[] = [];
  const walk = (nodes: readonly TreeNode[]) => {
    for (const node of nodes) {
      rows.push(node);
      if (node.kind === 'folder' && expanded.has(node.path)) walk(node.children);
    }
  };
  walk(roots);
  return rows;
}

// A node's row is shown when every folder above it is open.
export function isShown(path: string, expanded: ReadonlySet<string>): boolean {
  const segments = pathSegments(path);
  let prefix = '';
  for (let index = 0; index < segments.length - 1; index++) {
    prefix = index === 0 ? segments[0] : `${prefix}/${segments[index]}`;
    if (!expanded.has(prefix)) return false;
  }
  return true;
}

// The folders above a path, outermost first.
export function ancestorFolders(path: string): string[] {
  const segments = pathSegments(path);
  const result: string[] = [];
  for (let index = 0; index < segments.length - 1; index++)
    result.push(index === 0 ? segments[0] : `${result[index - 1]}/${segments[index]}`);
  return result;
}

export interface ExplorerSelection {
  path: string;
  kind: NodeKind;
}

// After a reload: open folders that are gone are dropped, and a selection
// that names neither a file nor a folder of the new list is cleared.
export function pruneExplorer(
  tree: ExplorerTree,
  expanded: ReadonlySet<string>,
  selection: ExplorerSelection | null,
): { expanded: ReadonlySet<string>; selection: ExplorerSelection | null; changed: boolean } {
  let kept: ReadonlySet<string> = expanded;
  if ([...expanded].some((path) => !tree.folderPaths.has(path)))
    kept = new Set([...expanded].filter((path) => tree.folderPaths.has(path)));
  let selected = selection;
  if (
    selection &&
    !(selection.kind === 'file' ? tree.filePaths : tree.folderPaths).has(selection.path)
  )
    selected = null;
  return {
    expanded: kept,
    selection: selected,
    changed: kept !== expanded || selected !== selection,
  };
}
