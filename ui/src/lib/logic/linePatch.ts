// Reading a one-file unified diff into hunks and lines, and building the
// partial patch of a hunk or of selected lines for `apply_file_patch`.
//
// Lines are split at LF only: a CR before it belongs to the file's line, and
// dropping it would make every patch of a CRLF file miss its target.

import type { Rows } from './virtual';

export type LineKind = 'add' | 'delete' | 'context' | 'meta';

export interface PatchLine {
  id: string;
  text: string;
  kind: LineKind;
  oldNumber: number | null;
  newNumber: number | null;
  // Position among the changeable lines of the whole patch, -1 for others.
  order: number;
}

export interface Hunk {
  id: string;
  index: number;
  header: string;
  oldStart: number;
  newStart: number;
  suffix: string;
  lines: PatchLine[];
  // The hunk's changeable lines are `changeable[firstChange ..
  // firstChange + changeCount)` of the patch.
  firstChange: number;
  changeCount: number;
}

export interface ParsedPatch {
  headers: string[];
  hunks: Hunk[];
  // The add and delete lines of every hunk, in order.
  changeable: PatchLine[];
  binary: boolean;
  added: number;
  deleted: number;
}

// How the backend applies the patch of an action. Unstage and both discards
// run `git apply --reverse`: the patch's new side is what is on disk or in
// the index, so an unselected addition must stay as context there.
export type PatchDirection = 'forward' | 'reverse' | 'restore';

export type PatchActionName =
  'stage' | 'unstage' | 'discard-staged' | 'discard-unstaged' | 'restore-lines';

export function directionOf(action: PatchActionName): PatchDirection {
  if (action === 'restore-lines') return 'restore';
  return action === 'stage' ? 'forward' : 'reverse';
}

const HUNK_HEADER = /^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@(.*)$/;
const BINARY = /(^|\n)(Binary files|GIT binary patch|literal \d+)/;

