import { describe, expect, it } from 'vitest';
import type { CommitInfo, GitBranch, GitTag, RepositoryFileEntry } from '../api/types';
import { keepIfSame, sameCommits, sameFiles, sameRecords } from './sameLists';

const commit = (hash: string, refs: string[] = [], has_note = false): CommitInfo => ({
  hash,
  short_hash: hash.slice(0, 7),
  summary: `Summary ${hash}`,
  author_name: 'A',
  author_email: 'a@example.com',
  date: '2026-01-01',
  refs,
  parents: [],
  files: [],
  has_note,
});
const file = (path: string, tracked = true, status: RepositoryFileEntry['status'] = null) => ({
  path,
  tracked,
  status,
});

describe('reloaded lists', () => {
  const shown = [commit('a', ['main']), commit('b')];
  it.each<[string, CommitInfo[], boolean]>([
    ['the same commits, refs and notes', [commit('a', ['main']), commit('b')], true],
    ['a commit more', [...shown, commit('c')], false],
    ['another commit', [commit('a', ['main']), commit('c')], false],
    ['a moved branch', [commit('a'), commit('b', ['main'])], false],
    ['a renamed branch', [commit('a', ['trunk']), commit('b')], false],
    ['a new note', [commit('a', ['main']), commit('b', [], true)], false],
  ])('commits: %s', (_, loaded, same) => {
    expect(sameCommits(shown, loaded)).toBe(same);
  });

  const files = [file('a.txt'), file('b/c.txt', false, 'untracked')];
  it.each<[string, RepositoryFileEntry[], boolean]>([
    ['the same files', [file('a.txt'), file('b/c.txt', false, 'untracked')], true],
    ['a file more', [...files, file('d.txt')], false],
    ['a changed status', [file('a.txt', true, 'modified'), files[1]], false],
    ['a file now tracked', [files[0], file('b/c.txt', true, 'untracked')], false],
    ['a renamed file', [file('a2.txt'), files[1]], false],
  ])('files: %s', (_, loaded, same) => {
    expect(sameFiles(files, loaded)).toBe(same);
  });

  const branch = (name: string, upstream: string | null = null): GitBranch => ({
    name,
    current: name === 'main',
    remote: false,
    upstream,
  });
  const branches = [branch('main', 'origin/main'), branch('topic')];
  it.each<[string, GitBranch[], boolean]>([
    ['the same branches, as new objects', [branch('main', 'origin/main'), branch('topic')], true],
    ['a branch more', [...branches, branch('next')], false],
    ['a branch less', [branches[0]], false],
    ['another order', [branches[1], branches[0]], false],
    ['an upstream gone', [branch('main'), branch('topic')], false],
    ['another current branch', [{ ...branches[0], current: false }, branches[1]], false],
    ['a field more', [{ ...branches[0], extra: 1 } as GitBranch, branches[1]], false],
    [
      'a field less',
      [{ name: 'main', current: true, remote: false } as GitBranch, branches[1]],
      false,
    ],
  ])('branches: %s', (_, loaded, same) => {
    expect(sameRecords(branches, loaded)).toBe(same);
    expect(sameRecords(loaded, branches)).toBe(same);
  });

  it('keeps the list shown when a reload brings the same records, else takes the new one', () => {
    const tag = (name: string, message: string | null = null): GitTag => ({
      name,
      hash: `${name}-hash`,
      short_hash: name,
      message,
      date: '2026-01-01',
      annotated: message !== null,
    });
    const shown = [tag('v1'), tag('v2', 'Second')];
    expect(keepIfSame(shown, [tag('v1'), tag('v2', 'Second')])).toBe(shown);
    const moved = [tag('v1'), tag('v2', 'Second, again')];
    expect(keepIfSame(shown, moved)).toBe(moved);
    const empty: GitTag[] = [];
    expect(keepIfSame(empty, [])).toBe(empty);
  });
});
