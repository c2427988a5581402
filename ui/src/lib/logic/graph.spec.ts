import { afterEach, describe, expect, it } from 'vitest';
import {
  containment,
  dotTooltip,
  GraphMemo,
  gutterWidth,
  shownColumns,
  shownGutterWidth,
  type GraphInput,
  layoutGraph,
  pruneCustom,
  rewriteParents,
  segmentPath,
  gutterStrokes,
  GutterStrokes,
  selectedBranches,
  syncMark,
  toggleBranch,
} from './graph';
import { graphVisibility, type KeyValueStore, useStore } from './storage';

type Fixture = [hash: string, parents: string[], refs: string[]];

function input(fixture: Fixture[], extra: Partial<GraphInput> = {}): GraphInput {
  return {
    commits: fixture.map(([hash, parents, refs]) => ({ hash, parents, refs })),
    localBranchNames: [],
    remoteBranchNames: [],
    activeBranch: '',
    activeUpstream: '',
    mode: 'focus',
    customBranches: new Set(),
    ...extra,
  };
}

// One row as text: the hash, its dot lane, and "from>to" per segment.
function rows(fixture: Fixture[], extra: Partial<GraphInput> = {}) {
  const layout = layoutGraph(input(fixture, extra));
  return {
    columns: layout.columns,
    rows: [...layout.rows].map((row) => [
      row.hash,
      row.dotCol,
      row.top.map((s) => `${s.fromCol}>${s.toCol}`).join(' '),
      row.bottom.map((s) => `${s.fromCol}>${s.toCol}`).join(' '),
    ]),
  };
}

describe('lane layout', () => {
  it.each<[string, Fixture[], number, (string | number)[][]]>([
    [
      'linear history down to the root commit',
      [
        ['c3', ['c2'], ['HEAD -> main']],
        ['c2', ['c1'], []],
        ['c1', [], []],
      ],
      1,
      [
        ['c3', 0, '', '0>0'],
        ['c2', 0, '0>0', '0>0'],
        ['c1', 0, '0>0', ''],
      ],
    ],
    [
      'branch and merge: two lanes end in one dot',
      [
        ['m', ['a', 'b'], ['HEAD -> main']],
        ['b', ['base'], []],
        ['a', ['base'], []],
        ['base', [], []],
      ],
      2,
      [
        ['m', 0, '', '0>0 0>1'],
        ['b', 1, '0>0 1>1', '0>0 1>1'],
        ['a', 0, '0>0 1>1', '0>0 1>1'],
        ['base', 0, '0>0 1>0', ''],
      ],
    ],
    [
      'octopus merge',
      [
        ['o', ['a', 'b', 'c'], []],
        ['a', ['r'], []],
        ['b', ['r'], []],
        ['c', ['r'], []],
        ['r', [], []],
      ],
      3,
      [
        ['o', 0, '', '0>0 0>1 0>2'],
        ['a', 0, '0>0 1>1 2>2', '0>0 1>1 2>2'],
        ['b', 1, '0>0 1>1 2>2', '0>0 1>1 2>2'],
        ['c', 2, '0>0 1>1 2>2', '0>0 1>1 2>2'],
        ['r', 0, '0>0 1>0 2>0', ''],
      ],
    ],
    [
      'trailing lanes are dropped below a finished side branch; the width keeps the widest row',
      [
        ['t', ['m'], []],
        ['m', ['a', 'b'], []],
        ['b', ['a'], []],
        ['a', ['r'], []],
        ['r', [], []],
      ],
      2,
      [
        ['t', 0, '', '0>0'],
        ['m', 0, '0>0', '0>0 0>1'],
        ['b', 1, '0>0 1>1', '0>0 1>1'],
        ['a', 0, '0>0 1>0', '0>0'],
        ['r', 0, '0>0', ''],
      ],
    ],
    [
      'parents that are not loaded end the lane',
      [
        ['m', ['x', 'y'], []],
        ['c', ['gone'], []],
      ],
      1,
      [
        ['m', 0, '', ''],
        ['c', 0, '', ''],
      ],
    ],
    [
      'a second parent already expected elsewhere still gets its own lane',
      [
        ['m1', ['a', 'b'], []],
        ['m2', ['b'], []],
        ['a', ['b'], []],
        ['b', [], []],
      ],
      3,
      [
        ['m1', 0, '', '0>0 0>1'],
        ['m2', 2, '0>0 1>1', '0>0 1>1 2>2'],
        ['a', 0, '0>0 1>1 2>2', '0>0 1>1 2>2'],
        ['b', 0, '0>0 1>0 2>0', ''],
      ],
    ],
  ])('%s', (_, fixture, columns, expected) => {
    const layout = rows(fixture);
    expect(layout.rows).toEqual(expected);
    expect(layout.columns).toBe(columns);
  });

  it('a merge dot counts its own parents even when none is loaded', () => {
    const layout = layoutGraph(input([['m', ['x', 'y'], []]]));
    expect(layout.rows.at(0)!.bottom).toEqual([]);
    expect(
      dotTooltip({ hash: 'm', short_hash: 'm1', parents: ['x', 'y'], refs: [] }, [], new Set()),
    ).toBe('m1');
  });

  it('colours follow the lane, modulo eight', () => {
    const layout = layoutGraph(
      input([
        ['m', ['a', 'b'], []],
        ['a', [], []],
        ['b', [], []],
      ]),
    );
    expect(layout.rows.at(0)!.bottom.map((s) => s.color)).toEqual(['#69a7ff', '#5bd18a']);
    expect(layout.rows.at(2)!.dotColor).toBe('#5bd18a');
  });
});

