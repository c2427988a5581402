import { describe, expect, it } from 'vitest';
import type { GitBranch, IntegrationRepository } from '../api/types';
import {
  branchesClash,
  canCreate,
  canGenerate,
  canRetryAssignment,
  draftRemote,
  initialTarget,
  localSource,
  normalBranch,
  normalRepositoryUrl,
  otherOfTwo,
  remoteMatches,
  repositoryOption,
  type ReviewForm,
} from './reviewCreate';

const repository: IntegrationRepository = {
  id: '7',
  name: 'app',
  fullName: 'team/app',
  description: '',
  cloneUrl: 'https://git.example.org/team/app.git',
  sshUrl: 'git@git.example.org:team/app.git',
  webUrl: '',
  updatedAt: '',
  private: false,
};

const remote = (fetch: string, push = fetch) => ({
  name: 'origin',
  fetch_url: fetch,
  push_url: push,
});
const local = (name: string, current = false, isRemote = false): GitBranch => ({
  name,
  current,
  remote: isRemote,
  upstream: null,
});

describe('normal forms', () => {
  it.each([
    ['  main ', 'main'],
    ['refs/heads/feature/x', 'feature/x'],
    [' refs/heads/main', 'main'],
    ['refs/remotes/origin/main', 'refs/remotes/origin/main'],
    ['heads/refs/heads/x', 'heads/refs/heads/x'],
  ])('branch %j is %j', (name, expected) => expect(normalBranch(name)).toBe(expected));

  it.each([
    ['https://h/team/app.git', 'https://h/team/app'],
    ['https://h/team/app.git/', 'https://h/team/app'],
    [' https://h/team/app/ ', 'https://h/team/app'],
    ['https://h/team/app.git.git', 'https://h/team/app.git'],
    ['git@h:team/app.git', 'git@h:team/app'],
  ])('URL %j is %j', (url, expected) => expect(normalRepositoryUrl(url)).toBe(expected));
});

describe('the local remote of the hosted repository', () => {
  it.each([
    ['the clone URL without ".git"', remote('https://git.example.org/team/app'), true],
    ['the SSH URL with a slash', remote('git@git.example.org:team/app.git/'), true],
    ['only the push URL', remote('https://other/x', 'https://git.example.org/team/app/'), true],
    ['another repository', remote('https://git.example.org/team/app2.git'), false],
  ])('%s', (_, candidate, expected) => expect(remoteMatches(candidate, repository)).toBe(expected));

  it('the AI draft takes the first remote whose fetch URL matches', () => {
    const pushOnly = { ...remote('https://other/x', repository.cloneUrl), name: 'push-only' };
    const upstream = { ...remote(repository.sshUrl), name: 'upstream' };
    expect(draftRemote([pushOnly, upstream], repository)?.name).toBe('upstream');
    expect(draftRemote([pushOnly], repository)).toBeNull();
  });
});

describe('preselected branches', () => {
  it('targets the default branch only when it is listed', () => {
    expect(initialTarget(['main', 'dev'], 'main')).toBe('main');
    expect(initialTarget(['dev'], 'main')).toBe('');
  });

  it.each([
    ['the hosted local feature branch', [local('feature', true)], 'feature'],
    ['nothing when on the target', [local('main', true)], ''],
    ['nothing for an unpushed branch', [local('spike', true)], ''],
    ['nothing for a remote-tracking current entry', [local('feature', true, true)], ''],
  ])('source from the local clone: %s', (_, branches, expected) => {
    expect(localSource(branches, ['main', 'feature'], 'main')).toBe(expected);
  });

  it.each([
    [['main', 'dev'], 'main', 'dev'],
    [['main', 'dev'], '', ''],
    [['main', 'dev', 'x'], 'main', ''],
    [['refs/heads/main', 'dev'], 'main', 'dev'],
  ])('of %j with target %j the other is %j', (branches, target, expected) => {
    expect(otherOfTwo(branches, target)).toBe(expected);
  });

  it.each([
    ['main', 'refs/heads/main', true],
    [' main', 'main ', true],
    ['', '', false],
    ['dev', 'main', false],
  ])('%j against %j clashes: %s', (source, target, expected) => {
    expect(branchesClash(source, target)).toBe(expected);
  });
});

describe('when the dialog may generate and create', () => {
  const ready: ReviewForm = {
    generating: false,
    creating: false,
    created: false,
    repositoriesLoading: false,
    branchesLoading: false,
    branchError: '',
    repositoryId: '7',
    branches: ['main', 'feature'],
    source: 'feature',
    target: 'main',
    title: 'Add x',
  };

  it.each([
    ['ready', {}, true, true],
    ['a blank title', { title: '  ' }, false, true],
    ['the same branch in another form', { source: 'refs/heads/main' }, false, false],
    ['a source not in the list', { source: 'gone' }, false, true],
    ['a listed source with its prefix', { source: 'refs/heads/feature' }, true, true],
    ['branches loading', { branchesLoading: true }, false, false],
    ['a branch error', { branchError: 'x' }, false, true],
    ['repositories loading', { repositoriesLoading: true }, false, true],
    ['an AI draft running', { generating: true }, false, false],
    ['the request already created', { created: true }, false, false],
  ] as const)('%s', (_, change, create, generate) => {
    const form = { ...ready, ...change };
    expect(canCreate(form)).toBe(create);
    expect(canGenerate(form)).toBe(generate);
  });

  it('offers only the assignment once the request exists', () => {
    expect(canRetryAssignment({ ...ready, created: true })).toBe(true);
    expect(canRetryAssignment({ ...ready, created: true, creating: true })).toBe(false);
    expect(canRetryAssignment(ready)).toBe(false);
  });
});

it.each([
  ['team/app', 'app', 'team'],
  ['group/sub/app', 'app', 'group/sub'],
  ['app', 'app', 'Gitea'],
  ['/app', 'app', 'Gitea'],
])('repository option of %j', (fullName, label, group) => {
  expect(repositoryOption({ ...repository, fullName }, 'Gitea')).toEqual({
    value: '7',
    label,
    group,
  });
});
