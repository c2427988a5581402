// The repository's files as a folder tree, with each folder carrying the most
// severe status and the tracked state of the files below it, and flattened to
// rows only through the open folders. A large list is built in slices that
// yield to the event loop, and each folder's children are sorted only when
// the folder is first shown; a reload that changes a few entries updates the
// tree in place instead, so a reload never holds the interface.
//
// A file lives in its folder as the list's own entry: a repository of
// 100,000 files would otherwise hold as many nodes and a map of them by
// path, next to the list that already names them. A file's node is made
// only when a row or a lookup asks for it.
import type { FileStatus, RepositoryFileEntry } from '../api/types';
import { insertSorted, lastAtOrBefore } from './virtual';

export type NodeKind = 'file' | 'folder';

export interface TreeNode {
  name: string;
  path: string;
  kind: NodeKind;
  status: FileStatus | null;
  // Files: tracked. Folders: every file below is tracked.
  tracked: boolean;
  depth: number;
  children: Leaf[];
  // Folders: some file below is tracked / could be ignored.
  holdsTracked: boolean;
  holdsIgnorable: boolean;
}

// What a folder holds: folders' nodes, and files as entries whose path is
// written with single "/" only.
export type Leaf = TreeNode | RepositoryFileEntry;

export interface ExplorerTree {
  roots: Leaf[];
  // Every folder path, in the order they were met.
  folders: string[];
  // Every file by its path and every folder path, for lookups and for
  // pruning after a reload.
  files: TreeFiles;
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

function isFolder(leaf: Leaf): leaf is TreeNode {
  return (leaf as TreeNode).kind === 'folder';
}

function leafName(leaf: Leaf): string {
  return isFolder(leaf) ? leaf.name : leaf.path.slice(leaf.path.lastIndexOf('/') + 1);
}

function holdsTrackedBelow(leaf: Leaf): boolean {
  return isFolder(leaf) ? leaf.holdsTracked : leaf.tracked;
}

// An untracked file other than .gitignore can be ignored.
function holdsIgnorableBelow(leaf: Leaf): boolean {
  return isFolder(leaf) ? leaf.holdsIgnorable : !leaf.tracked && leafName(leaf) !== '.gitignore';
}

// Folders first, then by name. Each level is sorted in place the first time
// it is shown; the nodes are never reactive state, so this is not a change
// anybody observes.
const SORTED = new WeakSet<Leaf[]>();
function sortedLevel(nodes: Leaf[]): Leaf[] {
  if (SORTED.has(nodes)) return nodes;
  // A file's name is cut from its path once here, not at every comparison.
  const keyed = nodes.map((node) => ({ node, name: leafName(node), folder: isFolder(node) }));
  keyed.sort((a, b) =>
    a.folder === b.folder ? COLLATOR.compare(a.name, b.name) : a.folder ? -1 : 1,
  );
  for (let index = 0; index < keyed.length; index++) nodes[index] = keyed[index].node;
  SORTED.add(nodes);
  return nodes;
}

// Files share one empty child list.
const NO_CHILDREN: Leaf[] = [];

function slashes(path: string): number {
  let count = 0;
  for (let at = path.indexOf('/'); at >= 0; at = path.indexOf('/', at + 1)) count++;
  return count;
}

// What the folder at `path` holds ("" for the top level); undefined for a
// folder the tree does not have.
function levelAt(
  roots: Leaf[],
  folders: ReadonlyMap<string, TreeNode>,
  path: string,
): Leaf[] | undefined {
  return path === '' ? roots : folders.get(path)?.children;
}

// One node per file entry, made when first asked for: the same entry gives
// the same node, so an update that keeps a file keeps its node.
const FILE_NODES = new WeakMap<RepositoryFileEntry, TreeNode>();

export function nodeOf(leaf: Leaf): TreeNode {
  if (isFolder(leaf)) return leaf;
  let node = FILE_NODES.get(leaf);
  if (node === undefined) {
    node = {
      name: leafName(leaf),
      path: leaf.path,
      kind: 'file',
      status: leaf.status,
      tracked: leaf.tracked,
      depth: slashes(leaf.path),
      children: NO_CHILDREN,
      holdsTracked: leaf.tracked,
      holdsIgnorable: holdsIgnorableBelow(leaf),
    };
    FILE_NODES.set(leaf, node);
  }
  return node;
}

// The entry a folder holds for a file at the node path `path`.
function leafOf(entry: RepositoryFileEntry, path: string): RepositoryFileEntry {
  return entry.path === path ? entry : { path, tracked: entry.tracked, status: entry.status };
}

// The files of a tree, found by path through the folder that holds them.
export class TreeFiles {
  readonly size: number;
  #roots: Leaf[];
  #folders: ReadonlyMap<string, TreeNode>;

