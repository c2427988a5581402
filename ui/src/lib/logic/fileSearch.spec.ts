import { describe, expect, it } from 'vitest';
import { fileSearchIndex, searchFiles, sortInSlices, sortNow, sortSteps } from './fileSearch';

const entries = (paths: readonly string[]) => paths.map((path) => ({ path }));

// Both ways a keystroke can run: before the list is in path order and after.
function search(paths: readonly string[], query: string, limit?: number): string[][] {
  const files = entries(paths);
  const before = searchFiles(fileSearchIndex(files), query, limit).map((file) => file.path);
  const index = fileSearchIndex(files);
  sortNow(index);
  const after = searchFiles(index, query, limit).map((file) => file.path);
  return [before, after];
}

describe('files mode', () => {
  const paths = [
    'src/lib/search.ts',
    'src/search/index.ts',
    'docs/search-guide.md',
    'Search.md',
    'src/lib/other.ts',
    'test/search.spec.ts',
  ];

  it.each([
    ['', []],
    [
      'SEARCH',
      [
        'docs/search-guide.md',
        'Search.md',
        'src/lib/search.ts',
        'test/search.spec.ts',
        'src/search/index.ts',
      ],
    ],
    ['search ts', ['src/lib/search.ts', 'test/search.spec.ts', 'src/search/index.ts']],
    ['  lib   ts ', ['src/lib/other.ts', 'src/lib/search.ts']],
    ['index search', ['src/search/index.ts']],
    ['nothing', []],
    ['ts\0', []],
  ])('"%s" finds %j', (query, expected) => {
    expect(search(paths, query)).toEqual([expected, expected]);
  });

  it('keeps the first 200 of the sorted matches', () => {
    const many = Array.from(
      { length: 1000 },
      (_, i) => `pkg/${String(999 - i).padStart(4, '0')}/an-item.ts`,
    );
    many.push('zz/item-first.ts');
    for (const found of search(many, 'item')) {
      expect(found).toHaveLength(200);
      expect([found[0], found[1], found[199]]).toEqual([
        'zz/item-first.ts',
        'pkg/0000/an-item.ts',
        'pkg/0198/an-item.ts',
      ]);
    }
  });

  it('finds the same files in the same order before and after the list is sorted', () => {
    // Letters of both cases, digits, separators and punctuation the collator
    // orders differently from code units, and a letter whose lower case is
    // longer ("İ").
    const alphabet = ['a', 'B', 'b', 'c', 'İ', '1', '2', '_', '-', '.', ' ', '/', '\\'];
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const word = (length: number) =>
      Array.from({ length }, () => alphabet[random(alphabet.length)]).join('');
    const many = Array.from({ length: 1500 }, () => word(3 + random(10)));
    for (const query of ['a', 'b', '1 b', 'c b', 'İ', '/b', '_', 'ab 2', 'bb', '-', 'b.']) {
      for (const limit of [5, 200, 5000]) {
        const [before, after] = search(many, query, limit);
        expect(after, `${query} at most ${limit}`).toEqual(before);
      }
    }
  });
});

describe('sorting in steps', () => {
  const sorted = (values: readonly number[], compare: (a: number, b: number) => number) => {
    const steps = sortSteps(values.length, (a, b) => compare(values[a], values[b]));
    let step = steps.next();
    while (!step.done) step = steps.next();
    return [...step.value];
  };
  const byValue = (a: number, b: number) => a - b;
  // Equal tens keep their order: the units tell them apart.
  const byTens = (a: number, b: number) => Math.floor(a / 10) - Math.floor(b / 10);

  it.each([
    ['empty', []],
    ['one', [5]],
    ['sorted', [1, 2, 3, 4, 5]],
    ['falling', [5, 4, 3, 2, 1]],
    ['runs both ways', [3, 4, 9, 8, 7, 1, 2, 6, 5, 0]],
    ['equal tens falling', [31, 32, 21, 22, 11, 12, 13, 1]],
    ['equal tens mixed', [20, 11, 21, 10, 22, 12, 0, 23, 1]],
  ])('%s: positions in stable order', (_name, values) => {
    const positions = values.map((_, index) => index);
    const expected = [...positions].sort((a, b) => byTens(values[a], values[b]));
    expect(sorted(values, byTens)).toEqual(expected);
  });

  it('sorts a long shuffled list with pauses on the way', () => {
    const values = Array.from({ length: 20000 }, (_, index) => (index * 7919) % 20000);
    let pauses = 0;
    const steps = sortSteps(values.length, (a, b) => byValue(values[a], values[b]));
    let step = steps.next();
    while (!step.done) {
      pauses++;
      step = steps.next();
    }
    expect(pauses).toBeGreaterThan(10);
    expect([...step.value].map((position) => values[position])).toEqual([...values].sort(byValue));
  });

  it('sorts in slices and says when it is done', async () => {
    const index = fileSearchIndex(entries(['b/x', 'a/x', 'C']));
    await new Promise<void>((done) => sortInSlices(index, done));
    expect(index.ordered).not.toBeNull();
    expect(searchFiles(index, 'x').map((file) => file.path)).toEqual(['a/x', 'b/x']);
  });
});
