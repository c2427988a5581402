import { describe, expect, it } from 'vitest';
import type { GitBranch } from '../api/types';
import {
  ancestorFolderIds,
  branchTreeRows,
  filterBranches,
  highlightPieces,
  splitRemoteBranch,
  trackingState,
  type TreeRow,
} from './branchTree';

const local = (name: string, upstream: string | null = null, current = false): GitBranch => ({
  name,
  current,
  remote: false,
  upstream,
});
const remote = (name: string): GitBranch => ({
  name,
  current: false,
  remote: true,
  upstream: null,
});

const outline = (rows: TreeRow[]) =>
  rows.map((row) =>
    row.kind === 'folder'
      ? `${'  '.repeat(row.depth)}[${row.name} ${row.branchCount}${row.current ? ' *' : ''}]`
      : `${'  '.repeat(row.depth)}${row.displayName}`,
  );

describe('branch tree', () => {
  const branches = [
    local('main', null, true),
    local('feature/ui/menu'),
    local('feature'),
    local('Zeta'),
    local('feature/api'),
    local('ápple'),
    local('fix//double'),
  ];

  it('splits names into folders, folders first, then by name ignoring case and accents', () => {
    expect(outline(branchTreeRows('local', branches, () => true))).toEqual([
      '[feature 2]',
      '  [ui 1]',
      '    menu',
      '  api',
      '[fix 1]',
      '  double',
      'ápple',
      'feature',
      'main',
      'Zeta',
    ]);
  });

  it('hides the children of collapsed folders and counts the current branch', () => {
    const rows = branchTreeRows(
      'local',
      [local('feature/a', null, true), local('feature/b')],
      (id) => id !== 'local:folder:feature',
    );
    expect(outline(rows)).toEqual(['[feature 2 *]']);
    const folder = rows[0];
    expect(folder.kind === 'folder' && folder.branches.map((b) => b.name)).toEqual([
      'feature/a',
      'feature/b',
    ]);
  });

  it('marks the remotes as roots of the remote tree', () => {
    const rows = branchTreeRows(
      'remote',
      [remote('origin/main'), remote('origin/release/1.0')],
      () => true,
    );
    expect(rows.map((row) => [row.id, row.kind === 'folder' && row.remoteRoot])).toEqual([
      ['remote:folder:origin', true],
      ['remote:folder:origin/release', false],
      ['remote:branch:origin/release/1.0', false],
      ['remote:branch:origin/main', false],
    ]);
    expect(ancestorFolderIds('remote', 'origin/release/1.0')).toEqual([
      'remote:folder:origin',
      'remote:folder:origin/release',
    ]);
  });
});

describe('tracking state', () => {
  const locals = [local('main', 'origin/main'), local('old', 'origin/old'), local('solo')];
  const remoteNames = new Set(['origin/main', 'origin/other']);
  it.each([
    [locals[0], { kind: 'tracked', upstream: 'origin/main' }],
    [locals[1], { kind: 'gone', upstream: 'origin/old' }],
    [locals[2], { kind: 'local' }],
    [remote('origin/main'), { kind: 'remote-tracked', localName: 'main' }],
    [remote('origin/other'), { kind: 'remote' }],
  ])('%o is %o', (branch, state) => {
    expect(trackingState(branch, locals, remoteNames)).toEqual(state);
  });
});

describe('filter', () => {
  it('matches the full name, trimmed and in any case', () => {
    const list = [local('feature/ui/menu'), local('main'), local('UI-kit')];
    expect(filterBranches(list, '  UI ').map((b) => b.name)).toEqual(['feature/ui/menu', 'UI-kit']);
    expect(filterBranches(list, '   ')).toHaveLength(3);
  });

  it.each([
    ['menu', 'ui', { before: 'menu', match: '', after: '' }],
    ['UI-kit', 'ui', { before: '', match: 'UI', after: '-kit' }],
    ['my-ui-ui', 'UI', { before: 'my-', match: 'ui', after: '-ui' }],
    ['main', '', { before: 'main', match: '', after: '' }],
  ])('highlight of %s for "%s"', (name, filter, pieces) => {
    expect(highlightPieces(name, filter)).toEqual(pieces);
  });
});

describe('remote branch names and menu placement', () => {
  it.each([
    ['origin/feature/x', { remote: 'origin', branch: 'feature/x' }],
    ['/x', null],
    ['main', null],
  ])('%s splits into %o', (name, parts) => {
    expect(splitRemoteBranch(name)).toEqual(parts);
  });
});