  constructor(roots: Leaf[], folders: ReadonlyMap<string, TreeNode>, size: number) {
    this.#roots = roots;
    this.#folders = folders;
    this.size = size;
  }

  #leaf(path: string): RepositoryFileEntry | undefined {
    const parent = parentPath(path);
    const level = levelAt(this.#roots, this.#folders, parent);
    return level?.find(
      (leaf): leaf is RepositoryFileEntry => !isFolder(leaf) && leaf.path === path,
    );
  }

  has(path: string): boolean {
    return this.#leaf(path) !== undefined;
  }

  get(path: string): TreeNode | undefined {
    const leaf = this.#leaf(path);
    return leaf === undefined ? undefined : nodeOf(leaf);
  }

  *entries(): Generator<[string, TreeNode]> {
    const levels = [this.#roots];
    for (let level = levels.pop(); level !== undefined; level = levels.pop())
      for (const leaf of level)
        if (isFolder(leaf)) levels.push(leaf.children);
        else yield [leaf.path, nodeOf(leaf)];
  }
}

// Takes entries one at a time, in any order. A folder is found by its path,
// and a file's facts are folded into the folders above it only as far up as
// they change something: every such fact only ever grows, and a folder holds
// at least what any folder below it holds.
export class TreeBuilder {
  #roots: Leaf[] = [];
  #folders: string[] = [];
  #byPath = new Map<string, TreeNode>();
  #parents = new Map<TreeNode, TreeNode | null>();
  // Every file's path, while the tree is built: the first entry of a path
  // named twice is kept.
  #paths = new Set<string>();
  // The folder of the last file: lists come sorted, so the next file is
  // mostly in the same one, found without cutting its path apart.
  #lastFolder: TreeNode | null = null;
  #duplicates = 0;

  add(entry: RepositoryFileEntry): void {
    let path = entry.path;
    let cut: number;
    if (isPlainPath(path)) cut = path.lastIndexOf('/');
    else {
      const segments = pathSegments(path);
      if (segments.length === 0) return;
      path = segments.join('/');
      cut = path.lastIndexOf('/');
    }
    if (this.#paths.has(path)) {
      this.#duplicates++;
      return;
    }
    this.#paths.add(path);
    const leaf = leafOf(entry, path);
    const parent = cut < 0 ? null : this.#folderOf(path, cut);
    if (parent === null) {
      this.#roots.push(leaf);
      return;
    }
    parent.children.push(leaf);
    const ignorable = holdsIgnorableBelow(leaf);
    for (
      let folder: TreeNode | null | undefined = parent;
      folder;
      folder = this.#parents.get(folder)
    ) {
      const status =
        entry.status === null ? folder.status : moreSevere(folder.status, entry.status);
      const tracked = folder.tracked && entry.tracked;
      const holdsTracked = folder.holdsTracked || entry.tracked;
      const holdsIgnorable = folder.holdsIgnorable || ignorable;
      if (
        status === folder.status &&
        tracked === folder.tracked &&
        holdsTracked === folder.holdsTracked &&
        holdsIgnorable === folder.holdsIgnorable
      )
        break;
      folder.status = status;
      folder.tracked = tracked;
      folder.holdsTracked = holdsTracked;
      folder.holdsIgnorable = holdsIgnorable;
    }
  }

  // The folder of the file at `path`, whose last "/" is at `cut`.
  #folderOf(path: string, cut: number): TreeNode {
    const last = this.#lastFolder;
    if (last !== null && last.path.length === cut && path.startsWith(last.path)) return last;
    const folder = this.#byPath.get(path.slice(0, cut)) ?? this.#makeFolders(path.split('/'));
    this.#lastFolder = folder;
    return folder;
  }

