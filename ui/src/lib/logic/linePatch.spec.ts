/// <reference types="node" />
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import {
  directionOf,
  emptyLineSelection,
  hunkAtRow,
  hunkMarkers,
  hunkPatch,
  hunkState,
  isLineSelected,
  type LineSelection,
  linesPatch,
  isHunk,
  parsePatch,
  type PatchActionName,
  patchRows,
  selectedIds,
  toggleHunk,
  toggleLine,
} from './linePatch';

const roots: string[] = [];
afterAll(() => roots.forEach((root) => rmSync(root, { recursive: true, force: true })));

function git(root: string, args: string[], input?: string): string {
  return execFileSync('git', args, { cwd: root, input, encoding: 'latin1' });
}

// A repository whose file "f" holds `before` in HEAD and `after` in the
// working tree (and in the index for the staged actions).
function repository(before: string, after: string, staged: boolean): string {
  const root = mkdtempSync(join(tmpdir(), 'quarn-patch-'));
  roots.push(root);
  git(root, ['init', '-q']);
  git(root, ['config', 'user.email', 'dev@example.test']);
  git(root, ['config', 'user.name', 'Dev']);
  git(root, ['config', 'core.autocrlf', 'false']);
  writeFileSync(join(root, 'f'), before, 'latin1');
  git(root, ['add', 'f']);
  git(root, ['commit', '-q', '-m', 'base']);
  writeFileSync(join(root, 'f'), after, 'latin1');
  if (staged) git(root, ['add', 'f']);
  return root;
}

const STAGED_SIDE: Record<PatchActionName, boolean> = {
  stage: false,
  unstage: true,
  'discard-staged': true,
  'discard-unstaged': false,
  'restore-lines': false,
};

// Applies a patch as the backend does for the action and returns the file
// afterwards in the place the action changes (index or working tree).
function applyAs(root: string, action: PatchActionName, patch: string): string {
  git(root, ['apply', '--check', ...flags(action), '-'], patch);
  git(root, ['apply', ...flags(action), '-'], patch);
  return action === 'stage' || action === 'unstage' || action === 'discard-staged'
    ? git(root, ['show', ':f'])
    : readFileSync(join(root, 'f'), 'latin1');
}

function flags(action: PatchActionName): string[] {
  if (action === 'stage') return ['--cached'];
  if (action === 'unstage' || action === 'discard-staged') return ['--cached', '--reverse'];
  if (action === 'discard-unstaged') return ['--reverse'];
  return [];
}

function diffFor(root: string, action: PatchActionName): string {
  if (action === 'restore-lines') return git(root, ['diff', '-R', 'HEAD', '--', 'f']);
  return git(root, STAGED_SIDE[action] ? ['diff', '--cached', '--', 'f'] : ['diff', '--', 'f']);
}

interface Case {
  name: string;
  action: PatchActionName;
  before: string;
  after: string;
  // Lines whose text (without the first character) is listed are selected.
  select: string[];
  expected: string;
}

const lines = (...items: string[]) => items.map((item) => item + '\n').join('');

