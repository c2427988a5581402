import { type Rows, rowsBetween } from './virtual';

// A comparison's unified diff, split into files once, and one file's diff
// turned into side-by-side rows with change blocks for the overview strip.

export type LeftKind = 'context' | 'del' | 'empty';
export type RightKind = 'context' | 'add' | 'empty';

export interface PairRow {
  kind: 'pair';
  leftNumber: number | null;
  leftText: string;
  leftKind: LeftKind;
  rightNumber: number | null;
  rightText: string;
  rightKind: RightKind;
}

export interface SpanRow {
  kind: 'meta';
  text: string;
}

export type SideRow = PairRow | SpanRow;

export type BlockKind = 'mixed' | 'add' | 'delete';

export interface ChangeBlock {
  start: number;
  end: number;
  kind: BlockKind;
}

const ESCAPES: Record<string, number> = {
  a: 7,
  b: 8,
  t: 9,
  n: 10,
  v: 11,
  f: 12,
  r: 13,
  '"': 34,
  '\\': 92,
};

// Git writes paths with unusual bytes as C strings: "b/\303\244.txt".
// Anything that is not such a string comes back unchanged.
export function unquotePath(text: string): string {
  if (text.length < 2 || !text.startsWith('"') || !text.endsWith('"')) return text;
  const bytes: number[] = [];
  const encoder = new TextEncoder();
  for (let i = 1; i < text.length - 1; i++) {
    const char = text[i];
    if (char !== '\\') {
      const code = text.codePointAt(i)!;
      if (code > 0xffff) i++;
      bytes.push(...encoder.encode(String.fromCodePoint(code)));
      continue;
    }
    const next = text[i + 1] ?? '';
    const octal = /^[0-7]{3}/.exec(text.slice(i + 1, i + 4));
    if (octal) {
      bytes.push(parseInt(octal[0], 8) & 0xff);
      i += 3;
    } else if (next in ESCAPES) {
      bytes.push(ESCAPES[next]);
      i += 1;
    } else {
      return text;
    }
  }
  return new TextDecoder().decode(Uint8Array.from(bytes));
}

function headerPath(line: string, marker: string, prefix: string): string {
  let path = unquotePath(line.slice(marker.length).trim());
  if (path.startsWith(prefix)) path = path.slice(prefix.length);
  return path;
}

// The path a file's chunk is found by: its "+++" path, or for a deleted
// file its "---" path; empty when the chunk has neither before its first
// hunk (binary and mode-only changes).
export function chunkKey(lines: readonly string[]): string {
  let added = '';
  let removed = '';
  for (const line of lines) {
    if (line.startsWith('@@')) break;
    if (line.startsWith('+++ ')) added = headerPath(line, '+++ ', 'b/');
    else if (line.startsWith('--- ')) removed = headerPath(line, '--- ', 'a/');
  }
  if (added !== '' && added !== '/dev/null') return added;
  return removed === '/dev/null' ? '' : removed;
}

// The lines of `text` from `start` up to its first hunk header (or `end`).
function headerLines(text: string, start: number, end: number): string[] {
  const lines: string[] = [];
  let at = start;
  while (at < end) {
    let next = text.indexOf('\n', at);
    if (next < 0 || next > end) next = end;
    const line = text.slice(at, next);
    if (line.startsWith('@@')) break;
    lines.push(line);
    at = next + 1;
  }
  return lines;
}

// Every file's diff by key, in patch order; the first chunk wins a key. A
// chunk runs from a line starting "diff --git " to the newline before the
// next one; the patch is cut by position, not taken apart into lines.
export function splitPatch(patch: string): Map<string, string> {
  const files = new Map<string, string>();
  if (patch === '') return files;
  const marker = 'diff --git ';
  let start = 0;
  const close = (end: number) => {
    if (end <= start) return;
    const key = chunkKey(headerLines(patch, start, end));
    if (key !== '' && !files.has(key)) files.set(key, patch.slice(start, end));
  };
  let next = patch.startsWith(marker) ? 0 : patch.indexOf(`\n${marker}`);
  if (next === 0) next = patch.indexOf(`\n${marker}`);
  while (next >= 0) {
    close(next);
    start = next + 1;
    next = patch.indexOf(`\n${marker}`, start);
  }
  close(patch.length);
  return files;
}

const HEADER_PREFIXES = [
  'diff ',
  'index ',
  '--- ',
  '+++ ',
  'new file',
  'deleted file',
  'rename ',
  'similarity ',
];
const HUNK = /^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@/;