describe('branches and visibility', () => {
  const history: Fixture[] = [
    ['f2', ['f1'], ['feature']],
    ['m2', ['m1'], ['HEAD -> main', 'origin/main']],
    ['f1', ['m1'], []],
    ['m1', ['r'], ['tag: v1']],
    ['r', [], []],
  ];
  const branches = {
    localBranchNames: ['main', 'feature'],
    remoteBranchNames: ['origin/main'],
    activeBranch: 'main',
    activeUpstream: 'origin/main',
  };

  it.each<[string, Partial<GraphInput>, string[], string[]]>([
    ['focus: the active branch and its upstream', {}, ['main', 'origin/main'], ['m2', 'm1', 'r']],
    [
      'focus on a branch without upstream',
      { activeUpstream: '', remoteBranchNames: [] },
      ['main'],
      ['m2', 'm1', 'r'],
    ],
    [
      'focus on a detached HEAD takes the first local branch',
      { activeBranch: '', activeUpstream: '', localBranchNames: ['feature', 'main'] },
      ['feature'],
      ['f2', 'f1', 'm1', 'r'],
    ],
    ['local', { mode: 'local' }, ['main', 'feature'], ['f2', 'm2', 'f1', 'm1', 'r']],
    ['all', { mode: 'all' }, ['main', 'feature', 'origin/main'], ['f2', 'm2', 'f1', 'm1', 'r']],
    [
      'custom keeps known order and drops unknown names',
      { mode: 'custom', customBranches: new Set(['gone', 'feature']) },
      ['feature'],
      ['f2', 'f1', 'm1', 'r'],
    ],
    ['custom with nothing selected', { mode: 'custom' }, [], []],
  ])('%s', (_, extra, selected, visibleRows) => {
    const layout = layoutGraph(input(history, { ...branches, ...extra }));
    expect(layout.selected).toEqual(selected);
    expect([...layout.rows].map((row) => row.hash)).toEqual(visibleRows);
  });

  it('labels every commit with the known branches that contain it, in known order', () => {
    const layout = layoutGraph(input(history, { ...branches, mode: 'all' }));
    expect(Object.fromEntries([...layout.rows].map((row) => [row.hash, row.branchLabels]))).toEqual(
      {
        f2: ['feature'],
        m2: ['main', 'origin/main'],
        f1: ['feature'],
        m1: ['main', 'feature', 'origin/main'],
        r: ['main', 'feature', 'origin/main'],
      },
    );
  });

  it('without any known branch every commit shows and none is hidden', () => {
    const layout = layoutGraph(input(history.map(([h, p]) => [h, p, []])));
    expect(layout.rows).toHaveLength(5);
    expect(layout.selected).toEqual([]);
  });

  it('a tag named like a branch does not make its commit a tip of that branch', () => {
    const layout = layoutGraph(
      input(
        [
          ['b', ['a'], ['release']],
          ['x', ['a'], ['tag: release']],
          ['a', [], []],
        ],
        { localBranchNames: ['release'], activeBranch: 'release' },
      ),
    );
    expect([...layout.rows].map((row) => row.hash)).toEqual(['b', 'a']);
  });

  it('finds containment even when a parent comes before its child in the list', () => {
    const held = containment(
      [
        { hash: 'p', parents: [], refs: [] },
        { hash: 'c', parents: ['p'], refs: ['main'] },
      ],
      ['main'],
    );
    expect(held.labels).toEqual([['main'], ['main']]);
  });

  it('more than 32 branches use several words per commit', () => {
    const names = Array.from({ length: 40 }, (_, i) => `b${i}`);
    const commits = [
      { hash: 'tip', parents: ['root'], refs: ['b39'] },
      { hash: 'root', parents: [], refs: ['b0'] },
    ];
    expect(containment(commits, names).labels).toEqual([['b39'], ['b0', 'b39']]);
  });

  it('ahead and behind follow the active branch and its upstream', () => {
    expect(syncMark(['main'], 'main', 'origin/main')).toBe('ahead');
    expect(syncMark(['origin/main'], 'main', 'origin/main')).toBe('behind');
    expect(syncMark(['main', 'origin/main'], 'main', 'origin/main')).toBe('');
    expect(syncMark(['main'], 'main', '')).toBe('');
  });

  it('dot tooltips name own visible branches, then containing ones, else the short hash', () => {
    const visible = new Set(['main']);
    const commit = { hash: 'h', short_hash: 'abc1234', parents: [], refs: ['HEAD -> main', 'dev'] };
    expect(dotTooltip(commit, ['main', 'dev'], visible)).toBe('Branches: main');
    expect(dotTooltip({ ...commit, refs: [] }, ['main', 'dev'], visible)).toBe(
      'Branches containing this commit: main',
    );
    expect(dotTooltip({ ...commit, refs: [] }, ['dev'], visible)).toBe('abc1234');
  });
});

