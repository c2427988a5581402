import { describe, expect, it } from 'vitest';
import {
  remoteForRequest,
  remoteIdentity,
  requestIsRepository,
  requestMatchesIdentity,
  servingSource,
  sourceMatchesIdentity,
} from './remoteIdentity';

describe('remote identity', () => {
  it.each([
    ['scp form', 'git@github.com:Owner/Name.git', 'github.com', 'owner/name', ''],
    ['https', ' https://GitHub.com/owner/name.git/ ', 'github.com', 'owner/name', ''],
    ['no scheme', 'gitea.example/team/sub/app', 'gitea.example', 'team/sub/app', ''],
    ['ssh url with port is not scp', 'ssh://git@host:2222/o/r.git', 'host', 'o/r', ''],
    ['.GIT any case, once', 'https://h/o/r.git.GIT', 'h', 'o/r.git', ''],
    [
      'azure _git',
      'https://org@dev.azure.com/Org/Proj/_git/Repo',
      'dev.azure.com',
      'proj/repo',
      'org',
    ],
    [
      'azure _git on own server',
      'https://tfs.example/coll/proj/_git/repo',
      'tfs.example',
      'proj/repo',
      '',
    ],
    [
      'azure ssh v3',
      'git@ssh.dev.azure.com:v3/Org/Proj/Repo',
      'ssh.dev.azure.com',
      'proj/repo',
      'org',
    ],
    ['v3 with too few segments', 'git@h:v3/org/proj', 'h', 'v3/org/proj', ''],
    ['_git first is a plain path', 'https://h/_git/repo', 'h', '_git/repo', ''],
    ['_git last is a plain path', 'https://h/proj/_git', 'h', 'proj/_git', ''],
  ])('%s', (_name, url, host, repository, organization) => {
    expect(remoteIdentity(url)).toEqual({ host, repository, organization });
  });

  it.each([[''], ['   '], ['http://'], ['https://exa mple.com/o/r']])('%j gives none', (url) => {
    expect(remoteIdentity(url)).toBeNull();
  });

  it('scp and web forms of one repository agree', () => {
    expect(remoteIdentity('git@gitea.example:owner/name.git')?.repository).toBe(
      remoteIdentity('https://gitea.example/owner/name.git')?.repository,
    );
  });
});

describe('account matching a remote', () => {
  const id = (url: string) => remoteIdentity(url)!;
  it.each([
    ['same host', 'gitea', 'https://gitea.example', 'https://gitea.example/o/r', true],
    ['other host', 'gitea', 'https://gitea.example', 'https://github.com/o/r', false],
    ['ssh. only counts for Azure', 'gitlab', 'https://gitlab.com', 'git@ssh.gitlab.com:o/r', false],
    ['unparsable base', 'github', 'not a url', 'https://github.com/o/r', false],
    [
      'azure ssh, same org',
      'azure-devops',
      'https://dev.azure.com/Org/',
      'git@ssh.dev.azure.com:v3/org/p/r',
      true,
    ],
    [
      'azure ssh, other org',
      'azure-devops',
      'https://dev.azure.com/other',
      'git@ssh.dev.azure.com:v3/org/p/r',
      false,
    ],
    [
      'azure base without org',
      'azure-devops',
      'https://dev.azure.com/',
      'https://dev.azure.com/org/p/_git/r',
      true,
    ],
    [
      'azure own server: org from host label',
      'azure-devops',
      'https://org.visualstudio.com',
      'https://org.visualstudio.com/p/_git/r',
      true,
    ],
  ])('%s', (_name, provider, baseUrl, url, expected) => {
    expect(sourceMatchesIdentity({ provider: provider as 'gitea', baseUrl }, id(url))).toBe(
      expected,
    );
  });

  it('takes origin first, skips remotes that do not parse, and the first served one', () => {
    const sources = [
      { id: 'github', provider: 'github' as const, baseUrl: 'https://github.com' },
      { id: 'gitea', provider: 'gitea' as const, baseUrl: 'https://gitea.example' },
    ];
    const found = servingSource(
      [
        { name: 'upstream', fetch_url: 'https://github.com/up/app.git' },
        { name: 'broken', fetch_url: '' },
        { name: 'origin', fetch_url: 'git@gitea.example:me/app.git' },
      ],
      sources,
    );
    expect(found?.source.id).toBe('gitea');
    expect(found?.identity.repository).toBe('me/app');
    expect(
      servingSource([{ name: 'origin', fetch_url: 'https://else.example/a/b' }], sources),
    ).toBeNull();
  });
});

describe('requests of a repository', () => {
  it.each([
    ['equal', 'Owner/Name', 'owner/name', true],
    ['slashes and .git', '/owner/name.git/', 'owner/name', true],
    ['identity longer', 'name', 'group/sub/name', true],
    ['name longer', 'group/owner/name', 'owner/name', true],
    ['a fork: same last segment', 'other/name', 'owner/name', true],
    ['other repository', 'owner/other', 'owner/name', false],
    ['partial segment', 'owner/ame', 'owner/name', false],
    ['empty name', ' / ', 'owner/name', false],
  ])('badge count: %s', (_name, repositoryName, identity, expected) => {
    expect(requestMatchesIdentity(repositoryName, identity)).toBe(expected);
  });

  it('the local clone must agree on the whole name, not the last segment alone', () => {
    const identity = remoteIdentity('https://gitea.example/owner/name.git')!;
    expect(requestIsRepository('owner/name', identity)).toBe(true);
    expect(requestIsRepository('name', identity)).toBe(true);
    expect(requestIsRepository('other/name', identity)).toBe(false);
  });

  it('finds the remote of the request on the account host, origin first', () => {
    const remotes = [
      { name: 'fork', fetch_url: 'https://gitea.example/owner/name.git' },
      { name: 'origin', fetch_url: 'https://github.com/owner/name.git' },
    ];
    expect(remoteForRequest(remotes, 'gitea.example', 'owner/name')?.name).toBe('fork');
    expect(remoteForRequest(remotes, 'github.com', 'owner/name')?.name).toBe('origin');
    expect(remoteForRequest(remotes, '', 'owner/name')).toBeNull();
    expect(remoteForRequest(remotes, 'gitea.example', 'other/name')).toBeNull();
  });
});
