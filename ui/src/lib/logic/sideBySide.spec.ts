import { describe, expect, it } from 'vitest';
import {
  openingTop,
  cellMatches,
  changeBlocks,
  highlightNeedle,
  markerPosition,
  type SideRow,
  sideBySide,
  sideBySideRows,
  splitPatch,
  unquotePath,
} from './sideBySide';

const patch = [
  'diff --git a/new.txt b/new.txt',
  'new file mode 100644',
  'index 0000000..1111111',
  '--- /dev/null',
  '+++ b/new.txt',
  '@@ -0,0 +1 @@',
  '+hello',
  'diff --git a/old.txt b/old.txt',
  'deleted file mode 100644',
  'index 1111111..0000000',
  '--- a/old.txt',
  '+++ /dev/null',
  '@@ -1 +0,0 @@',
  '-bye',
  'diff --git a/a.txt b/b.txt',
  'similarity index 90%',
  'rename from a.txt',
  'rename to b.txt',
  '--- a/a.txt',
  '+++ b/b.txt',
  '@@ -1,2 +1,2 @@',
  ' same',
  '-x',
  '+y',
  'diff --git "a/\\303\\244 x.txt" "b/\\303\\244 x.txt"',
  'index 1111111..2222222 100644',
  '--- "a/\\303\\244 x.txt"',
  '+++ "b/\\303\\244 x.txt"',
  '@@ -1 +1 @@',
  '-alt',
  '+neu',
  'diff --git a/image.png b/image.png',
  'index 1111111..2222222 100644',
  'Binary files a/image.png and b/image.png differ',
  'diff --git a/run.sh b/run.sh',
  'old mode 100644',
  'new mode 100755',
  '',
].join('\n');

describe('splitting a patch into files', () => {
  const files = splitPatch(patch);

  it('keys new, deleted, renamed and quoted files; binary and mode-only changes have no key', () => {
    expect([...files.keys()]).toEqual(['new.txt', 'old.txt', 'b.txt', 'ä x.txt']);
  });

  it('a quoted non-ASCII path gives that file its own diff', () => {
    const rows = sideBySideRows(files.get('ä x.txt') ?? '');
    expect(rows).toEqual([
      {
        kind: 'pair',
        leftNumber: 1,
        leftText: 'alt',
        leftKind: 'del',
        rightNumber: 1,
        rightText: 'neu',
        rightKind: 'add',
      },
    ]);
  });

  it('an empty patch has no files', () => {
    expect(splitPatch('').size).toBe(0);
  });

  it.each([
    ['"b/\\303\\244.txt"', 'b/ä.txt'],
    ['"tab\\there\\"q\\\\"', 'tab\there"q\\'],
    ['plain.txt', 'plain.txt'],
    ['"bad\\q"', '"bad\\q"'],
  ])('unquotes %s as %s', (quoted, plain) => {
    expect(unquotePath(quoted)).toBe(plain);
  });
});

const cells = (rows: SideRow[]) =>
  rows.map((row) =>
    row.kind === 'meta'
      ? `meta ${row.text}`
      : `${row.leftNumber ?? '.'}${row.leftKind[0]}:${row.leftText}|${row.rightNumber ?? '.'}${row.rightKind[0]}:${row.rightText}`,
  );