describe('parents rewritten to visible ancestors', () => {
  const index = (lists: number[][]) => {
    const start = new Int32Array(lists.length + 1);
    lists.forEach((list, i) => (start[i + 1] = start[i] + list.length));
    return { start, list: Int32Array.from(lists.flat()) };
  };
  const firstOf = ({ start, list }: { start: Int32Array; list: Int32Array }) => [
    ...list.subarray(start[0], start[1]),
  ];

  // m(visible) -> [a(hidden) -> base, f(hidden) -> base]; base visible.
  it('a hidden merge parent resolves to its nearest visible ancestor, kept once', () => {
    const visible = Uint8Array.from([1, 0, 0, 1]);
    expect(firstOf(rewriteParents(visible, index([[1, 2], [3], [3], []])))).toEqual([3]);
  });

  it('walks long hidden chains without recursion and survives a cycle', () => {
    const count = 20_000;
    const visible = new Uint8Array(count);
    visible[0] = 1;
    visible[count - 1] = 1;
    const chain = Array.from({ length: count }, (_, i) => (i < count - 1 ? [i + 1] : []));
    expect(firstOf(rewriteParents(visible, index(chain)))).toEqual([count - 1]);
    expect(firstOf(rewriteParents(Uint8Array.from([1, 0, 0]), index([[1], [2], [1]])))).toEqual([]);
  });
});

