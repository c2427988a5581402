import { describe, expect, it } from 'vitest';
import type { BlameLine, ReflogEntry } from '../api/types';
import {
  BlameFilter,
  BlameRows,
  blameCommits,
  blameSearchTexts,
  currentReflogHash,
  filterBlame,
  filterReflog,
  highlightPieces,
  searchId,
  shownReflogEntry,
} from './inspection';

const reflog = (n: number, action: string, author = 'Ada'): ReflogEntry => ({
  hash: `h${n}`.padEnd(40, '0'),
  short_hash: `h${n}`.padEnd(7, '0'),
  selector: `HEAD@{${n}}`,
  action,
  author_name: author,
  date: '2026-01-01T10:00:00+00:00',
});
const ENTRIES = [
  reflog(0, 'commit: fix parser'),
  reflog(1, 'checkout: moving from main to topic'),
  reflog(2, 'reset: moving to HEAD~2', 'Grace'),
  reflog(3, 'checkout: moving from topic to main'),
];

describe('reflog', () => {
  it.each([
    ['', 4],
    ['  CHECKOUT ', 2],
    ['grace', 1],
    ['head@{3}', 1],
    ['h1000', 1],
    ['nothing', 0],
  ])('"%s" lists %i entries', (query, count) => {
    expect(filterReflog(ENTRIES, query)).toHaveLength(count);
  });

  it('shows the selected entry even when hidden, else the first listed', () => {
    const listed = filterReflog(ENTRIES, 'checkout');
    expect(shownReflogEntry(ENTRIES, listed, '')?.selector).toBe('HEAD@{1}');
    expect(shownReflogEntry(ENTRIES, listed, ENTRIES[2].hash)?.selector).toBe('HEAD@{2}');
    expect(shownReflogEntry(ENTRIES, [], '')).toBeNull();
    expect(currentReflogHash(ENTRIES)).toBe(ENTRIES[0].hash);
    expect(currentReflogHash(ENTRIES.slice(1))).toBe('');
  });
});

const line = (
  number: number,
  hash: string,
  content: string,
  author = 'Ada',
  email = 'ada@example.test',
): BlameLine => ({
  line_number: number,
  content,
  commit_hash: hash.repeat(40).slice(0, 40),
  short_hash: hash.repeat(7).slice(0, 7),
  author_name: author,
  author_email: email,
  author_time: 1700000000,
  summary: `summary ${hash}`,
  is_uncommitted: hash === '0',
});
const BLAME = [
  line(1, 'a', 'import x'),
  line(2, 'a', 'const Ada = 1'),
  line(3, 'b', 'call()', 'Grace', 'grace@example.test'),
  line(4, 'a', 'other()'),
  line(5, 'a', 'last ada line'),
  line(6, '0', 'typing'),
];
const TEXTS = blameSearchTexts(BLAME, () => 'Nov 14, 2023');
// The shown lines' groups as their line numbers.
const groupedNumbers = (lines: BlameLine[], texts: string[], query: string) => {
  const rows = new BlameRows(lines, blameCommits(lines), new BlameFilter(texts).filter(query));
  const groups: number[][] = [];
  for (let index = 0; index < rows.length; index++) {
    const row = rows.at(index);
    if (row?.index === 0) groups.push([]);
    groups[groups.length - 1].push(row?.line.line_number ?? -1);
  }
  return groups;
};

