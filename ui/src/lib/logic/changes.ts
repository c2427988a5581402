// The changes panel's rules: lanes, display texts, the tree, selection,
// target sets, the context menu's entries and the confirmation requests.
import type { FileStatus, StatusFile } from '../api/types';

export type Lane = 'unstaged' | 'staged';

export function isConflicted(file: StatusFile): boolean {
  return file.staged === 'conflicted' || file.unstaged === 'conflicted';
}

// A conflicted file waits in the working tree until it is resolved (staging
// it marks it resolved): it is listed and counted once, in the unstaged
// lane, and never as staged.
export function laneStatus(file: StatusFile, lane: Lane): FileStatus | null {
  if (isConflicted(file)) return lane === 'unstaged' ? 'conflicted' : null;
  return lane === 'unstaged' ? file.unstaged : file.staged;
}

export const inLane = (lane: Lane) => (file: StatusFile) => laneStatus(file, lane) !== null;

export function laneFiles(files: readonly StatusFile[], lane: Lane): StatusFile[] {
  return files.filter(inLane(lane));
}

// The share of the height each lane gets where the lanes are stacked: a
// lane with files takes more room than an empty one, and a long lane never
// squeezes the other down to its head.
export const laneShare = (count: number) => 1 + Math.min(Math.max(count, 0), 6);

// The least height of a lane, whatever else the column holds: its header and
// up to three rows, or its empty note. Below that a lane shows a row and a
// half and reads as broken; the commit panel gives way first.
const LANE_HEADER_HEIGHT = 41;
const LANE_EMPTY_HEIGHT = 104;
const LANE_MIN_ROWS = 3;

export function laneMinHeight(rows: number, rowHeight: number): number {
  if (rows <= 0) return LANE_EMPTY_HEIGHT;
  return LANE_HEADER_HEIGHT + Math.min(rows, LANE_MIN_ROWS) * rowHeight;
}

// What a lane keeps in a window too short for that (900 × 600 with the
// commit panel below): its header and one row, or its note on one line,
// and it scrolls the rest.
export const laneLeastHeight = (rowHeight: number) => LANE_HEADER_HEIGHT + rowHeight;

export function selectionKey(file: StatusFile): string {
  return `${file.old_path ?? ''}:${file.path}`;
}

export function segmentOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

export function displayName(file: StatusFile): string {
  const name = segmentOf(file.path);
  return file.old_path ? `${segmentOf(file.old_path)} -> ${name}` : name;
}

export function fullText(file: StatusFile): string {
  return file.old_path ? `${file.old_path} -> ${file.path}` : file.path;
}

// Busy label of a file operation: the verb, then one file's name or the count.
export function filesLabel(verb: string, files: readonly StatusFile[]): string {
  return files.length === 1
    ? `${verb} ${segmentOf(files[0].path)}`
    : `${verb} ${files.length} files`;
}

export type TreeRow =
  | { kind: 'folder'; name: string; path: string; depth: number; fileCount: number }
  | { kind: 'file'; name: string; path: string; depth: number; file: StatusFile };

interface Folder {
  name: string;
  path: string;
  depth: number;
  fileCount: number;
  folders: Map<string, Folder>;
  files: { name: string; path: string; depth: number; file: StatusFile }[];
}

const compare = (a: string, b: string) => a.localeCompare(b);

export function listRows(files: readonly StatusFile[]): TreeRow[] {
  return files.map((file) => ({
    kind: 'file',
    name: displayName(file),
    path: file.path,
    depth: 0,
    file,
  }));
}

