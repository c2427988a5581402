/// <reference types="node" />
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import {
  assemble,
  type Choice,
  conflictScrollTop,
  conflictStep,
  formatSize,
  hasMarkers,
  nextUnprepared,
  openCount,
  parseConflicts,
  prepareResolution,
  previewLineOf,
  previewLines,
  resolverRows,
} from './conflicts';

const DIFF3 = [
  'top',
  '<<<<<<< HEAD',
  'ours 1',
  'Title',
  '=======',
  '||||||| base',
  'base line',
  '=======',
  'theirs 1',
  '>>>>>>> feature',
  'bottom',
  '',
].join('\n');

describe('parsing markers', () => {
  it.each<[string, string, Choice[], string]>([
    [
      'diff3: the base never reaches the result, a "=======" in the current side stays content',
      DIFF3,
      ['both-ot'],
      'top\nours 1\nTitle\n=======\ntheirs 1\nbottom\n',
    ],
    [
      'incoming, then current',
      'a\n<<<<<<< HEAD\no\n=======\nt\n>>>>>>> x\nb\n',
      ['both-to'],
      'a\nt\no\nb\n',
    ],
    [
      'an underline longer than seven "=" is content',
      '<<<<<<< HEAD\nHeading\n==========\n=======\nOther\n>>>>>>> x\n',
      ['ours'],
      'Heading\n==========\n',
    ],
    [
      'marker-like lines without a blank after the mark are content',
      '<<<<<<<< not\n<<<<<<< HEAD\no\n=======\n>>>>>>>> still theirs\nt\n>>>>>>> x',
      ['theirs'],
      '<<<<<<<< not\n>>>>>>>> still theirs\nt',
    ],
    [
      'an unterminated block takes the remaining lines',
      'a\n<<<<<<< HEAD\no\n=======\nt1\nt2',
      ['theirs'],
      'a\nt1\nt2',
    ],
    [
      'CRLF lines keep their CR, markers with CR are found',
      'a\r\n<<<<<<< HEAD\r\no\r\n=======\r\nt\r\n>>>>>>> x\r\nb\r\n',
      ['both-ot'],
      'a\r\no\r\nt\r\nb\r\n',
    ],
    [
      'an open block is written with plain markers',
      '<<<<<<< HEAD\no\n=======\nt\n>>>>>>> x\n',
      [null],
      '<<<<<<< current\no\n=======\nt\n>>>>>>> incoming\n',
    ],
    ['no trailing newline stays without one', 'a\nb', [], 'a\nb'],
  ])('%s', (_name, content, choices, expected) => {
    expect(assemble(parseConflicts(content), choices)).toBe(expected);
  });

  it('numbers blocks and counts open ones', () => {
    const blocks = parseConflicts(
      '<<<<<<< a\n1\n=======\n2\n>>>>>>> b\nx\n<<<<<<< a\n3\n=======\n4\n>>>>>>> b',
    );
    expect(blocks.map((block) => block.kind)).toEqual(['conflict', 'text', 'conflict']);
    expect(openCount(blocks, [null, 'ours'])).toBe(1);
    expect(hasMarkers(assemble(blocks, [null, 'ours']))).toBe(true);
    expect(hasMarkers(assemble(blocks, ['theirs', 'ours']))).toBe(false);
  });

  it.each([
    ['<<<<<<< x\n', true],
    ['>>>>>>>\n', true],
    ['=======\n', false],
    ['<<<<<<<<<<\n', false],
  ])('markers in %j: %s', (text, expected) => {
    expect(hasMarkers(text)).toBe(expected);
  });
});

describe('views', () => {
  const blocks = parseConflicts('a\n<<<<<<< HEAD\no1\no2\n=======\nt\n>>>>>>> x\nb');

  it('pairs ours and theirs lines and numbers each side on its own', () => {
    const rows = resolverRows(blocks);
    expect(
      rows.map((row) =>
        row.kind === 'decision'
          ? 'decide'
          : `${row.oursNumber}:${row.ours}|${row.theirsNumber}:${row.theirs}`,
      ),
    ).toEqual(['1:a|1:a', '2:o1|2:t', '3:o2|null:null', 'decide', '4:b|3:b']);
  });

  it('previews an undecided block as one pending line', () => {
    expect(previewLines(blocks, [null]).map((line) => line.pending ?? line.text)).toEqual([
      'a',
      0,
      'b',
    ]);
    expect(previewLines(blocks, ['theirs']).map((line) => line.text)).toEqual(['a', 't', 'b']);
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [3 * 1024 * 1024, '3.0 MB'],
  ])('size %i is %s', (size, text) => {
    expect(formatSize(size)).toBe(text);
  });
});