const LEFT_KINDS: readonly LeftKind[] = ['context', 'del', 'empty'];
const RIGHT_KINDS: readonly RightKind[] = ['context', 'add', 'empty'];
const CONTEXT = 0;
const CHANGED = 1;
const EMPTY = 2;
// A row whose left kind is this is a span of text outside the hunks.
const META = 3;
const MINUS = 45;
const PLUS = 43;
const SPACE = 32;

// The changed rows' kind: null for context and spans.
function blockKind(left: number, right: number): BlockKind | null {
  if (left === META || (left === CONTEXT && right === CONTEXT)) return null;
  if (left === CHANGED && right === CHANGED) return 'mixed';
  return right === CHANGED ? 'add' : 'delete';
}

function blocksOf(count: number, kindAt: (index: number) => BlockKind | null): ChangeBlock[] {
  const blocks: ChangeBlock[] = [];
  let current: ChangeBlock | null = null;
  for (let index = 0; index < count; index++) {
    const kind = kindAt(index);
    if (kind === null) current = null;
    else if (current && current.kind === kind && current.end === index - 1) current.end = index;
    else {
      current = { start: index, end: index, kind };
      blocks.push(current);
    }
  }
  return blocks;
}

// One file's diff read once into side-by-side rows that are kept as places
// in its text; a row's object is made when it is first asked for, so a file
// of many thousand lines costs one pass over its text, not a row object and
// two strings per line before the first screen can be drawn.
export class SideBySide implements Rows<SideRow> {
  readonly length: number;
  readonly blocks: ChangeBlock[];
  // The longest text of any row in characters, for the panes' width.
  readonly widest: number;
  readonly #text: string;
  // Per row: kinds (META on the left for a span), the text's start and end
  // on each side (a span uses the left), and the line numbers, -1 for none.
  readonly #kinds: Uint8Array;
  readonly #places: Int32Array;
  readonly #numbers: Float64Array;
  readonly #made: (SideRow | undefined)[] = [];

  constructor(
    text: string,
    length: number,
    kinds: Uint8Array,
    places: Int32Array,
    numbers: Float64Array,
    widest: number,
  ) {
    this.#text = text;
    this.#kinds = kinds;
    this.#places = places;
    this.#numbers = numbers;
    this.length = length;
    this.widest = widest;
    this.blocks = blocksOf(this.length, (index) =>
      blockKind(kinds[2 * index], kinds[2 * index + 1]),
    );
  }

  at(index: number): SideRow | undefined {
    if (!Number.isInteger(index) || index < 0 || index >= this.length) return undefined;
    const made = this.#made[index];
    if (made) return made;
    const left = this.#kinds[2 * index];
    const right = this.#kinds[2 * index + 1];
    const places = this.#places;
    const text = (side: number) =>
      this.#text.slice(places[4 * index + 2 * side], places[4 * index + 2 * side + 1]);
    const number = (side: number) => {
      const value = this.#numbers[2 * index + side];
      return value < 0 ? null : value;
    };
    const row: SideRow =
      left === META
        ? { kind: 'meta', text: text(0) }
        : {
            kind: 'pair',
            leftNumber: number(0),
            leftText: text(0),
            leftKind: LEFT_KINDS[left],
            rightNumber: number(1),
            rightText: text(1),
            rightKind: RIGHT_KINDS[right],
          };
    this.#made[index] = row;
    return row;
  }
}