describe('side-by-side rows', () => {
  it.each<[string, string[], string[]]>([
    [
      'a new file numbers only the right side',
      [
        'diff --git a/n b/n',
        'new file mode 100644',
        '--- /dev/null',
        '+++ b/n',
        '@@ -0,0 +1,2 @@',
        '+a',
        '+b',
      ],
      ['.e:|1a:a', '.e:|2a:b'],
    ],
    [
      'a deleted file numbers only the left side',
      ['--- a/o', '+++ /dev/null', '@@ -1,2 +0,0 @@', '-a', '-b'],
      ['1d:a|.e:', '2d:b|.e:'],
    ],
    [
      'three deletions and one addition pair the first, leave two right cells empty',
      ['@@ -1,4 +1,2 @@', ' keep', '-a', '-b', '-c', '+z'],
      ['1c:keep|1c:keep', '2d:a|2a:z', '3d:b|.e:', '4d:c|.e:'],
    ],
    [
      'a hunk header resets the numbering after a gap',
      ['@@ -1 +1 @@', ' one', '@@ -40,2 +41,2 @@', ' forty', '-x', '+y'],
      ['1c:one|1c:one', '40c:forty|41c:forty', '41d:x|42a:y'],
    ],
    [
      'content lines that look like headers are read by their first character',
      ['--- a/f', '+++ b/f', '@@ -1,2 +1,2 @@', '--- x', '-diff y', '++++ z', '+index w'],
      ['1d:-- x|1a:+++ z', '2d:diff y|2a:index w'],
    ],
    [
      'a changed last line without final newline still pairs',
      [
        '@@ -1 +1 @@',
        '-old',
        '\\ No newline at end of file',
        '+new',
        '\\ No newline at end of file',
      ],
      ['1d:old|1a:new'],
    ],
    [
      'lines outside hunks other than headers become spans',
      [
        'diff --git a/p b/p',
        'old mode 100644',
        'new mode 100755',
        'Binary files a/p and b/p differ',
      ],
      ['meta old mode 100644', 'meta new mode 100755', 'meta Binary files a/p and b/p differ'],
    ],
  ])('%s', (_, lines, expected) => {
    expect(cells(sideBySideRows(`${lines.join('\n')}\n`))).toEqual(expected);
  });

  it('groups changed rows into blocks by kind and places their markers', () => {
    const rows = sideBySideRows(
      ['@@ -1,6 +1,4 @@', '-a', '-b', '-c', '+z', ' keep', '+n1', '+n2', ' end'].join('\n'),
    );
    const blocks = changeBlocks(rows);
    expect(blocks).toEqual([
      { start: 0, end: 0, kind: 'mixed' },
      { start: 1, end: 2, kind: 'delete' },
      { start: 4, end: 5, kind: 'add' },
    ]);
    expect(markerPosition(blocks[2], rows.length)).toBeCloseTo((4 / 6) * 100);
    expect(markerPosition({ start: 0, end: 0, kind: 'add' }, 1)).toBe(0);
  });

  it('keeps rows as places in the text: blocks, width and rows as the row list gives them', () => {
    const diff = [
      'diff --git a/f b/f',
      'old mode 100644',
      '@@ -1,3 +1,3 @@',
      ' same',
      '-a',
      '+b',
      '+c',
      '\\ No newline at end of file',
    ].join('\n');
    const rows = sideBySideRows(diff);
    const indexed = sideBySide(diff);
    expect(indexed.length).toBe(rows.length);
    expect(indexed.blocks).toEqual(changeBlocks(rows));
    expect(indexed.widest).toBe('old mode 100644'.length);
    expect(indexed.at(2)).toBe(indexed.at(2));
    expect(cells([indexed.at(3)!])).toEqual(['.e:|3a:c']);
    expect([indexed.at(-1), indexed.at(rows.length), indexed.at(0.5)]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
    expect(sideBySide('').length).toBe(0);
  });

  it('highlights by the first non-empty line of the query, case-insensitively', () => {
    const needle = highlightNeedle('\n   \n  Foo Bar  \nother');
    expect(needle).toBe('foo bar');
    expect(cellMatches('x FOO bar y', needle)).toBe(true);
    expect(cellMatches('anything', highlightNeedle('  '))).toBe(false);
  });
});

describe('where a comparison opens', () => {
  const context = Array.from({ length: 40 }, (_, index) => ` line ${index + 1}`);
  it.each([
    [
      'a change far down opens three lines above it',
      ['@@ -1,41 +1,41 @@', ...context, '-old', '+new'],
      37 * 20,
    ],
    ['a change at the top opens at the top', ['@@ -1,2 +1,2 @@', '-old', '+new', ' after'], 0],
    ['a file without changes opens at the top', [], 0],
  ])('%s', (_, lines, top) => {
    expect(openingTop(sideBySide(lines.join('\n')).blocks, 20)).toBe(top);
  });
});