describe('prepared resolutions', () => {
  it('keeps the order of first preparation and finds the next open file', () => {
    let prepared = prepareResolution(new Map(), 'b', { kind: 'side', side: 'ours' });
    prepared = prepareResolution(prepared, 'a', { kind: 'content', content: 'x' });
    prepared = prepareResolution(prepared, 'b', { kind: 'side', side: 'theirs' });
    expect([...prepared.keys()]).toEqual(['b', 'a']);
    expect(prepared.get('b')).toEqual({ kind: 'side', side: 'theirs' });
    expect(nextUnprepared(['a', 'b', 'c'], prepared, 'a')).toBe('c');
    expect(nextUnprepared(['a', 'b'], prepared, 'a')).toBeNull();
  });
});

describe('a real diff3 merge', () => {
  it('resolves to both sides without markers or base', { timeout: 60_000 }, () => {
    const root = mkdtempSync(join(tmpdir(), 'quarn-conflict-'));
    try {
      const git = (...args: string[]) =>
        execFileSync('git', args, { cwd: root, encoding: 'utf8', stdio: 'pipe' });
      git('init', '-q', '-b', 'main');
      git('config', 'user.email', 'dev@example.test');
      git('config', 'user.name', 'Dev');
      git('config', 'merge.conflictStyle', 'diff3');
      writeFileSync(join(root, 'f.md'), 'Title\n=====\nline\n');
      git('add', '.');
      git('commit', '-q', '-m', 'base');
      git('checkout', '-q', '-b', 'other');
      writeFileSync(join(root, 'f.md'), 'Title\n=====\ntheirs\n');
      git('commit', '-q', '-am', 'theirs');
      git('checkout', '-q', 'main');
      writeFileSync(join(root, 'f.md'), 'Title\n=====\nours\n=======\n');
      git('commit', '-q', '-am', 'ours');
      expect(() => git('merge', 'other')).toThrow();
      const content = readFileSync(join(root, 'f.md'), 'utf8');
      expect(content).toContain('|||||||');
      const result = assemble(parseConflicts(content), ['both-ot']);
      expect(result).toBe('Title\n=====\nours\n=======\ntheirs\n');
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});

// A long file whose one conflict sits near its end.
function longFile(lines: number, at: number): string {
  const out: string[] = [];
  for (let n = 1; n <= lines; n++) {
    if (n === at) out.push('<<<<<<< HEAD', 'ours', '=======', 'theirs', '>>>>>>> feature');
    else out.push(`line ${n}`);
  }
  return out.join('\n');
}

describe("where the resolver's arrows lead and what they show", () => {
  it.each([
    ['no conflicts', 0, 0, 1, null],
    ['one conflict, next', 0, 1, 1, 0],
    ['one conflict, previous', 0, 1, -1, 0],
    ['first of three, previous', 0, 3, -1, null],
    ['first of three, next', 0, 3, 1, 1],
    ['last of three, next', 2, 3, 1, null],
    ['last of three, previous', 2, 3, -1, 1],
  ] as const)('%s', (_, current, total, step, expected) => {
    expect(conflictStep(current, total, step)).toBe(expected);
  });

  it('scrolls a conflict at line 2,900 of 3,000 into the middle of the view', () => {
    const rows = resolverRows(parseConflicts(longFile(3000, 2900)));
    // Rows 2899 (the paired lines) and 2900 (the decision) of 26 px.
    expect(conflictScrollTop(rows, 0, 26, 520)).toBe(Math.round((2899 * 26 + 2901 * 26 - 520) / 2));
    expect(conflictScrollTop(rows, 1, 26, 520)).toBeNull();
  });

  it('keeps the decision row in view when the block is taller than the view', () => {
    const tall = Array.from({ length: 50 }, (_, n) => `o${n}`);
    const rows = resolverRows(
      parseConflicts(['top', '<<<<<<< a', ...tall, '=======', 'x', '>>>>>>> b'].join('\n')),
    );
    // 1 text row, 50 paired rows, the decision row at index 51.
    expect(conflictScrollTop(rows, 0, 20, 200)).toBe(52 * 20 - 200);
  });

  it('finds a conflict in the result preview whether it is open or decided', () => {
    const blocks = parseConflicts(['a', ...DIFF3.split('\n'), 'b'].join('\n') + '\n' + DIFF3);
    expect(previewLineOf(blocks, [], 1)).toBe(
      previewLines(blocks, []).findIndex((l) => l.pending === 1),
    );
    const decided: Choice[] = ['both-ot'];
    const lines = previewLines(blocks, decided);
    expect(previewLineOf(blocks, decided, 1)).toBe(lines.findIndex((l) => l.pending === 1));
  });
});
