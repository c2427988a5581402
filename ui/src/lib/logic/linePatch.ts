// Reading a one-file unified diff into hunks and lines, and building the
// partial patch of a hunk or of selected lines for `apply_file_patch`.
//
// Lines are split at LF only: a CR before it belongs to the file's line, and
// dropping it would make every patch of a CRLF file miss its target.

export type LineKind = 'add' | 'delete' | 'context' | 'meta';

export interface PatchLine {
  id: string;
  text: string;
  kind: LineKind;
  oldNumber: number | null;
  newNumber: number | null;
}

export interface Hunk {
  id: string;
  index: number;
  header: string;
  oldStart: number;
  newStart: number;
  suffix: string;
  lines: PatchLine[];
}

export interface ParsedPatch {
  headers: string[];
  hunks: Hunk[];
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

export function parsePatch(text: string): ParsedPatch {
  const headers: string[] = [];
  const hunks: Hunk[] = [];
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
    current.lines.push({
      id: `${current.id}-line-${current.lines.length}`,
      text: line,
      kind,
      oldNumber,
      newNumber,
    });
  }
  return { headers, hunks, binary: BINARY.test(text), added, deleted };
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

// The ids of every changeable line, over all hunks, in order.
export function changeableIds(parsed: ParsedPatch): string[] {
  const ids: string[] = [];
  for (const hunk of parsed.hunks)
    for (const line of hunk.lines) if (isChangeable(line)) ids.push(line.id);
  return ids;
}

export interface LineSelection {
  selected: Set<string>;
  anchor: string;
}

// A checkbox click: the clicked line's new state, spread over the range from
// the anchor when Shift is held.
export function toggleLine(
  order: readonly string[],
  state: LineSelection,
  id: string,
  shift: boolean,
): LineSelection {
  const selected = new Set(state.selected);
  const value = !selected.has(id);
  const from = shift && state.anchor !== '' ? order.indexOf(state.anchor) : -1;
  const to = order.indexOf(id);
  if (from >= 0 && to >= 0) {
    const [low, high] = from <= to ? [from, to] : [to, from];
    for (let i = low; i <= high; i++) {
      if (value) selected.add(order[i]);
      else selected.delete(order[i]);
    }
  } else if (value) selected.add(id);
  else selected.delete(id);
  return { selected, anchor: id };
}

export type HunkState = 'all' | 'some' | 'none';

export function hunkState(hunk: Hunk, selected: ReadonlySet<string>): HunkState {
  const ids = hunk.lines.filter(isChangeable).map((line) => line.id);
  const count = ids.filter((id) => selected.has(id)).length;
  if (count === 0) return 'none';
  return count === ids.length ? 'all' : 'some';
}

export function toggleHunk(hunk: Hunk, state: LineSelection): LineSelection {
  const ids = hunk.lines.filter(isChangeable).map((line) => line.id);
  const selected = new Set(state.selected);
  const all = ids.length > 0 && ids.every((id) => selected.has(id));
  for (const id of ids) {
    if (all) selected.delete(id);
    else selected.add(id);
  }
  return { selected, anchor: ids[ids.length - 1] ?? state.anchor };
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
