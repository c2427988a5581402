import { beforeEach, describe, expect, it } from 'vitest';
import type { GitRemote } from '../api/types';
import { defaultIntegrations } from '../logic/integrations';
import { noTimeLimit } from '../logic/timeLimit';
import { giteaIntegrations, review } from '../testing/reviews';
import { memoryStore, shellHarness, type Handler } from '../testing/shell';
import { PullRequestBadges } from './pullRequestBadges.svelte';

const remote = (name: string, url: string): GitRemote => ({ name, fetch_url: url, push_url: url });

const REMOTES: Record<string, GitRemote[]> = {
  '/a': [
    remote('upstream', 'https://github.com/x/a.git'),
    remote('origin', 'git@127.0.0.1:owner/a.git'),
  ],
  '/b': [remote('origin', 'http://127.0.0.1:3000/owner/b')],
  '/elsewhere': [remote('origin', 'https://example.test/owner/c.git')],
};

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

let store: Map<string, string>;
beforeEach(() => void (store = memoryStore()));

function setup(
  handlers: Record<string, Handler> = {},
  integrations = giteaIntegrations(),
  paths = ['/a', '/b', '/elsewhere'],
) {
  const shell = shellHarness({
    list_remotes: (args) => {
      const path = String(args.path);
      return path in REMOTES
        ? Promise.resolve(REMOTES[path])
        : Promise.reject('Not a Git repository');
    },
    list_integration_review_requests: () =>
      Promise.resolve([
        review({ repositoryName: 'owner/a' }),
        review({ repositoryName: 'fork/a' }),
        review({ repositoryName: 'owner/b' }),
        review({ repositoryName: 'owner/other' }),
      ]),
    ...handlers,
  });
  const badges = new PullRequestBadges({
    call: shell.call,
    loadCredential: () => Promise.resolve({ username: 'oauth2', password: 'tok', mode: 'token' }),
    integrations: () => integrations,
    paths: () => paths,
    language: () => 'en',
    limit: noTimeLimit,
  });
  return { ...shell, badges };
}

describe('pull-request badges', () => {
  it('counts per repository with one list call per account, and caches the result', async () => {
    const shell = setup({}, giteaIntegrations(), ['/a', '/b', '/elsewhere', '/broken']);
    await shell.badges.sync();
    expect(shell.commands('list_integration_review_requests')).toHaveLength(1);
    expect(shell.badges.badges).toEqual({
      '/a': { status: 'ready', count: 2, sourceId: 'gitea', repository: 'owner/a', message: '' },
      '/b': { status: 'ready', count: 1, sourceId: 'gitea', repository: 'owner/b', message: '' },
      '/elsewhere': {
        status: 'unavailable',
        count: 0,
        sourceId: '',
        repository: '',
        message: 'No matching integration for this remote.',
      },
      '/broken': {
        status: 'error',
        count: 0,
        sourceId: '',
        repository: '',
        message: 'Not a Git repository',
      },
    });
    const cached = JSON.parse(store.get('quarn.pull-request-badges.v1') ?? '{}') as {
      badges: Record<string, { count: number }>;
    };
    expect(cached.badges['/a'].count).toBe(2);
  });

  it('without an account every badge is unavailable and nothing is sent', async () => {
    const shell = setup({}, defaultIntegrations());
    await shell.badges.sync();
    expect(shell.sent).toEqual([]);
    expect(shell.badges.badges['/a']).toMatchObject({
      status: 'unavailable',
      message: 'No matching integration configured.',
    });
  });

  it('restores cached ready counts at once after a start, then refreshes', async () => {
    const first = setup();
    await first.badges.sync();
    let release: (value: unknown) => void = () => undefined;
    const second = setup({
      list_integration_review_requests: () => new Promise((resolve) => (release = resolve)),
    });
    const refreshing = second.badges.sync();
    expect(second.badges.badges['/a']).toMatchObject({ status: 'ready', count: 2 });
    await settle();
    release([]);
    await refreshing;
    expect(second.badges.badges['/a']).toMatchObject({ status: 'ready', count: 0 });
  });

  it('a failed refresh keeps the last count with the reason; the same keys do not refresh again', async () => {
    let fail = false;
    const shell = setup({
      list_integration_review_requests: () =>
        fail
          ? Promise.reject('Gitea returned 502.')
          : Promise.resolve([review({ repositoryName: 'owner/b' })]),
    });
    await shell.badges.sync();
    await shell.badges.sync();
    expect(shell.commands('list_integration_review_requests')).toHaveLength(1);
    fail = true;
    await shell.badges.refresh();
    expect(shell.badges.badges['/b']).toEqual({
      status: 'ready',
      count: 1,
      sourceId: 'gitea',
      repository: 'owner/b',
      message: 'Gitea returned 502.',
    });
  });

  it('a missing token fails the account group', async () => {
    const shell = setup();
    const badges = new PullRequestBadges({
      call: shell.call,
      loadCredential: () => Promise.resolve(null),
      integrations: () => giteaIntegrations(),
      paths: () => ['/b'],
      language: () => 'de',
      limit: noTimeLimit,
    });
    await badges.sync();
    expect(badges.badges['/b']).toMatchObject({
      status: 'error',
      message: 'Kein Integrationstoken gespeichert.',
    });
  });

  it('drops the answers of a run that a newer one replaced', async () => {
    const answers: ((value: unknown) => void)[] = [];
    const shell = setup(
      {
        list_integration_review_requests: () => new Promise((resolve) => answers.push(resolve)),
      },
      giteaIntegrations(),
      ['/b'],
    );
    const first = shell.badges.refresh();
    await settle();
    const second = shell.badges.refresh();
    await settle();
    answers[1]([]);
    await second;
    answers[0]([review({ repositoryName: 'owner/b' })]);
    await first;
    expect(shell.badges.badges['/b'].count).toBe(0);
  });

  it('the timer skips its turn while a refresh runs', () => {
    let tick = () => undefined as void;
    const shell = setup({ list_integration_review_requests: () => new Promise(() => undefined) });
    const badges = new PullRequestBadges({
      call: shell.call,
      loadCredential: () => Promise.resolve({ username: 'u', password: 't', mode: 'token' }),
      integrations: () => giteaIntegrations(),
      paths: () => ['/b'],
      language: () => 'en',
      limit: noTimeLimit,
      every: (run) => ((tick = run), () => undefined),
    });
    badges.start();
    void badges.sync();
    tick();
    expect(shell.commands('list_remotes')).toHaveLength(1);
    badges.stop();
  });
});