const CASES: Case[] = [
  {
    name: 'stage one addition of two deletions and two additions',
    action: 'stage',
    before: lines('a', 'x1', 'x2', 'z'),
    after: lines('a', 'y1', 'y2', 'z'),
    select: ['y1'],
    expected: lines('a', 'x1', 'x2', 'y1', 'z'),
  },
  {
    name: 'stage one deletion',
    action: 'stage',
    before: lines('a', 'b', 'c'),
    after: lines('a', 'c', 'd'),
    select: ['b'],
    expected: lines('a', 'c'),
  },
  {
    name: 'unstage one addition of a hunk with other changes',
    action: 'unstage',
    before: lines('a', 'b', 'c'),
    after: lines('a', 'n1', 'b', 'n2', 'c'),
    select: ['n2'],
    expected: lines('a', 'n1', 'b', 'c'),
  },
  {
    name: 'unstage one deletion while another stays',
    action: 'unstage',
    before: lines('a', 'b', 'c', 'd'),
    after: lines('a', 'd'),
    select: ['c'],
    expected: lines('a', 'c', 'd'),
  },
  {
    name: 'discard one unstaged addition next to a replaced line',
    action: 'discard-unstaged',
    before: lines('a', 'b', 'c'),
    after: lines('a', 'B', 'c', 'new'),
    select: ['new'],
    expected: lines('a', 'B', 'c'),
  },
  {
    name: 'discard one staged deletion',
    action: 'discard-staged',
    before: lines('a', 'b', 'c', 'd'),
    after: lines('a', 'x', 'd'),
    select: ['b'],
    expected: lines('a', 'b', 'x', 'd'),
  },
  {
    name: 'a deleted "-- note" and an added "++i" are changed lines',
    action: 'stage',
    before: lines('a', '-- note', 'b'),
    after: lines('a', 'b', '++i', '+++ x'),
    select: ['-- note', '++i', '+++ x'],
    expected: lines('a', 'b', '++i', '+++ x'),
  },
  {
    name: 'a selected deletion keeps the missing-newline marker',
    action: 'stage',
    before: 'a\nlast',
    after: 'a\n',
    select: ['last'],
    expected: 'a\n',
  },
  {
    name: 'the marker after an unselected addition is dropped',
    action: 'stage',
    before: 'a\nb\n',
    after: 'a\nb\nc',
    select: [],
    expected: 'a\nb\n',
  },
  {
    name: 'unstage the newline-less addition',
    action: 'unstage',
    before: 'a\nb',
    after: 'a\nb\nc',
    select: ['c'],
    expected: 'a\nb\n',
  },
  {
    name: 'CRLF lines stay CRLF',
    action: 'stage',
    before: 'a\r\nb\r\nc\r\n',
    after: 'a\r\nB\r\nc\r\nd\r\n',
    select: ['B\r', 'b\r'],
    expected: 'a\r\nB\r\nc\r\n',
  },
  {
    name: 'discard one CRLF line',
    action: 'discard-unstaged',
    before: 'a\r\nb\r\n',
    after: 'a\r\nx\r\nb\r\ny\r\n',
    select: ['y\r'],
    expected: 'a\r\nx\r\nb\r\n',
  },
  {
    name: 'restore: a selected green line alone is inserted',
    action: 'restore-lines',
    before: lines('a', 'old', 'c'),
    after: lines('a', 'new', 'c'),
    select: ['old'],
    expected: lines('a', 'new', 'old', 'c'),
  },
  {
    name: 'restore: a selected red line alone is removed',
    action: 'restore-lines',
    before: lines('a', 'old', 'c'),
    after: lines('a', 'new', 'c'),
    select: ['new'],
    expected: lines('a', 'c'),
  },
  {
    name: 'restore: both replace',
    action: 'restore-lines',
    before: lines('a', 'o1', 'o2', 'c'),
    after: lines('a', 'n1', 'n2', 'c'),
    select: ['n2', 'o2'],
    expected: lines('a', 'n1', 'o2', 'c'),
  },
  {
    name: 'restore: the newline marker travels with its line',
    action: 'restore-lines',
    before: 'a\nold',
    after: 'a\nnew\n',
    select: ['old', 'new'],
    expected: 'a\nold',
  },
];

describe('lines patch on a real repository', { timeout: 60_000 }, () => {
  it.each(CASES)('$name', ({ action, before, after, select, expected }) => {
    const root = repository(before, after, STAGED_SIDE[action]);
    const parsed = parsePatch(diffFor(root, action));
    const chosen = new Set<string>();
    for (const hunk of parsed.hunks)
      for (const line of hunk.lines)
        if (line.kind !== 'context' && select.includes(line.text.slice(1))) chosen.add(line.id);
    const patch = linesPatch(parsed, chosen, directionOf(action));
    if (select.length === 0) {
      // Nothing selected: no hunk at all, the index stays as it was.
      expect(patch).not.toContain('@@');
      return;
    }
    expect(applyAs(root, action, patch)).toBe(expected);
  });

  it.each<PatchActionName>(['stage', 'unstage', 'discard-unstaged', 'discard-staged'])(
    'a whole hunk applies with %s',
    (action) => {
      const root = repository(lines('a', 'b', 'c'), lines('a', 'B', 'c', 'd'), STAGED_SIDE[action]);
      const parsed = parsePatch(diffFor(root, action));
      const result = applyAs(root, action, hunkPatch(parsed, parsed.hunks[0]));
      const changedSide = action === 'stage' ? lines('a', 'B', 'c', 'd') : lines('a', 'b', 'c');
      expect(result).toBe(changedSide);
    },
  );
});

