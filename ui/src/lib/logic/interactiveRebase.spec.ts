import { describe, expect, it } from 'vitest';
import type { GitBranch } from '../api/types';
import {
  canStart,
  checkPlan,
  initialBase,
  moveRow,
  type PlanRow,
  planRows,
  planSteps,
} from './interactiveRebase';

const branch = (name: string, current = false): GitBranch => ({
  name,
  current,
  remote: name.includes('/'),
  upstream: null,
});

describe('the initial base', () => {
  const all = [
    branch('main'),
    branch('feature', true),
    branch('origin/main'),
    branch('origin/feature'),
  ];
  it.each([
    ['the upstream before main', 'origin/feature', 'feature', all, 'origin/feature'],
    ['origin/main without an upstream', null, 'feature', all, 'origin/main'],
    ['main skipped on main itself', null, 'main', [branch('main', true), branch('dev')], 'dev'],
    ['master when there is no main', '', 'x', [branch('x', true), branch('master')], 'master'],
    ['none with one branch', null, 'only', [branch('only', true)], ''],
    ['a missing upstream skipped', 'origin/gone', 'feature', all, 'origin/main'],
  ])('%s', (_name, upstream, current, branches, expected) => {
    expect(initialBase(upstream, current, branches)).toBe(expected);
  });
});

describe('the plan', () => {
  const commits = ['a', 'b', 'c'].map((hash) => ({
    hash,
    short_hash: hash,
    summary: `commit ${hash}`,
    author_name: 'Ada',
    date: '2026-01-01T00:00:00Z',
  }));
  const rows = planRows(commits);
  const acting = (...actions: PlanRow['action'][]) =>
    rows.map((row, index) => ({ ...row, action: actions[index] }));

  it('starts with every commit picked under its summary, oldest first', () => {
    expect(rows.map((row) => [row.hash, row.action, row.message])).toEqual([
      ['a', 'pick', 'commit a'],
      ['b', 'pick', 'commit b'],
      ['c', 'pick', 'commit c'],
    ]);
  });

  it('moves a row by swapping with its neighbour, never past an end', () => {
    expect(moveRow(rows, 0, 1).map((row) => row.hash)).toEqual(['b', 'a', 'c']);
    expect(moveRow(rows, 0, -1).map((row) => row.hash)).toEqual(['a', 'b', 'c']);
    expect(moveRow(rows, 2, 1).map((row) => row.hash)).toEqual(['a', 'b', 'c']);
  });

  it.each([
    ['fixup first', acting('fixup', 'pick', 'pick'), { kept: 3, invalidSquash: true }],
    ['squash after drops only', acting('drop', 'squash', 'pick'), { kept: 2, invalidSquash: true }],
    ['squash after a pick', acting('pick', 'drop', 'squash'), { kept: 2, invalidSquash: false }],
    ['all dropped', acting('drop', 'drop', 'drop'), { kept: 0, invalidSquash: false }],
  ])('%s', (_name, plan, expected) => {
    expect(checkPlan(plan)).toMatchObject(expected);
  });

  it('refuses a fixup in first place until a pick moves above it', () => {
    const plan = acting('fixup', 'pick', 'pick');
    expect(canStart(plan, 'main', false)).toBe(false);
    expect(canStart(moveRow(plan, 0, 1), 'main', false)).toBe(true);
  });

  it('keeps Start off for blank rewords, no base, nothing kept or a blocked dialog', () => {
    const blank = acting('reword', 'pick', 'pick');
    blank[0].message = '   ';
    expect(checkPlan(blank).invalidReword).toBe(true);
    expect(canStart(blank, 'main', false)).toBe(false);
    expect(canStart(rows, '', false)).toBe(false);
    expect(canStart(rows, 'main', true)).toBe(false);
    expect(canStart([], 'main', false)).toBe(false);
    expect(canStart(acting('drop', 'drop', 'drop'), 'main', false)).toBe(false);
  });

  it('sends a reword trimmed and every other step with a null message', () => {
    const plan = acting('reword', 'squash', 'drop');
    plan[0].message = '  better message  ';
    expect(planSteps(plan)).toEqual([
      { hash: 'a', action: 'reword', message: 'better message' },
      { hash: 'b', action: 'squash', message: null },
      { hash: 'c', action: 'drop', message: null },
    ]);
  });
});