describe('memo and geometry', () => {
  it('keeps the previous layout while nothing changed', () => {
    const memo = new GraphMemo();
    const fixture: Fixture[] = [['a', [], ['main']]];
    const first = memo.layout(input(fixture, { localBranchNames: ['main'] }));
    expect(memo.layout(input(fixture, { localBranchNames: ['main'] }))).toBe(first);
    expect(
      memo.layout(input([['a', [], ['main', 'tag: v2']]], { localBranchNames: ['main'] })),
    ).not.toBe(first);
  });

  it('sizes the gutter to the lanes of the rows on screen, within two fifths of the panel', () => {
    const { rows: laid } = layoutGraph(
      input([
        ['m1', ['a', 'b'], []],
        ['m2', ['b'], []],
        ['a', ['b'], []],
        ['b', [], []],
        ['c', ['d'], []],
        ['d', [], []],
      ]),
    );
    expect([laid.columnsIn(0, 1), laid.columnsIn(0, 3), laid.columnsIn(4, 6)]).toEqual([2, 3, 1]);
    expect(laid.columnsIn(5, 99)).toBe(1);
    expect([shownGutterWidth(3, 1000), shownGutterWidth(20, 500), shownGutterWidth(1, 60)]).toEqual(
      [72, 200, 42],
    );
    // A narrow panel keeps the row's least text width first.
    expect([shownGutterWidth(8, 378), shownGutterWidth(3, 378)]).toEqual([108, 72]);
  });

  it.each([
    // drawn, in view, resting, shown
    [2, 5, false, 5], // a wider row scrolls in: at once
    [5, 2, false, 5], // narrower rows while scrolling: kept
    [5, 2, true, 2], // the list rests: the lanes in view
    [3, 3, false, 3],
  ])('from %d lanes with %d in view (resting %s) draws %d', (drawn, inView, resting, shown) => {
    expect(shownColumns(drawn, inView, resting)).toBe(shown);
  });

  it('draws straight lines within a lane and curves between lanes', () => {
    expect(segmentPath({ fromCol: 0, toCol: 0, color: '', branches: [] }, 'top')).toBe('M9 0V50');
    expect(segmentPath({ fromCol: 0, toCol: 1, color: '', branches: [] }, 'bottom')).toBe(
      'M9 50C9 75 27 75 27 100',
    );
    expect([gutterWidth(1), gutterWidth(3)]).toEqual([42, 72]);
  });

  it('draws the halves that look alike as one path and keeps the paths per pair of lists', () => {
    const lane = (col: number, color: string, branches: string[]) => ({
      fromCol: col,
      toCol: col,
      color,
      branches,
    });
    const top = [lane(0, 'red', ['main']), lane(1, 'blue', ['topic'])];
    const bottom = [lane(0, 'red', ['main']), { ...lane(1, 'blue', ['topic']), toCol: 0 }];
    const visible = new Set(['main']);
    expect(gutterStrokes({ top, bottom }, 'main', 'origin/main', visible)).toEqual([
      { d: 'M9 0V50M9 50V100', stroke: 'var(--color-sync-ahead)', sync: 'ahead', hidden: false },
      { d: 'M27 0V50M27 50C27 75 9 75 9 100', stroke: 'blue', sync: '', hidden: true },
    ]);
    expect(gutterStrokes({ top, bottom }, '', '', visible)[0].stroke).toBe('red');
    const strokes = new GutterStrokes();
    const first = strokes.of({ top, bottom }, '', '', visible);
    expect(strokes.of({ top, bottom }, '', '', visible)).toBe(first);
    expect(strokes.of({ top, bottom }, '', '', new Set(['topic']))[1].hidden).toBe(false);
  });
});

describe('stored visibility', () => {
  afterEach(() => useStore(undefined));
  const store = (value: string): KeyValueStore => ({
    getItem: (key) => (key === 'pelvark.graphVisibility.v1:/r' ? value : null),
    setItem: () => undefined,
  });

  it.each([
    ['{"mode":"tree","branches":["a"]}', { mode: 'focus', branches: ['a'] }],
    ['{"mode":"custom","branches":"a"}', { mode: 'custom', branches: [] }],
    ['{"mode":"local","branches":["a",3,null]}', { mode: 'local', branches: ['a'] }],
    ['not json', { mode: 'focus', branches: [] }],
  ])('%s reads as %o', (stored, expected) => {
    useStore(store(stored));
    expect(graphVisibility('/r').read()).toEqual(expected);
  });

  it('toggling starts from the shown branches outside custom mode', () => {
    expect(toggleBranch({ mode: 'focus', custom: ['x'] }, ['main', 'origin/main'], 'dev')).toEqual({
      mode: 'custom',
      custom: ['main', 'origin/main', 'dev'],
    });
    expect(toggleBranch({ mode: 'custom', custom: ['x', 'dev'] }, ['main'], 'dev')).toEqual({
      mode: 'custom',
      custom: ['x'],
    });
  });

  it('prunes names no longer known, never against an empty branch list', () => {
    expect(pruneCustom(['a', 'gone'], ['a'])).toEqual(['a']);
    expect(pruneCustom(['a', 'gone'], [])).toBeNull();
    expect(pruneCustom(['a'], ['a', 'b'])).toBeNull();
  });

  it('focus with nothing known selects nothing', () => {
    expect(
      selectedBranches('focus', new Set(), [], {
        localBranchNames: [],
        remoteBranchNames: [],
        activeBranch: 'x',
        activeUpstream: '',
      }),
    ).toEqual([]);
  });
});
