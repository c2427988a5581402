// The branch panel's two trees: branch names split into folders at "/",
// the tracking state of each branch, the name filter and its highlight.
import type { GitBranch } from '../api/types';

export type BranchScope = 'local' | 'remote';

export interface FolderRow {
  kind: 'folder';
  id: string;
  name: string;
  path: string;
  depth: number;
  branchCount: number;
  current: boolean;
  branches: GitBranch[];
  scope: BranchScope;
  // A remote's own folder in the remote tree.
  remoteRoot: boolean;
}

export interface BranchRow {
  kind: 'branch';
  id: string;
  branch: GitBranch;
  displayName: string;
  depth: number;
  scope: BranchScope;
}

export type TreeRow = FolderRow | BranchRow;

export type TrackingState =
  | { kind: 'remote-tracked'; localName: string }
  | { kind: 'remote' }
  | { kind: 'tracked'; upstream: string }
  | { kind: 'gone'; upstream: string }
  | { kind: 'local' };

export function trackingState(
  branch: GitBranch,
  localBranches: readonly GitBranch[],
  remoteNames: ReadonlySet<string>,
): TrackingState {
  if (branch.remote) {
    const local = localBranches.find((candidate) => candidate.upstream === branch.name);
    return local ? { kind: 'remote-tracked', localName: local.name } : { kind: 'remote' };
  }
  if (!branch.upstream) return { kind: 'local' };
  return remoteNames.has(branch.upstream)
    ? { kind: 'tracked', upstream: branch.upstream }
    : { kind: 'gone', upstream: branch.upstream };
}

export const normalizeFilter = (text: string) => text.trim().toLowerCase();

export function filterBranches(branches: readonly GitBranch[], filter: string): GitBranch[] {
  const needle = normalizeFilter(filter);
  if (needle === '') return [...branches];
  return branches.filter((branch) => branch.name.toLowerCase().includes(needle));
}

export const folderId = (scope: BranchScope, path: string) => `${scope}:folder:${path}`;
export const branchRowId = (scope: BranchScope, name: string) => `${scope}:branch:${name}`;

interface FolderNode {
  row: FolderRow;
  children: Node[];
}
type Node = FolderNode | { row: BranchRow };

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });
const nodeName = (node: Node) =>
  node.row.kind === 'folder' ? node.row.name : node.row.displayName;

function sortLevel(nodes: Node[]): void {
  nodes.sort((a, b) => {
    if (a.row.kind !== b.row.kind) return a.row.kind === 'folder' ? -1 : 1;
    return collator.compare(nodeName(a), nodeName(b));
  });
  for (const node of nodes) if ('children' in node) sortLevel(node.children);
}

// Rows of one scope, depth first. `expanded` says whether a folder's
// children follow it; pass `() => true` while a filter is active.
export function branchTreeRows(
  scope: BranchScope,
  branches: readonly GitBranch[],
  expanded: (id: string) => boolean,
): TreeRow[] {
  const root: Node[] = [];
  for (const branch of branches) {
    const segments = branch.name.split('/').filter((part) => part !== '');
    const displayName = segments.length > 0 ? segments[segments.length - 1] : branch.name;
    let level = root;
    for (let index = 0; index < segments.length - 1; index++) {
      const path = segments.slice(0, index + 1).join('/');
      const id = folderId(scope, path);
      let folder = level.find(
        (node): node is FolderNode => node.row.kind === 'folder' && node.row.id === id,
      );
      if (!folder) {
        folder = {
          row: {
            kind: 'folder',
            id,
            name: segments[index],
            path,
            depth: index,
            branchCount: 0,
            current: false,
            branches: [],
            scope,
            remoteRoot: scope === 'remote' && index === 0,
          },
          children: [],
        };
        level.push(folder);
      }
      folder.row.branchCount++;
      if (branch.current) folder.row.current = true;
      folder.row.branches.push(branch);
      level = folder.children;
    }
    level.push({
      row: {
        kind: 'branch',
        id: branchRowId(scope, branch.name),
        branch,
        displayName,
        depth: Math.max(0, segments.length - 1),
        scope,
      },
    });
  }
  sortLevel(root);
  const rows: TreeRow[] = [];
  const walk = (nodes: Node[]) => {
    for (const node of nodes) {
      rows.push(node.row);
      if ('children' in node && expanded(node.row.id)) walk(node.children);
    }
  };
  walk(root);
  return rows;
}

// The ids of the folders above a branch, outermost first.
export function ancestorFolderIds(scope: BranchScope, name: string): string[] {
  const segments = name.split('/').filter((part) => part !== '');
  return segments
    .slice(0, -1)
    .map((_, index) => folderId(scope, segments.slice(0, index + 1).join('/')));
}

// The display name in up to three pieces around the first match of the
// filter; a match only in the folder part highlights nothing.
export function highlightPieces(
  displayName: string,
  filter: string,
): { before: string; match: string; after: string } {
  const needle = normalizeFilter(filter);
  const at = needle === '' ? -1 : displayName.toLowerCase().indexOf(needle);
  if (at < 0) return { before: displayName, match: '', after: '' };
  return {
    before: displayName.slice(0, at),
    match: displayName.slice(at, at + needle.length),
    after: displayName.slice(at + needle.length),
  };
}

// Splits "origin/feature/x" into its remote and branch; null when there is
// no "/" after the first character.
export function splitRemoteBranch(name: string): { remote: string; branch: string } | null {
  const slash = name.indexOf('/');
  if (slash <= 0) return null;
  return { remote: name.slice(0, slash), branch: name.slice(slash + 1) };
}
