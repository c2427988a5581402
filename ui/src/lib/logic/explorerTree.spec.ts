import { describe, expect, it } from 'vitest';
import type { FileStatus, RepositoryFileEntry } from '../api/types';
import {
  ancestorFolders,
  buildTree,
  buildTreeInSteps,
  type ExplorerTree,
  flattenTree,
  isShown,
  type Leaf,
  moreSevere,
  nodeOf,
  pruneExplorer,
  type TreeNode,
  TreeRows,
  updateTree,
  updateTreeInSteps,
} from './explorerTree';

const entry = (path: string, status: FileStatus | null, tracked = true): RepositoryFileEntry => ({
  path,
  tracked,
  status,
});

const find = (nodes: Leaf[], path: string): TreeNode | undefined => {
  for (const leaf of nodes) {
    const node = nodeOf(leaf);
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
    // And each shown node's index by its path; a hidden one has none.
    for (const path of ['src/lib/a.ts', 'src/lib', 'docs', 'README.md', 'src/new.ts'])
      expect(rows.indexOf(path), path).toBe(
        listed.findIndex((node) => node.path === path) < 0
          ? undefined
          : listed.findIndex((node) => node.path === path),
      );
    expect(rows.indexOf('no/such/file')).toBeUndefined();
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

    // A clock every look at which is a millisecond later, and a pause that
    // counts how often it was awaited.
    const slicing = () => {
      let now = 0;
      const counted = { pauses: 0 };
      return {
        counted,
        clock: () => (now += 1),
        pause: () => {
          counted.pauses++;
          return Promise.resolve();
        },
      };
    };

    it('builds the same tree in slices, and stops once it is no longer wanted', async () => {
      const { counted, clock, pause } = slicing();
      const stepwise = await buildTreeInSteps(entries, pause, () => true, 2, clock);
      expect(counted.pauses).toBeGreaterThan(1);
      expect(stepwise).toEqual(buildTree(entries));
      let wanted = 2;
      expect(await buildTreeInSteps(entries, pause, () => --wanted > 0, 2, clock)).toBeNull();
    });

    it('updates the tree in slices as at once, and leaves it untouched when no longer wanted', async () => {
      const { counted, clock, pause } = slicing();
      // A file added and one removed, 30 entries apart.
      const next = [...entries.slice(0, 2500), entry('f0/new.txt', 'added', false)];
      next.push(...entries.slice(2500, 2530), ...entries.slice(2531));
      const stepwise = await updateTreeInSteps(
        buildTree(entries),
        next,
        pause,
        () => true,
        64,
        1,
        clock,
      );
      expect(counted.pauses).toBeGreaterThan(1);
      expect(facts(stepwise!)).toEqual(facts(buildTree(next)));
      expect(facts(stepwise!)).toEqual(facts(updateTree(buildTree(entries), next)!));

      const tree = buildTree(entries);
      let wanted = 2;
      expect(
        await updateTreeInSteps(tree, next, pause, () => --wanted > 0, 64, 1, clock),
      ).toBeNull();
      // Abandoned before it changed anything: the tree still shows its list and takes another.
      expect(facts(tree)).toEqual(facts(buildTree(entries)));
      expect(facts(updateTree(tree, next)!)).toEqual(facts(buildTree(next)));
    });

    it('looks files up by path after a build and an update in slices', async () => {
      const { clock, pause } = slicing();
      const next = [
        ...entries.slice(0, 4000),
        entry('f0/new.txt', 'added'),
        ...entries.slice(4001),
      ];
      const built = (await buildTreeInSteps(entries, pause, () => true, 2, clock))!;
      expect(built.files.size).toBe(entries.length);
      const updated = (await updateTreeInSteps(built, next, pause, () => true, 64, 1, clock))!;
      expect(updated.files.size).toBe(next.length);
      expect(updated.files.has(entries[4000].path)).toBe(false);
      expect(updated.files.get('f0/new.txt')).toMatchObject({ name: 'new.txt', status: 'added' });
    });
  });

  describe('an update in place', () => {
    const base = [
      entry('README.md', null),
      entry('docs/guide.md', null),
      entry('src/lib/a.ts', 'modified'),
      entry('src/lib/b.ts', null),
      entry('src/main.ts', null),
      entry('z/only.txt', 'untracked', false),
    ];
    // Everything the panel can show, with every folder open, and the lookups.
    const shown = (tree: ExplorerTree) => ({
      rows: flattenTree(tree.roots, new Set(tree.folders)).map((node) => ({
        ...node,
        children: node.children.length,
      })),
      folders: [...tree.folders].sort(),
      folderPaths: [...tree.folderPaths].sort(),
      files: [...tree.files.entries()].sort(([a], [b]) => a.localeCompare(b)),
    });
    const replaced = (path: string, changes: Partial<RepositoryFileEntry>) =>
      base.map((item) => (item.path === path ? { ...item, ...changes } : item));
    const without = (...paths: string[]) => base.filter((item) => !paths.includes(item.path));

    it.each<[string, RepositoryFileEntry[]]>([
      [
        'a file added to a folder',
        [...base.slice(0, 4), entry('src/lib/c.ts', null, false), ...base.slice(4)],
      ],
      ['a file added in new folders', [...base, entry('new/deep/x.txt', 'conflicted')]],
      [
        'a file added at the top, written with a backslash',
        [entry('docs\\extra.md', 'added'), ...base],
      ],
      ['a file removed', without('src/main.ts')],
      ['the last file of a folder removed', without('z/only.txt')],
      ['every file of a nested folder removed', without('src/lib/a.ts', 'src/lib/b.ts')],
      ['a status that no longer reaches the folders', replaced('src/lib/a.ts', { status: null })],
      ['a file no longer tracked', replaced('README.md', { tracked: false, status: 'untracked' })],
      ['a folder made where a file was', [...without('README.md'), entry('README.md/x', null)]],
      ['the same list', [...base]],
      ['everything removed', []],
    ])('%s: shows what a fresh build shows', (_, next) => {
      const tree = buildTree(base);
      // Levels already shown are sorted and counted; the update keeps that right.
      const expanded = new Set(tree.folders);
      void new TreeRows(tree.roots, expanded).at(0);
      flattenTree(tree.roots, expanded);
      const updated = updateTree(tree, next);
      expect(updated).not.toBeNull();
      expect(shown(updated!)).toEqual(shown(buildTree(next)));
      const open = new Set(updated!.folders);
      const rows = new TreeRows(updated!.roots, open);
      expect(Array.from({ length: rows.length }, (_, index) => rows.at(index))).toEqual(
        flattenTree(updated!.roots, open),
      );
      // And the updated tree takes the next list in turn.
      expect(shown(updateTree(updated!, base)!)).toEqual(shown(buildTree(base)));
    });

    it('replaces only the nodes that change', () => {
      const tree = buildTree(base);
      const before = new Map(
        flattenTree(tree.roots, new Set(tree.folders)).map((n) => [n.path, n]),
      );
      const updated = updateTree(tree, replaced('src/lib/a.ts', { status: 'deleted' }))!;
      const after = flattenTree(updated.roots, new Set(updated.folders));
      const renewed = after.filter((node) => before.get(node.path) !== node).map((n) => n.path);
      expect(renewed.sort()).toEqual(['src', 'src/lib', 'src/lib/a.ts']);
    });

    it('leaves lists it cannot follow to a fresh build', () => {
      const many = Array.from({ length: 40 }, (_, n) => entry(`m/f${n}.txt`, null));
      expect(updateTree(buildTree(base), [...base, ...many], 32)).toBeNull();
      // A path named twice, in the changed stretch or also in the common one.
      expect(
        updateTree(buildTree(base), [...base, entry('x.txt', null), entry('x.txt', null)]),
      ).toBeNull();
      expect(updateTree(buildTree(base), [entry('z/only.txt', null), ...base.slice(1)])).toBeNull();
      expect(updateTree(buildTree([...base, base[0]]), base)).toBeNull();
      // A tree that was updated is spent.
      const tree = buildTree(base);
      updateTree(tree, without('README.md'));
      expect(updateTree(tree, base)).toBeNull();
    });
  });
});
