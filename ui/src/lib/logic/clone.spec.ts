import { describe, expect, it } from 'vitest';
import type { IntegrationRepository } from '../api/types';
import {
  canClone,
  cloneOptions,
  DEFAULT_CLONE_FORM,
  filterRepositories,
  groupRepositories,
  repositoryDate,
  sortRepositories,
  suggestedName,
  thumbHeight,
  type CloneForm,
} from './clone';

const form = (change: Partial<CloneForm>): CloneForm => ({ ...DEFAULT_CLONE_FORM, ...change });

describe('suggested folder name of a URL', () => {
  it.each([
    ['https://example.org/team/app.git/?ref=x', 'app'],
    ['https://example.org/team/APP.GIT', 'APP'],
    ['https://example.org/team/app/', 'app'],
    ['git@example.org:team/tool.git', 'tool'],
    ['git@example.org:tool.git#main', 'tool'],
    ['C:\\repos\\local\\', 'local'],
    ['/srv/git/bare.git', 'bare'],
    ['  https://example.org/a/b c.git  ', 'b c'],
    ['https://example.org/team/app.git.git', 'app.git'],
    ['', ''],
    ['///', ''],
  ])('%s suggests %s', (url, name) => {
    expect(suggestedName(url)).toBe(name);
  });
});

describe('clone options from the form', () => {
  it('keeps the defaults when nothing is ticked, whatever the hidden fields hold', () => {
    expect(cloneOptions(form({ branch: 'dev', flags: '--single-branch', paths: 'src' }))).toEqual({
      branch: null,
      blobless: false,
      customFlags: '',
      shallowDepth: null,
      shallowSince: null,
      sparse: false,
      sparsePaths: [],
    });
  });

  it('maps a shallow clone by depth with branch and flags', () => {
    const options = cloneOptions(
      form({ shallow: true, branch: '  dev ', depth: '3', flags: ' --single-branch ' }),
    );
    expect(options).toMatchObject({
      branch: 'dev',
      customFlags: '--single-branch',
      shallowDepth: 3,
      shallowSince: null,
    });
  });

  it('maps a shallow clone by date and a blank branch to the default branch', () => {
    const options = cloneOptions(
      form({ shallow: true, branch: '   ', historyMode: 'date', since: '2024-05-01' }),
    );
    expect(options).toMatchObject({ branch: null, shallowDepth: null, shallowSince: '2024-05-01' });
  });

  it('trims, de-duplicates and drops blank sparse lines; blobless only with sparse', () => {
    const options = cloneOptions(
      form({ sparse: true, blobless: true, paths: 'src/\n  src/  \n\n docs\r\n' }),
    );
    expect(options.sparsePaths).toEqual(['src/', 'docs']);
    expect(options.blobless).toBe(true);
    expect(cloneOptions(form({ blobless: true })).blobless).toBe(false);
  });
});

describe('when Clone is enabled', () => {
  it.each([
    ['url and parent', 'u', 'p', form({}), false, true],
    ['blank url', '  ', 'p', form({}), false, false],
    ['blank parent', 'u', ' ', form({}), false, false],
    ['busy', 'u', 'p', form({}), true, false],
    ['depth 0', 'u', 'p', form({ shallow: true, depth: '0' }), false, false],
    ['depth 1.5', 'u', 'p', form({ shallow: true, depth: '1.5' }), false, false],
    ['depth 2', 'u', 'p', form({ shallow: true, depth: '2' }), false, true],
    ['empty date', 'u', 'p', form({ shallow: true, historyMode: 'date' }), false, false],
    [
      'a date',
      'u',
      'p',
      form({ shallow: true, historyMode: 'date', since: '2024-01-01' }),
      false,
      true,
    ],
    ['depth 0 while not shallow', 'u', 'p', form({ depth: '0' }), false, true],
  ])('%s', (_case, url, parent, values, busy, expected) => {
    expect(canClone(url, parent, values, busy)).toBe(expected);
  });
});

const repository = (fullName: string, description = ''): IntegrationRepository => ({
  id: fullName,
  name: fullName.split('/').pop() ?? fullName,
  fullName,
  description,
  cloneUrl: `https://example.org/${fullName}.git`,
  sshUrl: '',
  webUrl: '',
  updatedAt: '',
  private: false,
});

describe('integration repository list', () => {
  const list = [
    repository('team/app10'),
    repository('Team/app2', 'Build Tools'),
    repository('solo'),
  ];

  it('sorts numerically without regard to case', () => {
    expect(sortRepositories(list, 'en').map((entry) => entry.fullName)).toEqual([
      'solo',
      'Team/app2',
      'team/app10',
    ]);
  });

  it('searches name and description', () => {
    expect(filterRepositories(list, ' build ').map((entry) => entry.fullName)).toEqual([
      'Team/app2',
    ]);
    expect(filterRepositories(list, '')).toHaveLength(3);
  });

  it('groups by project, with the rest under the given label', () => {
    const groups = groupRepositories(list, 'Other repositories');
    expect(groups.map((group) => [group.project, group.repositories.length])).toEqual([
      ['team', 1],
      ['Team', 1],
      ['Other repositories', 1],
    ]);
  });

  it('shows no date for empty or invalid values', () => {
    expect(repositoryDate('', 'en')).toBe('');
    expect(repositoryDate('not a date', 'de')).toBe('');
    expect(repositoryDate('2024-03-05T10:00:00Z', 'en')).toBe('Mar 5, 2024');
  });

  it('keeps the scrollbar thumb at least 28 px high', () => {
    expect(thumbHeight(200, 100, 10000)).toBe(28);
    expect(thumbHeight(200, 100, 400)).toBe(50);
  });
});