export function treeRows(
  files: readonly StatusFile[],
  lane: Lane,
  collapsed: ReadonlySet<string>,
): TreeRow[] {
  const root: Folder = {
    name: '',
    path: '',
    depth: -1,
    fileCount: 0,
    folders: new Map(),
    files: [],
  };
  const sorted = [...files].sort((a, b) => compare(a.path, b.path));
  for (const file of sorted) {
    const segments = file.path.split(/[/\\]+/).filter((segment) => segment !== '');
    if (segments.length === 0) continue;
    let folder = root;
    for (let i = 0; i < segments.length - 1; i++) {
      const path = segments.slice(0, i + 1).join('/');
      let next = folder.folders.get(segments[i]);
      if (!next) {
        next = { name: segments[i], path, depth: i, fileCount: 0, folders: new Map(), files: [] };
        folder.folders.set(segments[i], next);
      }
      next.fileCount++;
      folder = next;
    }
    folder.files.push({
      name: segments[segments.length - 1],
      path: file.path,
      depth: segments.length - 1,
      file,
    });
  }
  const rows: TreeRow[] = [];
  const walk = (folder: Folder) => {
    for (const child of [...folder.folders.values()].sort((a, b) => compare(a.name, b.name))) {
      rows.push({
        kind: 'folder',
        name: child.name,
        path: child.path,
        depth: child.depth,
        fileCount: child.fileCount,
      });
      if (!collapsed.has(`${lane}:${child.path}`)) walk(child);
    }
    for (const file of [...folder.files].sort((a, b) => compare(a.name, b.name)))
      rows.push({ kind: 'file', ...file });
  };
  walk(root);
  return rows;
}