  // The folder holding the file with these segments, made with any missing
  // folders above it.
  #makeFolders(segments: string[]): TreeNode {
    let parent: TreeNode | null = null;
    for (let depth = 0; depth < segments.length - 1; depth++) {
      const folderPath: string = parent ? `${parent.path}/${segments[depth]}` : segments[depth];
      let folder = this.#byPath.get(folderPath);
      if (!folder) {
        folder = folderNode(segments[depth], folderPath, depth);
        this.#byPath.set(folderPath, folder);
        this.#parents.set(folder, parent);
        this.#folders.push(folderPath);
        (parent ? parent.children : this.#roots).push(folder);
      }
      parent = folder;
    }
    return parent as TreeNode;
  }

  // `entries` is the whole list that was added, when it is known: a later
  // list can then update the tree in place (`updateTree`).
  finish(entries: readonly RepositoryFileEntry[] | null = null): ExplorerTree {
    const tree: ExplorerTree = {
      roots: this.#roots,
      folders: this.#folders,
      files: new TreeFiles(this.#roots, this.#byPath, this.#paths.size),
      folderPaths: new Set(this.#folders),
    };
    if (entries !== null && this.#duplicates === 0)
      SOURCES.set(tree, {
        entries,
        folders: this.#byPath,
        folderPaths: tree.folderPaths as Set<string>,
      });
    return tree;
  }
}

export function buildTree(entries: readonly RepositoryFileEntry[]): ExplorerTree {
  const builder = new TreeBuilder();
  for (const entry of entries) builder.add(entry);
  return builder.finish(entries);
}

// Entries between two looks at the clock.
const STRIDE = 1024;

// The same tree, built in slices of about `sliceMs` with `pause` awaited
// between them. Stops early with null once `wanted` turns false.
export async function buildTreeInSteps(
  entries: readonly RepositoryFileEntry[],
  pause: () => Promise<void>,
  wanted: () => boolean = () => true,
  sliceMs = 8,
  clock: () => number = () => performance.now(),
): Promise<ExplorerTree | null> {
  const builder = new TreeBuilder();
  let index = 0;
  while (index < entries.length) {
    const until = clock() + sliceMs;
    do {
      const end = Math.min(entries.length, index + STRIDE);
      for (; index < end; index++) builder.add(entries[index]);
    } while (index < entries.length && clock() < until);
    if (index < entries.length) {
      await pause();
      if (!wanted()) return null;
    }
  }
  return builder.finish(entries);
}

// A tree and what it needs to take a later list in place: the list it shows,
// its folders by path, and its own set of them. Only a tree whose list names
// every path once has one; a tree that was updated hands it on to the new
// one.
interface TreeSource {
  entries: readonly RepositoryFileEntry[];
  folders: Map<string, TreeNode>;
  folderPaths: Set<string>;
}
const SOURCES = new WeakMap<ExplorerTree, TreeSource>();

// Beyond this many differing entries a list is built anew, in slices.
export const MOST_UPDATED = 2048;

// The path an entry's node has, or null for a path with no segment.
function nodePath(path: string): string | null {
  if (isPlainPath(path)) return path;
  const segments = pathSegments(path);
  return segments.length === 0 ? null : segments.join('/');
}

function compareNodes(a: Leaf, b: Leaf): number {
  const folder = isFolder(a);
  return folder === isFolder(b) ? COLLATOR.compare(leafName(a), leafName(b)) : folder ? -1 : 1;
}

// A level already sorted for the screen keeps its order.
function insertNode(level: Leaf[], node: Leaf): void {
  if (SORTED.has(level)) insertSorted(level, node, compareNodes);
  else level.push(node);
}

interface Differences {
  // Paths whose entry is gone, and entries new or changed, by node path;
  // of these, the paths the tree does not hold yet.
  gone: string[];
  taken: Map<string, RepositoryFileEntry>;
  fresh: Set<string>;
}

// Where `entries` differs from `shown`: the common start and end are
// compared entry by entry, the rest by path. Null when the lists differ in
// more than `most` entries, or when `entries` names a path twice. Yields
// every STRIDE entries of the common stretches, the part as long as the list.
function* differenceSteps(
  roots: Leaf[],
  source: TreeSource,
  entries: readonly RepositoryFileEntry[],
  most: number,
): Generator<void, Differences | null> {
  const shown = source.entries;
  const taken = new Map<string, RepositoryFileEntry>();
  const changed = (before: RepositoryFileEntry, after: RepositoryFileEntry): boolean => {
    if (before === after || (before.tracked === after.tracked && before.status === after.status))
      return false;
    const path = nodePath(after.path);
    if (path !== null) taken.set(path, after);
    return true;
  };
  let start = 0;
  const shortest = Math.min(shown.length, entries.length);
  for (; start < shortest && shown[start].path === entries[start].path; start++) {
    if (changed(shown[start], entries[start]) && taken.size > most) return null;
    if (start % STRIDE === STRIDE - 1) yield;
  }
  let shownEnd = shown.length;
  let end = entries.length;
  for (; shownEnd > start && end > start; shownEnd--, end--) {
    if (shown[shownEnd - 1].path !== entries[end - 1].path) break;
    if (changed(shown[shownEnd - 1], entries[end - 1]) && taken.size > most) return null;
    if (end % STRIDE === 0) yield;
  }
  if (taken.size + (shownEnd - start) + (end - start) > most) return null;
  const before = new Map<string, RepositoryFileEntry>();
  for (let index = start; index < shownEnd; index++) {
    const path = nodePath(shown[index].path);
    if (path !== null) before.set(path, shown[index]);
  }
  // The files of each folder asked about, by path: only folders that gain
  // a file are read, each once.
  const held = new Map<string, Set<string>>();
  const holds = (path: string): boolean => {
    const parent = parentPath(path);
    let paths = held.get(parent);
    if (paths === undefined) {
      paths = new Set();
      const level = levelAt(roots, source.folders, parent);
      for (const leaf of level ?? NO_CHILDREN) if (!isFolder(leaf)) paths.add(leaf.path);
      held.set(parent, paths);
    }
    return paths.has(path);
  };
  const seen = new Set<string>();
  const fresh = new Set<string>();
  for (let index = start; index < end; index++) {
    const entry = entries[index];
    const path = nodePath(entry.path);
    if (path === null) continue;
    if (seen.has(path)) return null;
    seen.add(path);
    const was = before.get(path);
    if (was === undefined) {
      // Also in the common start or end: named twice.
      if (holds(path)) return null;
      fresh.add(path);
      taken.set(path, entry);
    } else if (was.tracked !== entry.tracked || was.status !== entry.status) taken.set(path, entry);
  }
  const gone: string[] = [];
  for (const path of before.keys()) if (!seen.has(path)) gone.push(path);
  return { gone, taken, fresh };
}

// The folder's facts from its children, as building them file by file gives.
function foldedFolder(folder: TreeNode): TreeNode {
  let status: FileStatus | null = null;
  let tracked = true;
  let holdsTracked = false;
  let holdsIgnorable = false;
  for (const child of folder.children) {
    if (child.status !== null) status = moreSevere(status, child.status);
    tracked &&= child.tracked;
    holdsTracked ||= holdsTrackedBelow(child);
    holdsIgnorable ||= holdsIgnorableBelow(child);
  }
  if (
    status === folder.status &&
    tracked === folder.tracked &&
    holdsTracked === folder.holdsTracked &&
    holdsIgnorable === folder.holdsIgnorable
  )
    return folder;
  return { ...folder, status, tracked, holdsTracked, holdsIgnorable };
}

function parentPath(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut < 0 ? '' : path.slice(0, cut);
}

function segmentCount(path: string): number {
  return path === '' ? 0 : slashes(path) + 1;
}

// The tree of `entries`, made from `tree` (the tree of an earlier list) by
// touching only the entries that differ and the folders above them: the
// result shows exactly what `buildTree(entries)` shows. Nodes that change
// are new objects, the others stay as they were; `tree` itself must not be
// used afterwards. Null when the lists differ too much (or `tree` cannot be
// updated): the caller builds the tree anew.
export function updateTree(
  tree: ExplorerTree,
  entries: readonly RepositoryFileEntry[],
  most = MOST_UPDATED,
): ExplorerTree | null {
  const source = SOURCES.get(tree);
  if (!source) return null;
  if (source.entries === entries) return tree;
  const steps = differenceSteps(tree.roots, source, entries, most);
  let step = steps.next();
  while (!step.done) step = steps.next();
  return step.value === null ? null : takeDifferences(tree, source, entries, step.value);
}

// The same as `updateTree`, with the comparison of the two lists (the part
// that reads every entry) in slices of about `sliceMs` and `pause` awaited
// between them. Until it returns the tree stays as it was; null also when
// `wanted` turned false meanwhile (the caller tells the two apart).
export async function updateTreeInSteps(
  tree: ExplorerTree,
  entries: readonly RepositoryFileEntry[],
  pause: () => Promise<void>,
  wanted: () => boolean = () => true,
  most = MOST_UPDATED,
  sliceMs = 8,
  clock: () => number = () => performance.now(),
): Promise<ExplorerTree | null> {
  const source = SOURCES.get(tree);
  if (!source) return null;
  if (source.entries === entries) return tree;
  const steps = differenceSteps(tree.roots, source, entries, most);
  let until = clock() + sliceMs;
  let step = steps.next();
  while (!step.done) {
    if (clock() >= until) {
      await pause();
      if (!wanted()) return null;
      until = clock() + sliceMs;
    }
    step = steps.next();
  }
  // Another update may have spent the tree meanwhile.
  if (step.value === null || !wanted() || SOURCES.get(tree) !== source) return null;
  return takeDifferences(tree, source, entries, step.value);
}

function takeDifferences(
  tree: ExplorerTree,
  source: TreeSource,
  entries: readonly RepositoryFileEntry[],
  found: Differences,
): ExplorerTree {
  const { folders, folderPaths } = source;
  const roots = tree.roots;
  const folderList = tree.folders;
  // The folders (by path, "" for the top level) whose children changed,
  // by their number of segments.
  const touched: Set<string>[] = [];
  const touch = (path: string) => {
    const depth = segmentCount(path);
    while (touched.length <= depth) touched.push(new Set());
    touched[depth].add(path);
  };
  const levelOf = (path: string): Leaf[] => levelAt(roots, folders, path)!;

  const gone = new Set(found.gone);
  for (const path of gone) touch(parentPath(path));
  // The entry each new or changed file is held as from now on.
  const leaves = new Map<string, Leaf>();
  for (const [path, entry] of found.taken) {
    const leaf = leafOf(entry, path);
    leaves.set(path, leaf);
    const parent = parentPath(path);
    if (found.fresh.has(path)) {
      // Missing folders are made top down; their facts are folded below.
      let above = '';
      for (let cut = path.indexOf('/'); cut >= 0; cut = path.indexOf('/', cut + 1)) {
        const folderPath = path.slice(0, cut);
        if (!folders.has(folderPath)) {
          const name = above === '' ? folderPath : folderPath.slice(above.length + 1);
          const folder = folderNode(name, folderPath, segmentCount(folderPath) - 1);
          folders.set(folderPath, folder);
          folderPaths.add(folderPath);
          folderList.push(folderPath);
          insertNode(levelOf(above), folder);
          touch(above);
        }
        above = folderPath;
      }
      insertNode(levelOf(parent), leaf);
    }
    touch(parent);
  }

  // Deepest first: each touched level takes the current node of every
  // entry and drops the gone ones; an emptied folder goes, and a folder
  // whose facts change is replaced, both in the level above.
  const dropped = new Set<string>();
  for (let depth = touched.length - 1; depth >= 0; depth--) {
    for (const path of touched[depth]) {
      const level = levelOf(path);
      let kept = 0;
      for (const leaf of level) {
        const current = isFolder(leaf)
          ? folders.get(leaf.path)
          : gone.has(leaf.path)
            ? undefined
            : (leaves.get(leaf.path) ?? leaf);
        if (current !== undefined) level[kept++] = current;
      }
      level.length = kept;
      SHAPES.delete(level);
      if (path === '') continue;
      const folder = folders.get(path)!;
      const parent = parentPath(path);
      if (kept === 0) {
        folders.delete(path);
        folderPaths.delete(path);
        dropped.add(path);
        touch(parent);
        continue;
      }
      const folded = foldedFolder(folder);
      if (folded === folder) continue;
      folders.set(path, folded);
      touch(parent);
    }
  }
  if (dropped.size > 0) {
    let kept = 0;
    for (const path of folderList) if (!dropped.has(path)) folderList[kept++] = path;
    folderList.length = kept;
  }

  const size = tree.files.size + found.fresh.size - gone.size;
  const files = new TreeFiles(roots, folders, size);
  const next: ExplorerTree = { roots, folders: folderList, files, folderPaths };
  SOURCES.delete(tree);
  SOURCES.set(next, { ...source, entries });
  return next;
}

// No backslash, no empty segment: the path is its segments joined by "/".
function isPlainPath(path: string): boolean {
  return (
    path !== '' &&
    !path.includes('\\') &&
    !path.includes('//') &&
    !path.startsWith('/') &&
    !path.endsWith('/')
  );
}

// What a level holds apart from the order: its number of files and its
// folders. The tree does not change once built, so this is counted once.
interface LevelShape {
  files: number;
  folders: TreeNode[];
}
const SHAPES = new WeakMap<Leaf[], LevelShape>();
function shapeOf(nodes: Leaf[]): LevelShape {
  let shape = SHAPES.get(nodes);
  if (shape) return shape;
  shape = { files: 0, folders: [] };
  for (const node of nodes) {
    if (isFolder(node)) shape.folders.push(node);
    else shape.files++;
  }
  SHAPES.set(nodes, shape);
  return shape;
}

// The rows `flattenTree` lists, found by their index without listing them:
// a list of the whole tree opened can hold every file of the repository,
// and only the rows on screen are ever asked for. Counting the rows visits
// only the open folders; a level is sorted, and where its rows start is
// worked out, the first time a row inside it is asked for.
export class TreeRows {
  readonly length: number;
  #roots: Leaf[];
  #expanded: ReadonlySet<string>;
  // Rows of each shown folder, the folder's own included.
  #counts = new Map<TreeNode, number>();
  // For each level asked into, the row where each of its nodes starts.
  #starts = new Map<Leaf[], Int32Array>();

  constructor(roots: Leaf[], expanded: ReadonlySet<string>) {
    this.#roots = roots;
    this.#expanded = expanded;
    this.length = this.#levelRows(roots);
  }

  #levelRows(nodes: Leaf[]): number {
    const shape = shapeOf(nodes);
    let rows = shape.files;
    for (const folder of shape.folders) rows += this.#folderRows(folder);
    return rows;
  }

  #folderRows(folder: TreeNode): number {
    let rows = this.#counts.get(folder);
    if (rows === undefined) {
      rows = 1 + (this.#expanded.has(folder.path) ? this.#levelRows(folder.children) : 0);
      this.#counts.set(folder, rows);
    }
    return rows;
  }

  #startsOf(level: Leaf[]): Int32Array {
    let starts = this.#starts.get(level);
    if (starts) return starts;
    starts = new Int32Array(level.length);
    let row = 0;
    for (let index = 0; index < level.length; index++) {
      starts[index] = row;
      const node = level[index];
      row += isFolder(node) ? this.#folderRows(node) : 1;
    }
    this.#starts.set(level, starts);
    return starts;
  }

  // The row of the node at `path`: undefined when it is not in the tree or
  // a folder above it is closed.
  indexOf(path: string): number | undefined {
    let level = sortedLevel(this.#roots);
    let base = 0;
    for (;;) {
      const starts = this.#startsOf(level);
      const place = level.findIndex(
        (node) => node.path === path || (isFolder(node) && path.startsWith(`${node.path}/`)),
      );
      if (place < 0) return undefined;
      const node = level[place];
      if (node.path === path) return base + starts[place];
      if (!isFolder(node) || !this.#expanded.has(node.path)) return undefined;
      base += starts[place] + 1;
      level = sortedLevel(node.children);
    }
  }

  at(index: number): TreeNode | undefined {
    if (!Number.isInteger(index) || index < 0 || index >= this.length) return undefined;
    let level = sortedLevel(this.#roots);
    let offset = index;
    for (;;) {
      const starts = this.#startsOf(level);
      const place = lastAtOrBefore(starts, offset);
      const node = level[place];
      offset -= starts[place];
      if (offset === 0 || !isFolder(node)) return nodeOf(node);
      level = sortedLevel(node.children);
      offset -= 1;
    }
  }
}

// Depth-first rows; a folder's children only when it is open.
export function flattenTree(roots: Leaf[], expanded: ReadonlySet<string>): TreeNode[] {
  const rows: TreeNode[] = [];
  const walk = (nodes: Leaf[]) => {
    for (const node of sortedLevel(nodes)) {
      rows.push(nodeOf(node));
      if (isFolder(node) && expanded.has(node.path)) walk(node.children);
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
  if (selection && !(selection.kind === 'file' ? tree.files : tree.folderPaths).has(selection.path))
    selected = null;
  return {
    expanded: kept,
    selection: selected,
    changed: kept !== expanded || selected !== selection,
  };
}
