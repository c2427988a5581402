import { describe, expect, it } from 'vitest';
import { issue } from '../testing/hosting';
import {
  applyIssuePage,
  assigneeNames,
  closeOffered,
  filterIssues,
  groupIssues,
  issueRows,
  issueStates,
  mergeById,
  NO_FILTERS,
  putFirst,
  repositoryNames,
  sourceKey,
  stateApplicable,
} from './issues';

describe('the source key', () => {
  it('writes an absent account id as null', () => {
    const github = {
      id: 'github',
      provider: 'github',
      label: 'GitHub',
      baseUrl: 'https://github.com',
    } as const;
    expect(sourceKey(github)).toBe('["github","github",null,"https://github.com"]');
    const azure = {
      ...github,
      id: 'azure-devops:o1',
      provider: 'azure-devops',
      accountId: 'o1',
    } as const;
    expect(sourceKey(azure)).toBe('["azure-devops:o1","azure-devops","o1","https://github.com"]');
  });
});

describe('pages', () => {
  it('merges by id: a repeated entry replaces the first copy in its place', () => {
    const merged = mergeById(
      [issue('a'), issue('b'), issue('c')],
      [issue('d'), issue('b', { title: 'new' }), issue('d', { title: 'again' })],
    );
    expect(merged.map((entry) => [entry.id, entry.title])).toEqual([
      ['a', 'Issue a'],
      ['b', 'new'],
      ['c', 'Issue c'],
      ['d', 'again'],
    ]);
  });

  it('"Load more" appends and a refresh shows only the first page again', () => {
    const first = applyIssuePage(
      { issues: [], nextCursor: null },
      { issues: [issue('1')], nextCursor: 'c1' },
      false,
    );
    const more = applyIssuePage(first, { issues: [issue('2')], nextCursor: null }, true);
    expect(more).toEqual({ issues: [issue('1'), issue('2')], nextCursor: null });
    const refreshed = applyIssuePage(more, { issues: [issue('1')], nextCursor: 'c1' }, false);
    expect(refreshed).toEqual(first);
  });

  it('puts a created issue first, replacing an older copy', () => {
    const list = putFirst([issue('a'), issue('b')], issue('b', { title: 'fresh' }));
    expect(list.map((entry) => entry.title)).toEqual(['fresh', 'Issue a']);
  });
});

describe('filters', () => {
  const issues = [
    issue('1', { title: 'Crash on start', labels: ['Bug'], assignees: ['zoe'] }),
    issue('2', { repositoryName: 'team/api', state: 'closed', author: 'Bob' }),
    issue('3', { repositoryName: '', title: 'Loose' }),
    issue('42'),
  ];
  it.each([
    ['nothing set shows all', {}, ['1', '2', '3', '42']],
    ['repository', { repositoryFilter: 'team/api' }, ['2']],
    ['state', { stateFilter: 'open' }, ['1', '3', '42']],
    ['search in labels, any case, trimmed', { query: '  bUG ' }, ['1']],
    ['search in assignees', { query: 'zoe' }, ['1']],
    ['search in the author', { query: 'bob' }, ['2']],
    ['search in the number', { query: '42' }, ['42']],
    ['search across fields in one text', { query: 'start 1 team/app' }, ['1']],
    ['all filters together', { stateFilter: 'closed', query: 'crash' }, []],
  ])('%s', (_, change, expected) => {
    expect(filterIssues(issues, { ...NO_FILTERS, ...change }).map((entry) => entry.id)).toEqual(
      expected,
    );
  });

  it('offers repositories and states in plain sort order, each once', () => {
    const list = [
      issue('1', { repositoryName: 'b', state: 'open' }),
      issue('2', { repositoryName: 'B', state: 'Active' }),
      issue('3', { repositoryName: 'b', state: 'open' }),
    ];
    expect(repositoryNames(list)).toEqual(['B', 'b']);
    expect(issueStates(list)).toEqual(['Active', 'open']);
  });

  it('groups by repository in sort order, keeping list order inside', () => {
    const list = [
      issue('1', { repositoryName: 'z' }),
      issue('2', { repositoryName: '' }),
      issue('3', { repositoryName: 'z' }),
    ];
    expect(
      groupIssues(list).map((group) => [group.repository, group.issues.map((entry) => entry.id)]),
    ).toEqual([
      ['', ['2']],
      ['z', ['1', '3']],
    ]);
  });

  it('lays the groups out as rows, a collapsed group as its header alone', () => {
    const groups = groupIssues([
      issue('1', { repositoryName: 'a' }),
      issue('2', { repositoryName: 'b' }),
      issue('3', { repositoryName: 'a' }),
    ]);
    const rows = issueRows(groups, (repository) => repository === 'b');
    expect(
      rows.map((row) => (row.kind === 'group' ? `${row.repository}:${row.count}` : row.issue.id)),
    ).toEqual(['a:2', '1', '3', 'b:1']);
  });
});

describe('states and saved assignees', () => {
  it('hides "Close issue" once closed in this run, whatever state the service answered', () => {
    expect(closeOffered(issue('1'), undefined)).toBe(true);
    expect(closeOffered(issue('1', { state: 'closed' }), undefined)).toBe(false);
    expect(closeOffered(issue('1', { state: 'resolved' }), 'resolved')).toBe(false);
    expect(closeOffered(issue('1', { state: 'reopened' }), 'resolved')).toBe(true);
  });

  it('applies only a listed state other than the current one', () => {
    const item = issue('1', { state: 'New' });
    expect(stateApplicable(['New', 'Done'], 'Done', item)).toBe(true);
    expect(stateApplicable(['New', 'Done'], 'New', item)).toBe(false);
    expect(stateApplicable([], 'Done', item)).toBe(false);
  });

  it('names assignees by display name for Azure DevOps and by login elsewhere', () => {
    const users = [
      { id: '1', username: 'ann', name: 'Ann A' },
      { id: '2', username: '', name: 'Bo' },
      { id: '3', username: 'cy', name: '' },
    ];
    expect(assigneeNames('azure-devops', users)).toEqual(['Ann A', 'Bo', 'cy']);
    expect(assigneeNames('gitlab', users)).toEqual(['ann', 'Bo', 'cy']);
  });
});
