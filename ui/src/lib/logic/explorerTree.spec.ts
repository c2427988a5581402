import { describe, expect, it } from 'vitest';
import type { FileStatus, RepositoryFileEntry } from '../api/types';
import {
  ancestorFolders,
  buildTree,
  buildTreeInSteps,
  type ExplorerTree,
  flattenTree,
  isShown,
  moreSevere,
  pruneExplorer,
  type TreeNode,
  TreeRows,
} from './explorerTree';

const entry = (path: string, status: FileStatus | null, tracked = true): RepositoryFileEntry => ({
  path,
  tracked,
  status,
});

const find = (nodes: TreeNode[], path: string): TreeNode | undefined => {
  for (const node of nodes) {
    if (node.path === path) return node;
    const below = find(node.children, path);
    if (below) return below;
  }
  return undefined;
};

describe('explorer tree', () => {
  it.each<[FileStatus | null, FileStatus | null, FileStatus | null]>([
    ['modified', 'conflicted', 'conflicted'],
    ['added', 'deleted', 'deleted'],
    ['untracked', 'renamed', 'renamed'],
    ['unknown', 'untracked', 'untracked'],
    [null, 'unknown', 'unknown'],
    ['added', null, 'added'],
  ])('folds %s and %s into %s', (a, b, expected) => {
    expect(moreSevere(a, b)).toBe(expected);
    expect(moreSevere(b, a)).toBe(expected);
  });

  const tree = buildTree([
    entry('src/lib/b.ts', 'modified'),
    entry('src/lib/a.ts', 'conflicted'),
    entry('src/main.ts', 'modified'),
    entry('src/new.ts', 'untracked', false),
    entry('docs\\guide.md', null),
    entry('README.md', null),
    entry('build//out.o', null, false),
    entry('.gitignore', 'untracked', false),
  ]);

  it('folds the most severe status and the tracked state into every folder', () => {
    expect(find(tree.roots, 'src')).toMatchObject({
      status: 'conflicted',
      tracked: false,
      holdsTracked: true,
      holdsIgnorable: true,
      depth: 0,
    });
    expect(find(tree.roots, 'src/lib')).toMatchObject({
      status: 'conflicted',
      tracked: true,
      depth: 1,
    });
    expect(find(tree.roots, 'docs')).toMatchObject({
      status: null,
      tracked: true,
      holdsIgnorable: false,
    });
    expect(find(tree.roots, 'build')).toMatchObject({ tracked: false, holdsTracked: false });
    expect(find(tree.roots, 'src/lib/a.ts')).toMatchObject({ kind: 'file', depth: 2 });
    // .gitignore itself is never offered for ignoring.
    expect(find(tree.roots, '.gitignore')?.holdsIgnorable).toBe(false);
  });

  it('lists folders before files, by name, and only open folders show children', () => {
    const closed = flattenTree(tree.roots, new Set());
    expect(closed.map((node) => node.path)).toEqual([
      'build',
      'docs',
      'src',
      '.gitignore',
      'README.md',
    ]);
    const open = flattenTree(tree.roots, new Set(['src', 'src/lib', 'docs']));
    expect(open.map((node) => node.path)).toEqual([
      'build',
      'docs',
      'docs/guide.md',
      'src',
      'src/lib',
      'src/lib/a.ts',
      'src/lib/b.ts',
      'src/main.ts',
      'src/new.ts',
      '.gitignore',
      'README.md',
    ]);
    // A closed parent hides an open child folder.
    expect(
      flattenTree(tree.roots, new Set(['src/lib'])).some((n) => n.path === 'src/lib/a.ts'),
    ).toBe(false);
    expect(tree.folders.sort()).toEqual(['build', 'docs', 'src', 'src/lib']);
  });

  it.each<[string, string[]]>([
    ['nothing open', []],
    ['open folders', ['src', 'src/lib', 'docs']],
    ['an open folder below a closed one', ['src/lib', 'build']],
    ['every folder', ['build', 'docs', 'src', 'src/lib']],
  ])('finds each row by its index with %s, as the listed rows', (_, open) => {
    const expanded = new Set(open);
    const rows = new TreeRows(tree.roots, expanded);
    const listed = flattenTree(tree.roots, expanded);
    expect(Array.from({ length: rows.length }, (_, index) => rows.at(index))).toEqual(listed);
    expect([rows.at(-1), rows.at(rows.length), rows.at(0.5)]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
  });

  it('knows whether a row is shown and which folders lie above it', () => {
    expect(ancestorFolders('a/b/c.txt')).toEqual(['a', 'a/b']);
    expect(ancestorFolders('top.txt')).toEqual([]);
    expect(isShown('src/lib/a.ts', new Set(['src', 'src/lib']))).toBe(true);
    expect(isShown('src/lib/a.ts', new Set(['src/lib']))).toBe(false);
    expect(isShown('README.md', new Set())).toBe(true);
  });

  it('drops gone folders and a selection that names nothing after a reload', () => {
    const expanded = new Set(['src', 'gone']);
    const kept = pruneExplorer(tree, expanded, { path: 'src/main.ts', kind: 'file' });
    expect([...kept.expanded]).toEqual(['src']);
    expect(kept.selection).toEqual({ path: 'src/main.ts', kind: 'file' });
    expect(pruneExplorer(tree, new Set(['src']), { path: 'src/x.ts', kind: 'file' })).toMatchObject(
      {
        selection: null,
        changed: true,
      },
    );
    // A folder path selected as a file is gone too.
    expect(pruneExplorer(tree, new Set(), { path: 'src', kind: 'file' }).selection).toBeNull();
    const same = pruneExplorer(tree, new Set(['docs']), {
      path: 'docs',
      kind: 'folder',
    });
    expect(same.changed).toBe(false);
  });

  describe('a long list', () => {
    const entries = Array.from({ length: 5000 }, (_, n) =>
      entry(
        `f${n % 13}/g${n % 5}/${n < 65 ? '.gitignore' : `h${n}.txt`}`,
        n % 11 === 0 ? 'modified' : n % 97 === 0 ? 'conflicted' : null,
        n % 7 !== 0,
      ),
    );
    // Every row with every folder open, as the panel shows it.
    const facts = (tree: ExplorerTree) =>
      flattenTree(tree.roots, new Set(tree.folders)).map((node) => [
        node.path,
        node.status,
        node.tracked,
        node.holdsTracked,
        node.holdsIgnorable,
      ]);

    it('finds the rows of a deep tree by index from the end back', () => {
      const deep = buildTree(entries);
      const expanded = new Set(deep.folders.filter((_, index) => index % 3 !== 1));
      const rows = new TreeRows(deep.roots, expanded);
      const backwards = Array.from({ length: rows.length }, (_, index) =>
        rows.at(rows.length - 1 - index),
      ).reverse();
      expect(backwards).toEqual(flattenTree(deep.roots, expanded));
    });

    it('gives every folder the same facts whatever the order of the entries', () => {
      const forward = facts(buildTree(entries));
      expect(facts(buildTree([...entries].reverse()))).toEqual(forward);
      expect(forward.find(([path]) => path === 'f0')).toEqual([
        'f0',
        'conflicted',
        false,
        true,
        true,
      ]);
    });

    it.each([
      ['in order', ['a/x', 'a/y', 'a/y', 'b']],
      ['out of order', ['b', 'a/y', 'a/x', 'a/y']],
    ])('keeps the first entry of a path listed %s twice', (_, paths) => {
      const first = paths.indexOf('a/y');
      const twice = buildTree(
        paths.map((path, index) =>
          entry(path, path !== 'a/y' ? null : index === first ? 'added' : 'conflicted'),
        ),
      );
      expect(twice.files.size).toBe(3);
      expect(twice.files.get('a/y')?.status).toBe('added');
      expect(find(twice.roots, 'a')).toMatchObject({ status: 'added' });
      expect(find(twice.roots, 'a')?.children).toHaveLength(2);
    });

    it('builds the same tree in slices, and stops once it is no longer wanted', async () => {
      // Every look at the clock is a millisecond later.
      let now = 0;
      const clock = () => (now += 1);
      let pauses = 0;
      const pause = () => {
        pauses++;
        return Promise.resolve();
      };
      const stepwise = await buildTreeInSteps(entries, pause, () => true, 2, clock);
      expect(pauses).toBeGreaterThan(1);
      expect(stepwise).toEqual(buildTree(entries));
      let wanted = 2;
      expect(await buildTreeInSteps(entries, pause, () => --wanted > 0, 2, clock)).toBeNull();
    });
  });
});
