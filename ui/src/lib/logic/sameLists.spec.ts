import { describe, expect, it } from 'vitest';
import type { CommitInfo, RepositoryFileEntry } from '../api/types';
import { sameCommits, sameFiles } from './sameLists';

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
});