export function sideBySide(diff: string): SideBySide {
  const end = diff.endsWith('\n') ? diff.length - 1 : diff.length;
  // A row per line at most.
  let lines = end > 0 ? 1 : 0;
  for (let at = diff.indexOf('\n'); at >= 0 && at < end; at = diff.indexOf('\n', at + 1)) lines++;
  const kinds = new Uint8Array(2 * lines);
  const places = new Int32Array(4 * lines);
  const numbers = new Float64Array(2 * lines);
  let count = 0;
  let widest = 0;
  let left = 0;
  let right = 0;
  // The current run's deleted and added lines: start and end of each text,
  // without its marker.
  const deletes = new Int32Array(2 * lines);
  const adds = new Int32Array(2 * lines);
  let deleted = 0;
  let added = 0;
  // Inside a hunk a line is read by its first character alone: "--- x"
  // there is a deleted line, not a file header.
  let inHunk = false;

  const lineEnd = (at: number) => {
    const next = diff.indexOf('\n', at);
    return next < 0 || next > end ? end : next;
  };
  const push = (
    leftKind: number,
    rightKind: number,
    from: number,
    to: number,
    from2: number,
    to2: number,
  ) => {
    kinds[2 * count] = leftKind;
    kinds[2 * count + 1] = rightKind;
    places[4 * count] = from;
    places[4 * count + 1] = to;
    places[4 * count + 2] = from2;
    places[4 * count + 3] = to2;
    const length = Math.max(to - from, to2 - from2);
    if (length > widest) widest = length;
  };
  const flush = () => {
    const pairs = Math.max(deleted, added);
    for (let i = 0; i < pairs; i++) {
      const hasLeft = i < deleted;
      const hasRight = i < added;
      push(
        hasLeft ? CHANGED : EMPTY,
        hasRight ? CHANGED : EMPTY,
        hasLeft ? deletes[2 * i] : 0,
        hasLeft ? deletes[2 * i + 1] : 0,
        hasRight ? adds[2 * i] : 0,
        hasRight ? adds[2 * i + 1] : 0,
      );
      numbers[2 * count] = hasLeft ? ++left : -1;
      numbers[2 * count + 1] = hasRight ? ++right : -1;
      count++;
    }
    deleted = 0;
    added = 0;
  };

  let at = 0;
  while (end > 0 && at <= end) {
    const next = lineEnd(at);
    const first = diff.charCodeAt(at);
    if (inHunk && first === MINUS) {
      deletes[2 * deleted] = at + 1;
      deletes[2 * deleted++ + 1] = next;
    } else if (inHunk && first === PLUS) {
      adds[2 * added] = at + 1;
      adds[2 * added++ + 1] = next;
    } else if (diff.startsWith('@@', at)) {
      flush();
      const match = HUNK.exec(diff.slice(at, next));
      if (match) {
        left = Number(match[1]) - 1;
        right = Number(match[2]) - 1;
      }
      inHunk = true;
    } else if (inHunk && first === SPACE) {
      flush();
      push(CONTEXT, CONTEXT, at + 1, next, at + 1, next);
      numbers[2 * count] = ++left;
      numbers[2 * count + 1] = ++right;
      count++;
    } else if (diff.startsWith('\\ ', at)) {
      // The missing-newline marker is dropped without closing the run, so a
      // changed last line still pairs its old and new text.
    } else {
      flush();
      inHunk = false;
      const line = diff.slice(at, next);
      if (!HEADER_PREFIXES.some((prefix) => line.startsWith(prefix))) {
        push(META, EMPTY, at, next, 0, 0);
        numbers[2 * count] = -1;
        numbers[2 * count + 1] = -1;
        count++;
      }
    }
    at = next + 1;
  }
  flush();
  return new SideBySide(diff, count, kinds, places, numbers, widest);
}

export function sideBySideRows(diff: string): SideRow[] {
  const rows = sideBySide(diff);
  return rowsBetween(rows, 0, rows.length);
}

export function changeBlocks(rows: readonly SideRow[]): ChangeBlock[] {
  const code = (kind: string) =>
    kind === 'context' ? CONTEXT : kind === 'empty' ? EMPTY : CHANGED;
  return blocksOf(rows.length, (index) => {
    const row = rows[index];
    return row.kind === 'meta' ? null : blockKind(code(row.leftKind), code(row.rightKind));
  });
}

// Where a block's marker sits on the overview strip, in percent.
export function markerPosition(block: ChangeBlock, rowCount: number): number {
  return (block.start / Math.max(rowCount - 1, 1)) * 100;
}

// The search text a cell is matched against: the query's first non-empty
// line, trimmed and lower-cased; empty matches nothing.
export function highlightNeedle(query: string): string {
  for (const line of query.split('\n')) {
    const trimmed = line.trim();
    if (trimmed !== '') return trimmed.toLowerCase();
  }
  return '';
}

export function cellMatches(text: string, needle: string): boolean {
  return needle !== '' && text.toLowerCase().includes(needle);
}

// Where a file's comparison opens: a few lines above its first change, so
// that a change far down a long file is on screen at once.
export const OPENING_CONTEXT = 3;
export function openingTop(blocks: readonly ChangeBlock[], rowHeight: number): number {
  const first = blocks[0];
  return first ? Math.max(0, first.start - OPENING_CONTEXT) * rowHeight : 0;
}