export function splitPatchLines(text: string): string[] {
  const lines = text.split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function kindOf(line: string): LineKind {
  // Inside a hunk only the first character counts: "++i" is an addition and
  // "-- note" a deletion, never a file header.
  switch (line[0]) {
    case '+':
      return 'add';
    case '-':
      return 'delete';
    case ' ':
      return 'context';
    default:
      return 'meta';
  }
}

// A line of a hunk. Its id is made only when asked for (building a patch of
// selected lines): a patch of many thousand lines is read without making a
// string for each.
class Line implements PatchLine {
  constructor(
    private readonly hunk: number,
    private readonly at: number,
    readonly text: string,
    readonly kind: LineKind,
    readonly oldNumber: number | null,
    readonly newNumber: number | null,
    readonly order: number,
  ) {}

  get id(): string {
    return `hunk-${this.hunk}-line-${this.at}`;
  }
}

export function parsePatch(text: string): ParsedPatch {
  const headers: string[] = [];
  const hunks: Hunk[] = [];
  const changeable: PatchLine[] = [];
  let current: Hunk | null = null;
  let oldLine = 0;
  let newLine = 0;
  let added = 0;
  let deleted = 0;
  for (const line of splitPatchLines(text)) {
    if (line.startsWith('@@ ')) {
      const match = HUNK_HEADER.exec(line);
      const index = hunks.length;
      current = {
        id: `hunk-${index}`,
        index,
        header: line,
        oldStart: match ? Number(match[1]) : 0,
        newStart: match ? Number(match[2]) : 0,
        suffix: match ? match[3] : '',
        lines: [],
        firstChange: changeable.length,
        changeCount: 0,
      };
      hunks.push(current);
      oldLine = current.oldStart;
      newLine = current.newStart;
      continue;
    }
    if (!current) {
      headers.push(line);
      continue;
    }
    const kind = kindOf(line);
    let oldNumber: number | null = null;
    let newNumber: number | null = null;
    if (kind === 'context' || kind === 'delete') oldNumber = oldLine++;
    if (kind === 'context' || kind === 'add') newNumber = newLine++;
    if (kind === 'add') added++;
    if (kind === 'delete') deleted++;
    const changes = kind === 'add' || kind === 'delete';
    const parsed = new Line(
      current.index,
      current.lines.length,
      line,
      kind,
      oldNumber,
      newNumber,
      changes ? changeable.length : -1,
    );
    current.lines.push(parsed);
    if (changes) {
      changeable.push(parsed);
      current.changeCount++;
    }
  }
  return { headers, hunks, changeable, binary: BINARY.test(text), added, deleted };
}

export function isChangeable(line: PatchLine): boolean {
  return line.kind === 'add' || line.kind === 'delete';
}

function asContext(line: PatchLine): string {
  return ' ' + line.text.slice(1);
}

export function hunkPatch(parsed: ParsedPatch, hunk: Hunk): string {
  return [...parsed.headers, hunk.header, ...hunk.lines.map((line) => line.text)].join('\n') + '\n';
}

function writtenLinesNormal(
  lines: PatchLine[],
  selected: ReadonlySet<string>,
  reverse: boolean,
): string[] {
  const out: string[] = [];
  let lastWritten = false;
  for (const line of lines) {
    const isSelected = selected.has(line.id);
    // The side the patch is applied to keeps an unselected line: forward
    // that is the old side (deletions), in reverse the new side (additions).
    const kept = reverse ? 'add' : 'delete';
    switch (line.kind) {
      case 'context':
        out.push(line.text);
        lastWritten = true;
        break;
      case 'add':
      case 'delete':
        if (isSelected) {
          out.push(line.text);
          lastWritten = true;
        } else if (line.kind === kept) {
          out.push(asContext(line));
          lastWritten = true;
        } else {
          lastWritten = false;
        }
        break;
      case 'meta':
        if (lastWritten) out.push(line.text);
        break;
    }
  }
  return out;
}

interface Attached {
  line: PatchLine;
  meta: PatchLine[];
}

function writtenLinesRestore(lines: PatchLine[], selected: ReadonlySet<string>): string[] {
  // A meta line belongs to the line before it and travels with it.
  const items: Attached[] = [];
  for (const line of lines) {
    const previous = items[items.length - 1];
    if (line.kind === 'meta') {
      if (previous) previous.meta.push(line);
      continue;
    }
    items.push({ line, meta: [] });
  }
  const out: string[] = [];
  const write = (item: Attached, text: string) => {
    out.push(text);
    for (const meta of item.meta) out.push(meta.text);
  };
  let index = 0;
  while (index < items.length) {
    const item = items[index];
    if (item.line.kind === 'context') {
      write(item, item.line.text);
      index++;
      continue;
    }
    const deletes: Attached[] = [];
    const adds: Attached[] = [];
    while (index < items.length && items[index].line.kind !== 'context') {
      const next = items[index++];
      (next.line.kind === 'delete' ? deletes : adds).push(next);
    }
    for (let i = 0; i < Math.max(deletes.length, adds.length); i++) {
      const gone = deletes[i];
      if (gone) write(gone, selected.has(gone.line.id) ? gone.line.text : asContext(gone.line));
      const taken = adds[i];
      if (taken && selected.has(taken.line.id)) write(taken, taken.line.text);
    }
  }
  return out;
}

function rangeText(start: number, count: number): string {
  return count === 1 ? String(start) : `${start},${count}`;
}

export function linesPatch(
  parsed: ParsedPatch,
  selected: ReadonlySet<string>,
  direction: PatchDirection,
): string {
  const out = [...parsed.headers];
  for (const hunk of parsed.hunks) {
    if (!hunk.lines.some((line) => selected.has(line.id))) continue;
    const body =
      direction === 'restore'
        ? writtenLinesRestore(hunk.lines, selected)
        : writtenLinesNormal(hunk.lines, selected, direction === 'reverse');
    let oldCount = 0;
    let newCount = 0;
    for (const text of body) {
      if (text[0] === ' ' || text[0] === '-') oldCount++;
      if (text[0] === ' ' || text[0] === '+') newCount++;
    }
    out.push(
      `@@ -${rangeText(hunk.oldStart, oldCount)} +${rangeText(hunk.newStart, newCount)} @@${hunk.suffix}`,
      ...body,
    );
  }
  return out.join('\n') + '\n';
}

// The selected lines as one flag per changeable line, with the count of
// each hunk kept up to date: selecting a hunk of thousands of lines or a
// Shift-range over them is a run of typed-array writes, and drawing a line
// or a hunk's box is one lookup.
export interface LineSelection {
  flags: Uint8Array;
  count: number;
  hunkCounts: Int32Array;
  // Order of the anchor line, -1 when there is none.
  anchor: number;
}

export function emptyLineSelection(parsed: ParsedPatch): LineSelection {
  return {
    flags: new Uint8Array(parsed.changeable.length),
    count: 0,
    hunkCounts: new Int32Array(parsed.hunks.length),
    anchor: -1,
  };
}

export function isLineSelected(state: LineSelection, line: PatchLine): boolean {
  return line.order >= 0 && state.flags[line.order] === 1;
}

// The ids of the selected lines, for building the patch.
export function selectedIds(parsed: ParsedPatch, state: LineSelection): Set<string> {
  const ids = new Set<string>();
  state.flags.forEach((flag, order) => {
    if (flag) ids.add(parsed.changeable[order].id);
  });
  return ids;
}

// Sets the lines `from .. to` (orders, both included) to `value`.
function setRange(
  parsed: ParsedPatch,
  state: LineSelection,
  from: number,
  to: number,
  value: 0 | 1,
  anchor: number,
): LineSelection {
  const flags = state.flags.slice();
  const hunkCounts = state.hunkCounts.slice();
  let count = state.count;
  const step = value ? 1 : -1;
  for (let hunk = 0; hunk < parsed.hunks.length; hunk++) {
    const { firstChange, changeCount } = parsed.hunks[hunk];
    const low = Math.max(from, firstChange);
    const high = Math.min(to, firstChange + changeCount - 1);
    for (let order = low; order <= high; order++)
      if (flags[order] !== value) {
        flags[order] = value;
        hunkCounts[hunk] += step;
        count += step;
      }
  }
  return { flags, count, hunkCounts, anchor };
}

// A checkbox click: the clicked line's new state, spread over the range from
// the anchor when Shift is held.
export function toggleLine(
  parsed: ParsedPatch,
  state: LineSelection,
  line: PatchLine,
  shift: boolean,
): LineSelection {
  const at = line.order;
  if (at < 0) return state;
  const value = state.flags[at] ? 0 : 1;
  const from = shift && state.anchor >= 0 ? state.anchor : at;
  return setRange(parsed, state, Math.min(from, at), Math.max(from, at), value, at);
}

export type HunkState = 'all' | 'some' | 'none';

export function hunkState(hunk: Hunk, state: LineSelection): HunkState {
  const count = state.hunkCounts[hunk.index] ?? 0;
  if (count === 0) return 'none';
  return count === hunk.changeCount ? 'all' : 'some';
}

export function toggleHunk(parsed: ParsedPatch, hunk: Hunk, state: LineSelection): LineSelection {
  if (hunk.changeCount === 0) return state;
  const last = hunk.firstChange + hunk.changeCount - 1;
  const value = hunkState(hunk, state) === 'all' ? 0 : 1;
  return setRange(parsed, state, hunk.firstChange, last, value, last);
}

export type MarkerKind = 'mixed' | 'add' | 'delete';

export interface HunkMarker {
  hunkId: string;
  percent: number;
  kind: MarkerKind;
}

// Positions of the overview strip's markers.
export function hunkMarkers(parsed: ParsedPatch): HunkMarker[] {
  const sizes = parsed.hunks.map((hunk) => Math.max(1, hunk.lines.length));
  const total = sizes.reduce((sum, size) => sum + size, 0);
  let before = 0;
  return parsed.hunks.map((hunk, index) => {
    const adds = hunk.lines.some((line) => line.kind === 'add');
    const deletes = hunk.lines.some((line) => line.kind === 'delete');
    const marker: HunkMarker = {
      hunkId: hunk.id,
      percent: (before / Math.max(1, total - 1)) * 100,
      kind: adds && deletes ? 'mixed' : deletes ? 'delete' : 'add',
    };
    before += sizes[index];
    return marker;
  });
}

// The rows of the dialog's list, each hunk's head followed by its lines,
// found by their index without a row object for each, and the head row of
// every hunk.
export function patchRows(parsed: ParsedPatch): {
  rows: Rows<Hunk | PatchLine>;
  heads: number[];
} {
  const heads: number[] = [];
  let length = 0;
  for (const hunk of parsed.hunks) {
    heads.push(length);
    length += 1 + hunk.lines.length;
  }
  const at = (index: number): Hunk | PatchLine | undefined => {
    if (!Number.isInteger(index) || index < 0 || index >= length) return undefined;
    const hunk = parsed.hunks[hunkAtRow(heads, index)];
    const offset = index - heads[hunk.index];
    return offset === 0 ? hunk : hunk.lines[offset - 1];
  };
  return { rows: { length, at }, heads };
}

export function isHunk(row: Hunk | PatchLine): row is Hunk {
  return 'lines' in row;
}

// The hunk shown at the top of the list: the last one whose head row is at
// or before `row`, given the head rows in order (0 when there is none).
export function hunkAtRow(headRows: readonly number[], row: number): number {
  let low = 0;
  let high = headRows.length - 1;
  let found = 0;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (headRows[middle] <= row) {
      found = middle;
      low = middle + 1;
    } else high = middle - 1;
  }
  return found;
}
