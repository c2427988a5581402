import { describe, expect, it } from 'vitest';
import type { FileStatus, StatusFile } from '../api/types';
import {
  clickFile,
  discardAllCalls,
  discardTexts,
  displayName,
  emptySelection,
  extensionOf,
  fileMenu,
  folderMenu,
  indexChanges,
  laneFiles,
  laneLeastHeight,
  laneMinHeight,
  laneStatus,
  menuEntries,
  pruneSelection,
  selectedInLane,
  selectedKeys,
  selectLane,
  selectionKey,
  stashDefaultMessage,
  stashPaths,
  targetSet,
  treeRows,
} from './changes';

const file = (
  path: string,
  staged: FileStatus | null,
  unstaged: FileStatus | null,
  old_path: string | null = null,
): StatusFile => ({ path, old_path, staged, unstaged });

const FILES = [
  file('src/a.ts', 'modified', null),
  file('src/b.ts', null, 'modified'),
  file('both.ts', 'modified', 'modified'),
  file('docs/new.md', null, 'untracked'),
  file('lib/new.ts', 'renamed', null, 'lib/old.ts'),
];
const INDEX = indexChanges(FILES);

describe('lanes', () => {
  it.each<[string, StatusFile, FileStatus | null, FileStatus | null]>([
    ['staged and changed again', file('x', 'modified', 'modified'), 'modified', 'modified'],
    ['both sides conflicted (UU)', file('x', 'conflicted', 'conflicted'), 'conflicted', null],
    ['conflicted on one side only', file('x', 'unknown', 'conflicted'), 'conflicted', null],
    ['untracked', file('x', null, 'untracked'), 'untracked', null],
  ])('%s: unstaged lane %s, staged lane %s', (_, entry, unstaged, staged) => {
    expect([laneStatus(entry, 'unstaged'), laneStatus(entry, 'staged')]).toEqual([
      unstaged,
      staged,
    ]);
  });

  it('lists and counts a conflicted file once, in the unstaged lane', () => {
    const files = [file('a', 'conflicted', 'conflicted'), file('b', 'modified', null)];
    expect(laneFiles(files, 'unstaged').map((entry) => entry.path)).toEqual(['a']);
    expect(laneFiles(files, 'staged').map((entry) => entry.path)).toEqual(['b']);
    const index = indexChanges(files);
    const all = selectLane(index, 'unstaged');
    expect(all.counts).toEqual({ unstaged: 1, staged: 0 });
  });

  // 40 px rows under a 41 px header (its border included).
  it.each([
    ['an empty lane keeps room for its note', 0, 104],
    ['every row of a short lane shows whole', 2, 121],
    ['a long lane keeps three rows', 3, 161],
    ['and no more, so the commit panel keeps its room', 500, 161],
  ])('%s', (_, rows, height) => {
    expect(laneMinHeight(rows, 40)).toBe(height);
  });

  it('keeps a header and one row in a short window, below its usual least', () => {
    expect(laneLeastHeight(40)).toBe(81);
    expect(laneLeastHeight(40)).toBeLessThan(laneMinHeight(0, 40));
  });
});

