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

export function sideBySideRows(diff: string): SideRow[] {
  const text = diff.endsWith('\n') ? diff.slice(0, -1) : diff;
  if (text === '') return [];
  const rows: SideRow[] = [];
  let left = 0;
  let right = 0;
  let deletes: string[] = [];
  let adds: string[] = [];
  // Inside a hunk a line is read by its first character alone: "--- x"
  // there is a deleted line, not a file header.
  let inHunk = false;

  const flush = () => {
    const count = Math.max(deletes.length, adds.length);
    for (let i = 0; i < count; i++) {
      const hasLeft = i < deletes.length;
      const hasRight = i < adds.length;
      rows.push({
        kind: 'pair',
        leftNumber: hasLeft ? ++left : null,
        leftText: hasLeft ? deletes[i].slice(1) : '',
        leftKind: hasLeft ? 'del' : 'empty',
        rightNumber: hasRight ? ++right : null,
        rightText: hasRight ? adds[i].slice(1) : '',
        rightKind: hasRight ? 'add' : 'empty',
      });
    }
    if (count > 0) {
      deletes = [];
      adds = [];
    }
  };

  for (const line of text.split('\n')) {
    const first = line[0];
    if (inHunk && first === '-') {
      deletes.push(line);
      continue;
    }
    if (inHunk && first === '+') {
      adds.push(line);
      continue;
    }
    if (line.startsWith('@@')) {
      flush();
      const match = HUNK.exec(line);
      if (match) {
        left = Number(match[1]) - 1;
        right = Number(match[2]) - 1;
      }
      inHunk = true;
      continue;
    }
    if (inHunk && first === ' ') {
      flush();
      left++;
      right++;
      const content = line.slice(1);
      rows.push({
        kind: 'pair',
        leftNumber: left,
        leftText: content,
        leftKind: 'context',
        rightNumber: right,
        rightText: content,
        rightKind: 'context',
      });
      continue;
    }
    // The missing-newline marker is dropped without closing the run, so a
    // changed last line still pairs its old and new text.
    if (line.startsWith('\\ ')) continue;
    flush();
    inHunk = false;
    if (HEADER_PREFIXES.some((prefix) => line.startsWith(prefix))) continue;
    rows.push({ kind: 'meta', text: line });
  }
  flush();
  return rows;
}

export function changeBlocks(rows: readonly SideRow[]): ChangeBlock[] {
  const blocks: ChangeBlock[] = [];
  let current: ChangeBlock | null = null;
  rows.forEach((row, index) => {
    if (row.kind === 'meta' || (row.leftKind === 'context' && row.rightKind === 'context')) {
      current = null;
      return;
    }
    const kind: BlockKind =
      row.leftKind === 'del' && row.rightKind === 'add'
        ? 'mixed'
        : row.rightKind === 'add'
          ? 'add'
          : 'delete';
    if (current && current.kind === kind && current.end === index - 1) {
      current.end = index;
    } else {
      current = { start: index, end: index, kind };
      blocks.push(current);
    }
  });
  return blocks;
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
