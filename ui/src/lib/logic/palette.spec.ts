import { describe as group, expect, it } from 'vitest';
import type { CommitInfo, GitBranch, RepositoryFileEntry } from '../api/types';
import {
  actionEntries,
  branchEntries,
  clampActive,
  commitEntries,
  describe,
  fileEntries,
  filterEntries,
  lastPathComponent,
  moveActive,
  type PaletteState,
  startsGroup,
} from './palette';

const branch = (name: string, current = false, remote = false): GitBranch => ({
  name,
  current,
  remote,
  upstream: null,
});
const file = (path: string, tracked = true): RepositoryFileEntry => ({
  path,
  tracked,
  status: null,
});
const commit = (n: number, summary = `change ${n}`): CommitInfo => ({
  hash: `${n}`.padStart(40, 'a'),
  short_hash: `${n}`.padStart(7, 'a'),
  summary,
  author_name: 'Ada Lovelace',
  author_email: 'ada@example.com',
  date: '2026-01-01T00:00:00Z',
  refs: n === 1 ? ['tag: v1.0'] : [],
  parents: [],
  files: [],
  has_note: false,
});

const STATE: PaletteState = {
  language: 'en',
  hasRepository: true,
  isBusy: false,
  available: () => true,
};

const branches = [
  branch('main', true),
  branch('feature/login'),
  branch('origin/main', false, true),
];
const files = [
  file('README.md'),
  file('docs/readme-de.txt'),
  file('src\\win\\Readme.rst', false),
  ...Array.from({ length: 60 }, (_, n) => file(`src/module-${n}.ts`)),
];
const commits = Array.from({ length: 30 }, (_, n) => commit(n + 1));
const lists = [
  actionEntries('en'),
  branchEntries(branches),
  fileEntries(files),
  commitEntries(commits),
];
const ids = (query: string) => filterEntries(lists, query).map((entry) => entry.id);

group('palette filtering', () => {
  it('shows the first 35 items of the full list without a query', () => {
    const shown = ids('   ');
    expect(shown).toHaveLength(35);
    expect(shown.slice(0, 3)).toEqual(['fetch', 'pull', 'push']);
    expect(shown[14]).toBe('branch:local:main');
    expect(shown[17]).toBe('file:README.md');
  });

  it('caps a query that matches more than 80 items at 80', () => {
    expect(ids('a')).toHaveLength(80);
  });

  it('"datei" and "file" find every file and nothing else', () => {
    const all = filterEntries([fileEntries(files), commitEntries(commits)], 'DATEI');
    expect(all).toHaveLength(files.length);
    expect(filterEntries([fileEntries(files)], 'file')).toHaveLength(files.length);
  });

  it('needs every word of a query, in any position and case', () => {
    expect(ids('readme  file')).toEqual([
      'file:README.md',
      'file:docs/readme-de.txt',
      'file:src\\win\\Readme.rst',
    ]);
    expect(ids('main remote')).toEqual(['branch:remote:origin/main']);
    expect(ids('v1.0 ada')).toEqual([`commit:${commits[0].hash}`]);
  });

  it('matches actions in the current language', () => {
    const german = [actionEntries('de')];
    expect(filterEntries(german, 'aktualisieren').map((entry) => entry.id)).toEqual(['refresh']);
    expect(filterEntries(german, 'refresh')).toEqual([]);
  });
});

group('palette items', () => {
  const item = (entryIndex: number, state: Partial<PaletteState> = {}) =>
    describe(lists.flat()[entryIndex], { ...STATE, ...state });

  it('without a repository only the last three actions run', () => {
    const shown = actionEntries('en').map((entry) =>
      describe(entry, { ...STATE, hasRepository: false }),
    );
    expect(shown).toHaveLength(14);
    expect(shown.map((entry) => entry.disabled)).toEqual([
      ...Array<boolean>(11).fill(true),
      false,
      false,
      false,
    ]);
  });

  it('while busy repository actions, branches and files are disabled, commits are not', () => {
    const busy = { isBusy: true };
    expect(item(0, busy).disabled).toBe(true);
    expect(item(11, busy).disabled).toBe(false);
    expect(item(15, busy).disabled).toBe(true);
    expect(item(17, busy).disabled).toBe(true);
    expect(item(lists.flat().length - 1, busy).disabled).toBe(false);
  });

  it('an action without a handler stays disabled', () => {
    expect(item(4, { available: (action) => action !== 'search' }).disabled).toBe(true);
  });

  it('the current branch is disabled with the badge, which busy state hides', () => {
    expect(item(14)).toMatchObject({
      title: 'main',
      subtitle: 'Current branch',
      disabled: true,
      badge: 'CURRENT',
    });
    expect(item(14, { language: 'de' }).badge).toBe('AKTUELL');
    expect(item(14, { isBusy: true }).badge).toBe('');
    expect(item(15).subtitle).toBe('Check out branch');
    expect(item(16).subtitle).toBe('Check out remote branch');
  });

  it('titles files by their last component and commits by summary', () => {
    expect(item(19)).toMatchObject({ title: 'Readme.rst', subtitle: 'src\\win\\Readme.rst' });
    expect(lastPathComponent('a/b/c.txt')).toBe('c.txt');
    const blank = describe(commitEntries([commit(5, '')])[0], STATE);
    expect(blank).toMatchObject({ title: 'No commit message', subtitle: 'aaaaaa5 · Ada Lovelace' });
  });

  it('puts a group heading above each run of one group', () => {
    const shown = filterEntries(lists, '').map((entry) => describe(entry, STATE));
    const headings = shown.flatMap((_, index) => (startsGroup(shown, index) ? [index] : []));
    expect(headings).toEqual([0, 14, 17]);
  });
});

group('active item', () => {
  it.each([
    ['down moves by one', 3, 'ArrowDown', 10, 4],
    ['down stops at the last item', 9, 'ArrowDown', 10, 9],
    ['up stops at the first item', 0, 'ArrowUp', 10, 0],
    ['other keys do not move', 2, 'Enter', 10, null],
  ])('%s', (_, active, key, count, expected) => {
    expect(moveActive(active, key, count)).toBe(expected);
  });

  it.each([
    ['a shorter list makes its last item active', 20, 5, 4],
    ['an empty list makes the first active', 3, 0, 0],
    ['an index inside the list stays', 2, 5, 2],
  ])('%s', (_, active, count, expected) => {
    expect(clampActive(active, count)).toBe(expected);
  });
});