describe('selection', () => {
  const empty = emptySelection(INDEX);
  const keyOf = (index: number) => selectionKey(FILES[index]);
  const plain = { shift: false, toggle: false };
  const ctrl = { shift: false, toggle: true };
  const shift = { shift: true, toggle: false };
  const pick = (...rows: number[]) =>
    rows.reduce((state, row) => clickFile(state, FILES[row], ctrl), empty);

  it('shift-click selects by the whole list, across lanes', () => {
    let state = clickFile(empty, FILES[0], plain);
    state = clickFile(state, FILES[3], shift);
    expect(selectedKeys(state)).toEqual([0, 1, 2, 3].map(keyOf));
    expect(state.anchor).toBe(0);
    expect(state.counts).toEqual({ unstaged: 3, staged: 2 });
    // Backwards from the anchor, adding to what is there.
    state = clickFile(clickFile(pick(4, 1), FILES[0], shift), FILES[4], ctrl);
    expect(selectedKeys(state)).toEqual([0, 1].map(keyOf));
  });

  it('ctrl-click toggles and moves the anchor; a plain click replaces', () => {
    const state = pick(1, 2, 1);
    expect(selectedKeys(state)).toEqual([keyOf(2)]);
    expect(state.anchor).toBe(1);
    expect(state.counts).toEqual({ unstaged: 1, staged: 1 });
    const next = clickFile(state, FILES[4], plain);
    expect(selectedKeys(next)).toEqual([keyOf(4)]);
    expect(next.counts).toEqual({ unstaged: 0, staged: 1 });
  });

  it('a partly staged file has one key for both lanes', () => {
    expect(selectionKey(FILES[2])).toBe(':both.ts');
    expect(selectionKey(FILES[4])).toBe('lib/old.ts:lib/new.ts');
    expect(selectedInLane(pick(2), 'staged')).toEqual([FILES[2]]);
    expect(selectedInLane(pick(2), 'unstaged')).toEqual([FILES[2]]);
  });

  it.each<['unstaged' | 'staged', number[]]>([
    ['unstaged', [1, 2, 3]],
    ['staged', [0, 2, 4]],
  ])('select-all in the %s lane takes its files, anchored at the first', (lane, expected) => {
    const state = selectLane(INDEX, lane);
    expect(selectedKeys(state)).toEqual(expected.map(keyOf));
    expect(state.anchor).toBe(expected[0]);
    expect(state.counts[lane]).toBe(3);
  });

  it('keeps the same selection while the status is the same', () => {
    const state = pick(0, 4);
    expect(pruneSelection(INDEX, state)).toBe(state);
  });

  it('carries the selection to a new status by key, dropping gone files and anchor', () => {
    const state = pick(1, 3, 0);
    const next = indexChanges([FILES[4], FILES[3], FILES[1], file('x.ts', null, 'untracked')]);
    const carried = pruneSelection(next, state);
    expect(selectedKeys(carried)).toEqual([keyOf(3), keyOf(1)]);
    expect(carried.anchor).toBe(-1);
    expect(carried.counts).toEqual({ unstaged: 2, staged: 0 });
    expect(pruneSelection(next, pick(1)).anchor).toBe(2);
  });

  it.each<[string, number, 'unstaged' | 'staged', number[]]>([
    ['a selected row acts on the selection of its lane', 2, 'staged', [0, 2]],
    ['the same selection in the other lane', 2, 'unstaged', [1, 2]],
    ['an unselected row acts alone', 4, 'staged', [4]],
    ['an unselected row without a change in the lane does nothing', 3, 'staged', []],
  ])('%s', (_name, row, lane, expected) => {
    expect(targetSet(pick(0, 1, 2), FILES[row], lane)).toEqual(expected.map((i) => FILES[i]));
  });
});

describe('tree', () => {
  const files = [
    file('src/z.ts', null, 'modified'),
    file('README', null, 'modified'),
    file('src/deep/x.ts', null, 'modified'),
    file('src\\win.ts', null, 'modified'),
    file('//', null, 'modified'),
  ];

  it('folders first, counts everything below, indents by depth', () => {
    expect(
      treeRows(files, 'unstaged', new Set()).map((row) => `${row.depth}:${row.kind}:${row.name}`),
    ).toEqual([
      '0:folder:src',
      '1:folder:deep',
      '2:file:x.ts',
      '1:file:win.ts',
      '1:file:z.ts',
      '0:file:README',
    ]);
    expect(treeRows(files, 'unstaged', new Set())[0]).toMatchObject({ fileCount: 3, path: 'src' });
  });

  it('a collapsed folder hides its children in its lane only', () => {
    const rows = treeRows(files, 'unstaged', new Set(['unstaged:src/deep', 'staged:src']));
    expect(rows.map((row) => row.name)).toEqual(['src', 'deep', 'win.ts', 'z.ts', 'README']);
  });

  it('shows renames with both names', () => {
    expect(displayName(FILES[4])).toBe('old.ts -> new.ts');
  });
});