describe('blame', () => {
  it.each([
    ['', [1, 2, 3, 4, 5, 6]],
    ['grace@example.test', [3]],
    ['UNCOMMITTED', [6]],
    ['not committed yet', [6]],
    ['summary b', [3]],
    ['nov 14', [1, 2, 3, 4, 5, 6]],
    ['5', [5]],
    ['ada', [1, 2, 4, 5, 6]],
  ])('"%s" keeps lines %j', (query, numbers) => {
    expect(filterBlame(BLAME, TEXTS, query).map((l) => l.line_number)).toEqual(numbers);
  });

  it('keeps the same lines while typing on, deleting and starting over', () => {
    const typing = new BlameFilter(TEXTS);
    for (const query of [
      'a',
      'ad',
      'ada',
      'ada@',
      'a',
      '',
      'g',
      'grace',
      '5',
      'nov',
      'nov 14',
      'nov 14 ',
      'x',
    ])
      expect(
        (typing.filter(query) ?? BLAME.map((_, index) => index)).map((index) => BLAME[index]),
        query,
      ).toEqual(filterBlame(BLAME, TEXTS, query));
  });

  it('finds the same lines in a long blame whether it searches all or the last matches', () => {
    const long = Array.from({ length: 200 }, (_, i) =>
      line(i + 1, i % 3 ? 'a' : 'b', `value${i} = ${i % 7}`),
    );
    const texts = blameSearchTexts(long, () => 'Nov 14, 2023');
    const naive = (query: string) =>
      texts.flatMap((text, index) => (text.includes(query.trim().toLowerCase()) ? [index] : []));
    const typing = new BlameFilter(texts);
    for (const query of [
      'v',
      'value1',
      'value19',
      'value199',
      'VALUE1',
      '= 6',
      'e1',
      '0\n',
      'nothing',
    ])
      expect(typing.filter(query), query).toEqual(naive(query));
  });

  it('groups runs of one commit with consecutive numbers', () => {
    const rows = new BlameRows(BLAME, blameCommits(BLAME), null);
    expect(
      Array.from({ length: rows.groupCount }, (_, i) => rows.group(i)).map((g) => [
        g.shortHash,
        g.size,
      ]),
    ).toEqual([
      ['aaaaaaa', 2],
      ['bbbbbbb', 1],
      ['aaaaaaa', 2],
      ['0000000', 1],
    ]);
    expect(rows.group(0).id).toBe(`${'a'.repeat(40)}-1`);
    expect(rows.group(3).uncommitted).toBe(true);
  });

  it('finds each row with its group and its place in the group by index', () => {
    const rows = new BlameRows(BLAME, blameCommits(BLAME), null);
    expect(
      Array.from({ length: rows.length }, (_, i) => rows.at(i)).map((row) => [
        row?.line.line_number,
        row?.group.shortHash,
        row?.index,
      ]),
    ).toEqual([
      [1, 'aaaaaaa', 0],
      [2, 'aaaaaaa', 1],
      [3, 'bbbbbbb', 0],
      [4, 'aaaaaaa', 0],
      [5, 'aaaaaaa', 1],
      [6, '0000000', 0],
    ]);
    // A row asked for again is the same row, so a list can keep what it drew.
    expect(rows.at(4)).toBe(rows.at(4));
    expect(rows.at(3)?.group).toBe(rows.at(4)?.group);
    expect([
      rows.at(-1),
      rows.at(6),
      rows.at(1.5),
      new BlameRows([], new Int32Array(), null).at(0),
    ]).toEqual([undefined, undefined, undefined, undefined]);
  });

  it('splits a group when lines in between are filtered out, and merges nothing', () => {
    const run = [line(1, 'a', 'keep'), line(2, 'a', 'drop'), line(3, 'a', 'keep')];
    expect(groupedNumbers(run, blameSearchTexts(run), 'keep')).toEqual([[1], [3]]);
    // Lines 1-2 of "a" and 4-5 of "a" stay apart once "b" is filtered out.
    expect(groupedNumbers(BLAME, TEXTS, 'ada@example.test')).toEqual([[1, 2], [4, 5], [6]]);
    // The same commit on lines that are not consecutive in the file.
    const apart = [line(1, 'a', 'x'), line(5, 'a', 'x'), line(6, 'a', 'x')];
    expect(groupedNumbers(apart, blameSearchTexts(apart), '')).toEqual([[1], [5, 6]]);
  });

  it('formats each commit date once', () => {
    let calls = 0;
    blameSearchTexts(BLAME, () => `day ${++calls}`);
    expect(calls).toBe(1);
  });

  it.each([
    ['abcabc', 'bc', ['a', '[bc]', 'a', '[bc]']],
    ['AbAb', ' ab ', ['[Ab]', '[Ab]']],
    ['aaaa', 'aa', ['[aa]', '[aa]']],
    ['aaa', 'aa', ['[aa]', 'a']],
    ['plain', 'x', ['plain']],
    ['plain', '  ', ['plain']],
    ['', 'x', ['']],
  ])('marks "%s" for "%s" without overlaps', (text, query, expected) => {
    expect(
      highlightPieces(text, query).map((piece) => (piece.match ? `[${piece.text}]` : piece.text)),
    ).toEqual(expected);
  });
});

describe('code search', () => {
  it('makes search ids of the time and a base-36 text', () => {
    expect(searchId(1700000000000, () => 0.5)).toMatch(/^search-1700000000000-[0-9a-z]+$/);
  });
});