// Folds or unfolds one folder of a lane in the tree view.
export function toggleFolder(
  collapsed: ReadonlySet<string>,
  lane: Lane,
  path: string,
): Set<string> {
  const key = `${lane}:${path}`;
  const next = new Set(collapsed);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

// The changed files with their selection keys worked out once per status,
// so that a click looks a key up instead of building them all again.
export interface ChangeIndex {
  files: readonly StatusFile[];
  keys: readonly string[];
  // The first position of each key.
  position: ReadonlyMap<string, number>;
  // Per position: 1 when the file is in the unstaged lane, 2 in the staged
  // one, 3 in both.
  lanes: Uint8Array;
}

const LANE_BIT: Record<Lane, number> = { unstaged: 1, staged: 2 };

export function indexChanges(files: readonly StatusFile[]): ChangeIndex {
  const keys = files.map(selectionKey);
  const position = new Map<string, number>();
  for (let i = keys.length - 1; i >= 0; i--) position.set(keys[i], i);
  const lanes = new Uint8Array(files.length);
  files.forEach((file, i) => {
    lanes[i] = (inLane('unstaged')(file) ? 1 : 0) | (inLane('staged')(file) ? 2 : 0);
  });
  return { files, keys, position, lanes };
}

// The selection as one flag per position of the index it was made for, with
// the number of selected files of each lane kept up to date, so that
// select-all and a Shift-range over thousands of files stay a few typed-array
// writes and drawing a row is one lookup. One key covers a file in both lanes.
export interface Selection {
  index: ChangeIndex;
  flags: Uint8Array;
  counts: Readonly<Record<Lane, number>>;
  // Position of the anchor, -1 when there is none.
  anchor: number;
}

export function emptySelection(index: ChangeIndex): Selection {
  return {
    index,
    flags: new Uint8Array(index.files.length),
    counts: { unstaged: 0, staged: 0 },
    anchor: -1,
  };
}

function selectionOf(index: ChangeIndex, flags: Uint8Array, anchor: number): Selection {
  let unstaged = 0;
  let staged = 0;
  const { lanes } = index;
  for (let i = 0; i < flags.length; i++)
    if (flags[i]) {
      unstaged += lanes[i] & 1;
      staged += lanes[i] >> 1;
    }
  return { index, flags, counts: { unstaged, staged }, anchor };
}

export function positionOf(index: ChangeIndex, file: StatusFile): number {
  return index.position.get(selectionKey(file)) ?? -1;
}

export function isSelected(state: Selection, file: StatusFile): boolean {
  const at = positionOf(state.index, file);
  return at >= 0 && state.flags[at] === 1;
}

// The keys of the selected files, in list order.
export function selectedKeys(state: Selection): string[] {
  const out: string[] = [];
  state.flags.forEach((flag, i) => {
    if (flag) out.push(state.index.keys[i]);
  });
  return out;
}

export interface Modifiers {
  shift: boolean;
  toggle: boolean;
}

export function clickFile(state: Selection, file: StatusFile, modifiers: Modifiers): Selection {
  const { index } = state;
  const at = positionOf(index, file);
  if (at < 0) return state;
  if (modifiers.shift && state.anchor >= 0) {
    const flags = state.flags.slice();
    let { unstaged, staged } = state.counts;
    for (let i = Math.min(state.anchor, at), last = Math.max(state.anchor, at); i <= last; i++)
      if (!flags[i]) {
        flags[i] = 1;
        unstaged += index.lanes[i] & 1;
        staged += index.lanes[i] >> 1;
      }
    return { index, flags, counts: { unstaged, staged }, anchor: state.anchor };
  }
  if (modifiers.toggle) {
    const flags = state.flags.slice();
    const step = flags[at] ? -1 : 1;
    flags[at] = flags[at] ? 0 : 1;
    return {
      index,
      flags,
      counts: {
        unstaged: state.counts.unstaged + step * (index.lanes[at] & 1),
        staged: state.counts.staged + step * (index.lanes[at] >> 1),
      },
      anchor: at,
    };
  }
  const flags = new Uint8Array(index.files.length);
  flags[at] = 1;
  return {
    index,
    flags,
    counts: { unstaged: index.lanes[at] & 1, staged: index.lanes[at] >> 1 },
    anchor: at,
  };
}

export function selectLane(index: ChangeIndex, lane: Lane): Selection {
  const bit = LANE_BIT[lane];
  const flags = new Uint8Array(index.files.length);
  let anchor = -1;
  for (let i = 0; i < flags.length; i++)
    if (index.lanes[i] & bit) {
      flags[i] = 1;
      if (anchor < 0) anchor = i;
    }
  return selectionOf(index, flags, anchor);
}

// Carries a selection over to a new status: files that are gone leave it,
// and so does a gone anchor.
export function pruneSelection(index: ChangeIndex, state: Selection): Selection {
  if (state.index === index) return state;
  const flags = new Uint8Array(index.files.length);
  state.flags.forEach((flag, i) => {
    if (!flag) return;
    const at = index.position.get(state.index.keys[i]);
    if (at !== undefined) flags[at] = 1;
  });
  const anchor = state.anchor < 0 ? -1 : (index.position.get(state.index.keys[state.anchor]) ?? -1);
  return selectionOf(index, flags, anchor);
}

// The selected files of a lane, in list order.
export function selectedInLane(state: Selection, lane: Lane): StatusFile[] {
  const out: StatusFile[] = [];
  if (state.counts[lane] === 0) return out;
  const bit = LANE_BIT[lane];
  const { files, lanes } = state.index;
  state.flags.forEach((flag, i) => {
    if (flag && lanes[i] & bit) out.push(files[i]);
  });
  return out;
}

// The files a row's action works on: the whole selection when the row is
// part of it, else the row alone; then only those with a change in the lane.
export function targetSet(state: Selection, file: StatusFile, lane: Lane): StatusFile[] {
  if (isSelected(state, file)) return selectedInLane(state, lane);
  return laneStatus(file, lane) === null ? [] : [file];
}

export type MenuKind = 'file' | 'folder' | 'selection';

export interface ChangesMenu {
  lane: Lane;
  kind: MenuKind;
  label: string;
  files: StatusFile[];
}

export function fileMenu(state: Selection, file: StatusFile, lane: Lane): ChangesMenu {
  if (isSelected(state, file) && state.counts[lane] > 1)
    return { lane, kind: 'selection', label: file.path, files: selectedInLane(state, lane) };
  return { lane, kind: 'file', label: file.path, files: [file] };
}

export function folderMenu(
  files: readonly StatusFile[],
  lane: Lane,
  folder: string,
): ChangesMenu | null {
  const prefix = folder + '/';
  const inside = laneFiles(files, lane).filter(
    (file) =>
      file.path.replace(/\\/g, '/').startsWith(prefix) ||
      (file.old_path ?? '').replace(/\\/g, '/').startsWith(prefix),
  );
  return inside.length === 0 ? null : { lane, kind: 'folder', label: folder, files: inside };
}

export function isTracked(file: StatusFile): boolean {
  return file.unstaged !== 'untracked' && file.staged !== 'deleted';
}

export function isIgnorable(file: StatusFile): boolean {
  if (file.path.replace(/\\/g, '/').toLowerCase() === '.gitignore') return false;
  return file.unstaged === 'untracked' || (file.staged === 'added' && file.old_path === null);
}

// The text after the last dot, when that dot is neither first nor last.
export function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || dot === name.length - 1) return null;
  return name.slice(dot + 1);
}

