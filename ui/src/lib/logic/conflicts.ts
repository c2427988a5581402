// Reading a conflicted text file's markers into blocks, assembling the
// result from the choices made, and the readiness rules of the resolver.
//
// Markers are matched exactly: "<<<<<<<", "|||||||" and ">>>>>>>" followed by
// a blank or the line end, "=======" alone on its line. A CR before the LF
// belongs to the line, so CRLF files keep their line ends.

export type Choice = 'ours' | 'theirs' | 'both-ot' | 'both-to' | null;

export interface TextBlock {
  kind: 'text';
  lines: string[];
}

export interface ConflictBlock {
  kind: 'conflict';
  index: number;
  ours: string[];
  theirs: string[];
}

export type Block = TextBlock | ConflictBlock;

export type Resolution =
  { kind: 'content'; content: string } | { kind: 'side'; side: 'ours' | 'theirs' };

function isMarker(line: string, mark: string): boolean {
  if (!line.startsWith(mark)) return false;
  const rest = line.slice(mark.length);
  return rest === '' || rest === '\r' || rest[0] === ' ' || rest[0] === '\t';
}

export const isStartMarker = (line: string) => isMarker(line, '<<<<<<<');
export const isBaseMarker = (line: string) => isMarker(line, '|||||||');
export const isEndMarker = (line: string) => isMarker(line, '>>>>>>>');
export const isSeparator = (line: string) => line === '=======' || line === '=======\r';

export function parseConflicts(content: string): Block[] {
  const lines = content.split('\n');
  const blocks: Block[] = [];
  let text: string[] = [];
  let index = 0;
  let at = 0;
  while (at < lines.length) {
    if (!isStartMarker(lines[at])) {
      text.push(lines[at++]);
      continue;
    }
    if (text.length > 0) blocks.push({ kind: 'text', lines: text });
    text = [];
    // The block reaches its closing marker, or the end of an unterminated file.
    let close = at + 1;
    while (close < lines.length && !isEndMarker(lines[close])) close++;
    const body = lines.slice(at + 1, close);
    const base = body.findIndex(isBaseMarker);
    const separator =
      base >= 0
        ? body.findIndex((line, i) => i > base && isSeparator(line))
        : body.findIndex(isSeparator);
    const oursEnd = base >= 0 ? base : separator >= 0 ? separator : body.length;
    blocks.push({
      kind: 'conflict',
      index: index++,
      ours: body.slice(0, oursEnd),
      theirs: separator >= 0 ? body.slice(separator + 1) : [],
    });
    at = close + 1;
  }
  if (text.length > 0) blocks.push({ kind: 'text', lines: text });
  return blocks;
}

export function chosenLines(block: ConflictBlock, choice: Choice): string[] {
  switch (choice) {
    case 'ours':
      return block.ours;
    case 'theirs':
      return block.theirs;
    case 'both-ot':
      return [...block.ours, ...block.theirs];
    case 'both-to':
      return [...block.theirs, ...block.ours];
    default:
      return ['<<<<<<< current', ...block.ours, '=======', ...block.theirs, '>>>>>>> incoming'];
  }
}

export function assemble(blocks: readonly Block[], choices: readonly Choice[]): string {
  const out: string[] = [];
  for (const block of blocks) {
    if (block.kind === 'text') out.push(...block.lines);
    else out.push(...chosenLines(block, choices[block.index] ?? null));
  }
  return out.join('\n');
}

export function hasMarkers(result: string): boolean {
  return result.split('\n').some((line) => isStartMarker(line) || isEndMarker(line));
}

export function conflictCount(blocks: readonly Block[]): number {
  return blocks.filter((block) => block.kind === 'conflict').length;
}

export function openCount(blocks: readonly Block[], choices: readonly Choice[]): number {
  return blocks.filter((block) => block.kind === 'conflict' && !choices[block.index]).length;
}

