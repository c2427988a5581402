import { describe, expect, it } from 'vitest';
import type { CommitInfo } from '../api/types';
import { appendPage, firstPage, goalAfter, nearEnd, reloadLimit, wantsPage } from './paging';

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

describe('paging by shown rows', () => {
  const idle = { hasMore: true, loading: false, failed: false, busy: false };
  it.each([
    ['below the goal', { ...idle, shown: 10, goal: 60 }, true],
    ['goal reached', { ...idle, shown: 60, goal: 60 }, false],
    ['history ended', { ...idle, shown: 10, goal: 60, hasMore: false }, false],
    ['a page on its way', { ...idle, shown: 10, goal: 60, loading: true }, false],
    ['the last page failed', { ...idle, shown: 10, goal: 60, failed: true }, false],
    ['an operation runs', { ...idle, shown: 10, goal: 60, busy: true }, false],
  ])('%s: loads another page: %s', (_, state, expected) => {
    expect(wantsPage(state)).toBe(expected);
  });

  it('asks for one page of rows beyond what is shown, never less than asked before', () => {
    expect(goalAfter(11, 0)).toBe(61);
    expect(goalAfter(11, 90)).toBe(90);
  });

  it.each([
    // list height, scroll top, view height, near
    [10_000, 0, 600, false],
    [10_000, 8_200, 600, true],
    [10_000, 8_000, 600, false],
    [1_000, 0, 100, false],
    [1_000, 720, 50, true],
  ])('a %d px list at %d in a %d px view is near its end: %s', (list, top, view, near) => {
    expect(nearEnd(list, top, view)).toBe(near);
  });
});