const SAMPLE = [
  'diff --git a/f b/f',
  '--- a/f',
  '+++ b/f',
  '@@ -1,4 +1,4 @@ fn main()',
  ' a',
  '-x1',
  '-x2',
  '+y1',
  '+y2',
  ' z',
  '@@ -10 +10,0 @@',
  '-gone',
  '\\ No newline at end of file',
  '',
].join('\n');

describe('parsing and headers', () => {
  const parsed = parsePatch(SAMPLE);

  it('reads headers, hunks, numbers and counts', () => {
    expect(parsed.headers).toEqual(['diff --git a/f b/f', '--- a/f', '+++ b/f']);
    expect(parsed.hunks.map((hunk) => [hunk.oldStart, hunk.newStart, hunk.suffix])).toEqual([
      [1, 1, ' fn main()'],
      [10, 10, ''],
    ]);
    const first = parsed.hunks[0].lines;
    expect(first.map((line) => [line.kind, line.oldNumber, line.newNumber])).toEqual([
      ['context', 1, 1],
      ['delete', 2, null],
      ['delete', 3, null],
      ['add', null, 2],
      ['add', null, 3],
      ['context', 4, 4],
    ]);
    expect(parsed.hunks[1].lines[1].kind).toBe('meta');
    expect([parsed.added, parsed.deleted, parsed.binary]).toEqual([2, 3, false]);
  });

  it.each([
    ['y1', '@@ -1,4 +1,5 @@ fn main()'],
    ['x1', '@@ -1,4 +1,3 @@ fn main()'],
  ])('selecting %s writes the header %s', (text, header) => {
    const chosen = new Set(
      parsed.hunks[0].lines.filter((line) => line.text === '-' + text || line.text === '+' + text),
    );
    const patch = linesPatch(parsed, new Set([...chosen].map((line) => line.id)), 'forward');
    expect(patch.split('\n')[3]).toBe(header);
  });

  it('writes a one-line side as its start alone and an empty side with ",0"', () => {
    const id = parsed.hunks[1].lines[0].id;
    const patch = linesPatch(parsed, new Set([id]), 'forward');
    expect(patch.split('\n').slice(3)).toEqual([
      '@@ -10 +10,0 @@',
      '-gone',
      '\\ No newline at end of file',
      '',
    ]);
  });

  it('a header-like line with an unknown form gives starts of 0', () => {
    const odd = parsePatch('@@ weird\n+a\n');
    expect([odd.hunks[0].oldStart, odd.hunks[0].newStart, odd.hunks[0].suffix]).toEqual([0, 0, '']);
  });

  it.each([
    ['Binary files a/x and b/x differ\n', true],
    ['GIT binary patch\nliteral 12\n', true],
    ['--- a/f\n+++ b/f\n@@ -1 +1 @@\n-Binary files\n+b\n', false],
  ])('binary detection of %j', (text, binary) => {
    expect(parsePatch(text).binary).toBe(binary);
  });
});

