import { describe, expect, it } from 'vitest';
import type { CommitInfo } from '../api/types';
import { appendPage, firstPage, reloadLimit } from './paging';

const commits = (count: number, from = 0): CommitInfo[] =>
  Array.from({ length: count }, (_, index) => ({
    hash: `h${from + index}`,
    short_hash: `h${from + index}`,
    summary: '',
    author_name: '',
    author_email: '',
    date: '',
    refs: [],
    parents: [],
    files: [],
    has_note: false,
  }));

describe('commit pages', () => {
  it.each([
    [50, 51, 50, false],
    [51, 51, 50, true],
  ])('%d commits asked with limit %d show %d, more: %s', (total, limit, shown, more) => {
    const page = firstPage(commits(total), limit);
    expect(page.commits).toHaveLength(shown);
    expect(page.hasMore).toBe(more);
    expect(page.newestHash).toBe('h0');
  });

  it('shows all 75 loaded commits after a reload and offers no further page', () => {
    const limit = reloadLimit(75);
    expect(limit).toBe(76);
    const page = firstPage(commits(75), limit);
    expect(page.commits).toHaveLength(75);
    expect(page.hasMore).toBe(false);
  });

  it('appends up to 50 and drops commits already shown', () => {
    const next = appendPage(commits(50), commits(51, 48));
    expect(next.commits).toHaveLength(98);
    expect(next.hasMore).toBe(true);
    expect(new Set(next.commits.map((commit) => commit.hash)).size).toBe(98);
  });
});