describe('context menu', () => {
  it.each<[string, StatusFile, Partial<ReturnType<typeof menuEntries>>]>([
    [
      'an untracked file offers ignore and extension, not stop tracking',
      file('a/x.log', null, 'untracked'),
      {
        stopTracking: false,
        ignoreFile: true,
        ignoreExtension: 'log',
      },
    ],
    [
      '.gitignore itself is never offered',
      file('.gitignore', null, 'untracked'),
      { ignoreFile: false },
    ],
    [
      '".env" has no extension entry',
      file('.env', null, 'untracked'),
      { ignoreFile: true, ignoreExtension: null },
    ],
    [
      'a name ending in a dot has none either',
      file('x.', null, 'untracked'),
      { ignoreExtension: null },
    ],
    [
      'a newly added file is ignorable',
      file('n.ts', 'added', null),
      { ignoreFile: true, stopTracking: true },
    ],
    [
      'a staged deletion is not tracked any more',
      file('d.ts', 'deleted', null),
      { stopTracking: false },
    ],
    [
      'a modified file: stop tracking only',
      file('m.ts', null, 'modified'),
      { stopTracking: true, ignoreFile: false },
    ],
  ])('%s', (_name, item, expected) => {
    expect(
      menuEntries({ lane: 'unstaged', kind: 'file', label: item.path, files: [item] }),
    ).toMatchObject(expected);
  });

  it('becomes a selection menu only with two selected files in the lane', () => {
    const two = clickFile(
      clickFile(emptySelection(INDEX), FILES[0], { shift: false, toggle: true }),
      FILES[2],
      { shift: false, toggle: true },
    );
    expect(fileMenu(two, FILES[0], 'staged').kind).toBe('selection');
    expect(fileMenu(two, FILES[0], 'staged').files).toEqual([FILES[0], FILES[2]]);
    expect(fileMenu(two, FILES[2], 'unstaged').kind).toBe('file');
    expect(menuEntries(fileMenu(two, FILES[0], 'staged')).ignoreFile).toBe(false);
  });

  it('a folder menu holds the files below it, by new or old path', () => {
    expect(folderMenu(FILES, 'staged', 'lib')?.files).toEqual([FILES[4]]);
    expect(folderMenu(FILES, 'staged', 'docs')).toBeNull();
  });

  it.each([
    ['a.tar.gz', 'gz'],
    ['.bashrc', null],
    ['Makefile', null],
  ])('extension of %s', (name, expected) => {
    expect(extensionOf(name)).toBe(expected);
  });
});

describe('stash and discard requests', () => {
  it.each<[StatusFile[], string, string]>([
    [[FILES[0]], '', 'Quarn: src/a.ts'],
    [[FILES[0], FILES[1]], 'src', 'Quarn: src (2 files)'],
    [[FILES[0], FILES[1]], '', 'Quarn: 2 files'],
  ])('default message %#', (files, label, expected) => {
    expect(stashDefaultMessage(files, label)).toBe(expected);
  });

  it('stashes a moved file with its old and new path', () => {
    expect(stashPaths([FILES[4], FILES[0]])).toEqual(['lib/old.ts', 'lib/new.ts', 'src/a.ts']);
  });

  it('"Discard all" with only unstaged changes is one call with staged false', () => {
    expect(discardAllCalls([FILES[1], FILES[3]])).toEqual([
      { files: ['src/b.ts', 'docs/new.md'], staged: false },
    ]);
    expect(discardAllCalls(FILES).map((call) => call.staged)).toEqual([true, false]);
  });

  it.each([
    [{ kind: 'file' as const, files: [FILES[0]], staged: true }, 'one', 'staged changes'],
    [
      { kind: 'file' as const, files: [FILES[0], FILES[1]], staged: false },
      'many',
      'unstaged changes',
    ],
    [{ kind: 'all-changes' as const, files: FILES }, 'many', 'staged and unstaged changes'],
    [
      {
        kind: 'patch' as const,
        file: FILES[1],
        staged: false,
        action: 'discard-unstaged' as const,
        patch: '',
        scope: 'lines' as const,
      },
      'lines',
      'unstaged changes',
    ],
  ])('discard texts %#', (request, titleKey, source) => {
    expect(discardTexts(request)).toMatchObject({ titleKey, source });
  });
});