export interface MenuEntries {
  stopTracking: boolean;
  ignoreFile: boolean;
  ignoreExtension: string | null;
  ignoreFolder: boolean;
}

export function menuEntries(menu: ChangesMenu): MenuEntries {
  const stopTracking = menu.files.some(isTracked);
  const ignoreGroup = menu.kind !== 'selection' && menu.files.some(isIgnorable);
  return {
    stopTracking,
    ignoreFile: ignoreGroup && menu.kind === 'file',
    ignoreExtension:
      ignoreGroup && menu.kind === 'file' ? extensionOf(segmentOf(menu.label)) : null,
    ignoreFolder: ignoreGroup && menu.kind === 'folder' && menu.label !== '',
  };
}

// The menu's size until it is drawn and measured.
export const CHANGES_MENU_GUESS = { width: 280, height: 166 };

export function stashDefaultMessage(files: readonly StatusFile[], label: string): string {
  if (files.length === 1) return `Quarn: ${files[0].path}`;
  if (label !== '') return `Quarn: ${label} (${files.length} files)`;
  return `Quarn: ${files.length} files`;
}

// A moved file is stashed with its old path too, or the stash keeps half of it.
export function stashPaths(files: readonly StatusFile[]): string[] {
  const paths = new Set<string>();
  for (const file of files) {
    if (file.old_path) paths.add(file.old_path);
    paths.add(file.path);
  }
  return [...paths];
}

export type DiscardRequest =
  | { kind: 'file'; files: StatusFile[]; staged: boolean }
  | { kind: 'all-changes'; files: StatusFile[] }
  | {
      kind: 'patch';
      file: StatusFile;
      staged: boolean;
      action: 'discard-staged' | 'discard-unstaged';
      patch: string;
      scope: 'hunk' | 'lines';
    };

export interface DiscardTexts {
  titleKey: 'hunk' | 'lines' | 'many' | 'one';
  source: string;
  count: number;
  items: string[];
}

export function discardTexts(request: DiscardRequest): DiscardTexts {
  const files = request.kind === 'patch' ? [request.file] : request.files;
  const source =
    request.kind === 'all-changes'
      ? 'staged and unstaged changes'
      : request.staged
        ? 'staged changes'
        : 'unstaged changes';
  const titleKey =
    request.kind === 'patch'
      ? request.scope
      : files.length > 1
        ? ('many' as const)
        : ('one' as const);
  return { titleKey, source, count: files.length, items: files.map(fullText) };
}

// The two `restore_files` calls of "Discard all": staged first, then unstaged.
export function discardAllCalls(
  files: readonly StatusFile[],
): { files: string[]; staged: boolean }[] {
  const staged = files.filter((file) => file.staged !== null).map((file) => file.path);
  const unstaged = files.filter((file) => file.unstaged !== null).map((file) => file.path);
  const calls: { files: string[]; staged: boolean }[] = [];
  if (staged.length > 0) calls.push({ files: staged, staged: true });
  if (unstaged.length > 0) calls.push({ files: unstaged, staged: false });
  return calls;
}