describe('selection', () => {
  const parsed = parsePatch(SAMPLE);
  const lines = parsed.changeable;
  const ids = (state: LineSelection) => [...selectedIds(parsed, state)];

  it('shift-click spreads the clicked state over all hunks from the anchor', () => {
    let state = toggleLine(parsed, emptyLineSelection(parsed), lines[0], false);
    state = toggleLine(parsed, state, lines[4], true);
    expect(ids(state)).toEqual(lines.slice(0, 5).map((line) => line.id));
    expect([...state.hunkCounts]).toEqual([4, 1]);
    state = toggleLine(parsed, state, lines[2], true);
    expect(isLineSelected(state, lines[2])).toBe(false);
    expect(isLineSelected(state, lines[3])).toBe(false);
    expect(state.anchor).toBe(2);
    expect(state.count).toBe(2);
    // A context line has no box.
    const context = parsed.hunks[0].lines.find((line) => line.kind === 'context')!;
    expect(toggleLine(parsed, state, context, false)).toBe(state);
  });

  it('the hunk checkbox selects all, then none, and reports its state', () => {
    const hunk = parsed.hunks[0];
    let state = toggleLine(parsed, emptyLineSelection(parsed), lines[1], false);
    expect(hunkState(hunk, state)).toBe('some');
    state = toggleHunk(parsed, hunk, state);
    expect(hunkState(hunk, state)).toBe('all');
    expect(hunkState(parsed.hunks[1], state)).toBe('none');
    expect(state.anchor).toBe(3);
    state = toggleHunk(parsed, hunk, state);
    expect(hunkState(hunk, state)).toBe('none');
    expect(state.count).toBe(0);
  });

  it('places overview markers by the lines before each hunk', () => {
    expect(hunkMarkers(parsed)).toEqual([
      { hunkId: 'hunk-0', percent: 0, kind: 'mixed' },
      { hunkId: 'hunk-1', percent: 600 / 7, kind: 'delete' },
    ]);
  });

  it.each([
    { row: 0, heads: [0, 5, 9], hunk: 0 },
    { row: 4, heads: [0, 5, 9], hunk: 0 },
    { row: 5, heads: [0, 5, 9], hunk: 1 },
    { row: 8, heads: [0, 5, 9], hunk: 1 },
    { row: 9, heads: [0, 5, 9], hunk: 2 },
    { row: 5000, heads: [0, 5, 9], hunk: 2 },
    { row: 3, heads: [], hunk: 0 },
  ])('finds hunk $hunk at the top when row $row is', ({ row, heads, hunk }) => {
    expect(hunkAtRow(heads, row)).toBe(hunk);
  });

  it('reads lines in place as a split at LF would, one object per line', () => {
    const text = '--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\r\n\n+b';
    const read = parsePatch(text);
    const hunk = read.hunks[0];
    expect(read.headers).toEqual(['--- a/f', '+++ b/f']);
    expect(hunk.lines.map((line) => [line.text, line.kind, line.order])).toEqual([
      ['-a\r', 'delete', 0],
      ['', 'meta', -1],
      ['+b', 'add', 1],
    ]);
    expect([hunk.lineCount, read.changes, read.changeable.length]).toEqual([3, 2, 2]);
    expect(hunk.lineAt(2)).toBe(hunk.lines[2]);
    expect(read.changeable[1]).toBe(hunk.lines[2]);
    expect(hunk.lines.map((line) => line.id)).toEqual([
      'hunk-0-line-0',
      'hunk-0-line-1',
      'hunk-0-line-2',
    ]);
    expect(parsePatch('').hunks).toEqual([]);
  });

  it('lists each hunk head before its lines, by index, and nothing outside', () => {
    const { rows, heads } = patchRows(parsed);
    expect([rows.length, heads]).toEqual([10, [0, 7]]);
    const shown = Array.from({ length: rows.length }, (_, index) => {
      const row = rows.at(index)!;
      return isHunk(row) ? row.header : row.text;
    });
    expect(shown).toEqual(SAMPLE.split('\n').slice(3, -1));
    expect(rows.at(7)).toBe(parsed.hunks[1]);
    expect(rows.at(8)).toBe(parsed.hunks[1].lines[0]);
    expect([rows.at(-1), rows.at(10), rows.at(1.5)]).toEqual([undefined, undefined, undefined]);
    expect(patchRows(parsePatch('')).rows.at(0)).toBeUndefined();
  });
});
