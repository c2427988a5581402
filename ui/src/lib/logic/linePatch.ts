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
  // The hunk's lines, made on first use; `lineAt` makes one alone.
  readonly lines: PatchLine[];
  lineCount: number;
  lineAt(offset: number): PatchLine;
  hasAdds: boolean;
  hasDeletes: boolean;
  // The hunk's changeable lines are `changeable[firstChange ..
  // firstChange + changeCount)` of the patch.
  firstChange: number;
  changeCount: number;
}

export interface ParsedPatch {
  headers: string[];
  hunks: Hunk[];
  // The add and delete lines of every hunk, in order (made on first use),
  // and their number.
  readonly changeable: PatchLine[];
  changes: number;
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

const KINDS: LineKind[] = ['add', 'delete', 'context', 'meta'];
const NO_NUMBER = -1;

// The lines of every hunk as numbers: where each starts and ends in the
// text, its kind, numbers and order. A line becomes an object only when it
// is shown or a patch is built, and stays the same object afterwards.
class LineStore {
  readonly starts: Int32Array;
  readonly ends: Int32Array;
  readonly kinds: Uint8Array;
  readonly olds: Int32Array;
  readonly news: Int32Array;
  readonly orders: Int32Array;
  // The hunk of each line, and the first line of each hunk.
  readonly hunkOf: Int32Array;
  readonly hunkFirst: number[] = [];
  readonly made: (Line | undefined)[] = [];
  count = 0;

  constructor(
    private readonly text: string,
    size: number,
  ) {
    this.starts = new Int32Array(size);
    this.ends = new Int32Array(size);
    this.kinds = new Uint8Array(size);
    this.olds = new Int32Array(size);
    this.news = new Int32Array(size);
    this.orders = new Int32Array(size);
    this.hunkOf = new Int32Array(size);
  }

  line(at: number): Line {
    const made = this.made[at];
    if (made) return made;
    const hunk = this.hunkOf[at];
    const old = this.olds[at];
    const fresh = new Line(
      hunk,
      at - this.hunkFirst[hunk],
      this.text.slice(this.starts[at], this.ends[at]),
      KINDS[this.kinds[at]],
      old === NO_NUMBER ? null : old,
      this.news[at] === NO_NUMBER ? null : this.news[at],
      this.orders[at],
    );
    this.made[at] = fresh;
    return fresh;
  }
}

class PatchHunk implements Hunk {
  lineCount = 0;
  hasAdds = false;
  hasDeletes = false;
  changeCount = 0;
  #lines: PatchLine[] | null = null;

  constructor(
    private readonly store: LineStore,
    private readonly first: number,
    readonly index: number,
    readonly header: string,
    readonly oldStart: number,
    readonly newStart: number,
    readonly suffix: string,
    readonly firstChange: number,
  ) {}

  get id(): string {
    return `hunk-${this.index}`;
  }

  get lines(): PatchLine[] {
    this.#lines ??= Array.from({ length: this.lineCount }, (_, offset) => this.lineAt(offset));
    return this.#lines;
  }

  lineAt(offset: number): PatchLine {
    return this.store.line(this.first + offset);
  }
}

class Parsed implements ParsedPatch {
  #changeable: PatchLine[] | null = null;

  constructor(
    private readonly store: LineStore,
    readonly headers: string[],
    readonly hunks: Hunk[],
    readonly changes: number,
    readonly binary: boolean,
    readonly added: number,
    readonly deleted: number,
  ) {}

  get changeable(): PatchLine[] {
    if (this.#changeable) return this.#changeable;
    const out: PatchLine[] = [];
    const { store } = this;
    for (let at = 0; at < store.count; at++) if (store.orders[at] >= 0) out.push(store.line(at));
    this.#changeable = out;
    return out;
  }
}

// The kind of a hunk line by its first character ("++i" is an addition and
// "-- note" a deletion, never a file header): an index into KINDS.
function kindAt(text: string, at: number, end: number): number {
  if (at === end) return 3;
  switch (text.charCodeAt(at)) {
    case 43: // +
      return 0;
    case 45: // -
      return 1;
    case 32: // space
      return 2;
    default:
      return 3;
  }
}

// Lines are read in place (split at LF, a last empty piece dropped, as
// splitPatchLines does) without making a string for each.
export function parsePatch(text: string): ParsedPatch {
  let size = 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) size++;
  const store = new LineStore(text, size);
  const headers: string[] = [];
  const hunks: PatchHunk[] = [];
  let current: PatchHunk | null = null;
  let oldLine = 0;
  let newLine = 0;
  let added = 0;
  let deleted = 0;
  let changes = 0;
  for (let start = 0; start < text.length;) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    const next = end + 1;
    if (text.startsWith('@@ ', start)) {
      const header = text.slice(start, end);
      const match = HUNK_HEADER.exec(header);
      current = new PatchHunk(
        store,
        store.count,
        hunks.length,
        header,
        match ? Number(match[1]) : 0,
        match ? Number(match[2]) : 0,
        match ? match[3] : '',
        changes,
      );
      store.hunkFirst.push(store.count);
      hunks.push(current);
      oldLine = current.oldStart;
      newLine = current.newStart;
    } else if (!current) {
      headers.push(text.slice(start, end));
    } else {
      const kind = kindAt(text, start, end);
      const at = store.count++;
      store.starts[at] = start;
      store.ends[at] = end;
      store.kinds[at] = kind;
      store.hunkOf[at] = current.index;
      store.olds[at] = kind === 1 || kind === 2 ? oldLine++ : NO_NUMBER;
      store.news[at] = kind === 0 || kind === 2 ? newLine++ : NO_NUMBER;
      store.orders[at] = kind < 2 ? changes++ : -1;
      current.lineCount++;
      if (kind === 0) {
        added++;
        current.hasAdds = true;
        current.changeCount++;
      } else if (kind === 1) {
        deleted++;
        current.hasDeletes = true;
        current.changeCount++;
      }
    }
    start = next;
  }
  return new Parsed(store, headers, hunks, changes, BINARY.test(text), added, deleted);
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
    flags: new Uint8Array(parsed.changes),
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
  const sizes = parsed.hunks.map((hunk) => Math.max(1, hunk.lineCount));
  const total = sizes.reduce((sum, size) => sum + size, 0);
  let before = 0;
  return parsed.hunks.map((hunk, index) => {
    const adds = hunk.hasAdds;
    const deletes = hunk.hasDeletes;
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
    length += 1 + hunk.lineCount;
  }
  const at = (index: number): Hunk | PatchLine | undefined => {
    if (!Number.isInteger(index) || index < 0 || index >= length) return undefined;
    const hunk = parsed.hunks[hunkAtRow(heads, index)];
    const offset = index - heads[hunk.index];
    return offset === 0 ? hunk : hunk.lineAt(offset - 1);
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