export function formatSize(size: number): string {
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

// One row of the side-by-side view.
export type ResolverRow =
  | {
      kind: 'line';
      block: number;
      conflict: number | null;
      ours: string | null;
      theirs: string | null;
      oursNumber: number | null;
      theirsNumber: number | null;
    }
  | { kind: 'decision'; block: number; conflict: number };

export function resolverRows(blocks: readonly Block[]): ResolverRow[] {
  const rows: ResolverRow[] = [];
  let oursNumber = 1;
  let theirsNumber = 1;
  blocks.forEach((block, position) => {
    if (block.kind === 'text') {
      for (const line of block.lines)
        rows.push({
          kind: 'line',
          block: position,
          conflict: null,
          ours: line,
          theirs: line,
          oursNumber: oursNumber++,
          theirsNumber: theirsNumber++,
        });
      return;
    }
    for (let i = 0; i < Math.max(block.ours.length, block.theirs.length); i++) {
      const ours = i < block.ours.length ? block.ours[i] : null;
      const theirs = i < block.theirs.length ? block.theirs[i] : null;
      rows.push({
        kind: 'line',
        block: position,
        conflict: block.index,
        ours,
        theirs,
        oursNumber: ours === null ? null : oursNumber++,
        theirsNumber: theirs === null ? null : theirsNumber++,
      });
    }
    rows.push({ kind: 'decision', block: position, conflict: block.index });
  });
  return rows;
}

// One line of the result preview: an undecided block shows as one pending line.
export interface PreviewLine {
  text: string;
  pending: number | null;
}

export function previewLines(blocks: readonly Block[], choices: readonly Choice[]): PreviewLine[] {
  const out: PreviewLine[] = [];
  for (const block of blocks) {
    if (block.kind === 'text') {
      for (const line of block.lines) out.push({ text: line, pending: null });
    } else if (!choices[block.index]) {
      out.push({ text: '', pending: block.index });
    } else {
      for (const line of chosenLines(block, choices[block.index]))
        out.push({ text: line, pending: null });
    }
  }
  return out;
}

export function noResolutions(): Map<string, Resolution> {
  return new Map();
}

// The shell's prepared resolutions, in the order they were first prepared.
export function prepareResolution(
  prepared: ReadonlyMap<string, Resolution>,
  path: string,
  resolution: Resolution,
): Map<string, Resolution> {
  const next = new Map(prepared);
  next.set(path, resolution);
  return next;
}

export function nextUnprepared(
  conflicted: readonly string[],
  prepared: ReadonlyMap<string, Resolution>,
  current: string,
): string | null {
  return conflicted.find((path) => path !== current && !prepared.has(path)) ?? null;
}

// Where the previous and next arrows lead, or null while one has nowhere to
// go. A single conflict is both arrows' target: after scrolling away, they
// bring it back.
export function conflictStep(current: number, total: number, step: -1 | 1): number | null {
  if (total <= 0) return null;
  if (total === 1) return 0;
  const next = current + step;
  return next < 0 || next >= total ? null : next;
}

// The scroll offset that shows a conflict in the side-by-side rows: the
// whole block centred when it fits, else its decision row at the bottom,
// so the buttons stay in view with as much of the block as there is room.
export function conflictScrollTop(
  rows: readonly ResolverRow[],
  conflict: number,
  rowHeight: number,
  viewport: number,
): number | null {
  const decision = rows.findIndex((row) => row.kind === 'decision' && row.conflict === conflict);
  if (decision < 0) return null;
  let first = decision;
  while (first > 0 && rows[first - 1].kind === 'line' && rows[first - 1].conflict === conflict)
    first--;
  const top = first * rowHeight;
  const bottom = (decision + 1) * rowHeight;
  if (bottom - top <= viewport) return Math.max(0, Math.round((top + bottom - viewport) / 2));
  return Math.max(0, bottom - viewport);
}

// The result preview's line where a conflict's outcome (or its pending
// line) begins.
export function previewLineOf(
  blocks: readonly Block[],
  choices: readonly Choice[],
  conflict: number,
): number {
  let line = 0;
  for (const block of blocks) {
    if (block.kind === 'conflict' && block.index === conflict) return line;
    if (block.kind === 'text') line += block.lines.length;
    else line += choices[block.index] ? chosenLines(block, choices[block.index]).length : 1;
  }
  return -1;
}
