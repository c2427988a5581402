import { beforeEach, describe, expect, it } from 'vitest';
import type { IntegrationReviewRequest } from '../api/types';
import { AI_DEFAULTS } from '../logic/aiSettings';
import type { IntegrationSource } from '../logic/integrations';
import { hostedRepository, token } from '../testing/hosting';
import { memoryStore, shellHarness, type Handler } from '../testing/shell';
import { ReviewCreateDialogState } from './reviewCreateDialog.svelte';

const GITEA: IntegrationSource = {
  id: 'gitea',
  provider: 'gitea',
  label: 'Gitea',
  baseUrl: 'https://git.example.org',
};
const APP = hostedRepository('team/app');
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const request = (number = 12): IntegrationReviewRequest => ({
  id: `gitea:team/app:${number}`,
  number,
  provider: 'gitea',
  repositoryId: 'team/app',
  repositoryName: 'team/app',
  title: 't',
  description: '',
  author: 'me',
  state: 'open',
  sourceBranch: 'feature',
  targetBranch: 'main',
  webUrl: '',
  createdAt: '',
  updatedAt: '',
});

const localClone = {
  list_remotes: () =>
    Promise.resolve([
      { name: 'origin', fetch_url: 'https://git.example.org/team/app', push_url: '' },
    ]),
  list_branches: () =>
    Promise.resolve([
      { name: 'main', current: false, remote: false, upstream: null },
      { name: 'feature', current: true, remote: false, upstream: 'origin/feature' },
    ]),
};

function setup(handlers: Record<string, Handler>, localRepositoryPath = '/work/app') {
  const shell = shellHarness({
    list_integration_repositories: () => Promise.resolve([APP]),
    list_integration_repository_branches: () =>
      Promise.resolve({ branches: ['main', 'feature', 'old'], defaultBranch: 'main' }),
    ...handlers,
  });
  const created: IntegrationReviewRequest[] = [];
  const dialog = new ReviewCreateDialogState({
    call: shell.call,
    loadCredential: () => Promise.resolve(token),
    source: GITEA,
    aiSettings: () => ({
      ...AI_DEFAULTS,
      provider: 'custom',
      customBaseUrl: 'http://127.0.0.1:9/v1',
      customModel: 'm',
    }),
    localRepositoryPath,
    language: () => 'en',
    onCreated: (entry) => created.push(entry),
    onClose: () => undefined,
  });
  return { ...shell, dialog, created };
}

beforeEach(() => memoryStore());

describe('repository and branches', () => {
  it('selects the only repository and preselects the local feature branch against the default', async () => {
    const shell = setup(localClone);
    await shell.dialog.loadRepositories();
    await settle();
    expect(shell.dialog.repositoryId).toBe('team/app');
    expect(shell.commands('list_integration_repository_branches')[0][1]).toEqual({
      provider: 'gitea',
      baseUrl: 'https://git.example.org',
      username: 'me',
      token: 'tok',
      repository: APP,
    });
    expect([shell.dialog.sourceBranch, shell.dialog.targetBranch]).toEqual(['feature', 'main']);
    expect(shell.dialog.branchesLoading).toBe(false);
  });

  it('takes the other of exactly two branches when no local clone matches', async () => {
    const shell = setup({
      list_integration_repository_branches: () =>
        Promise.resolve({ branches: ['main', 'dev'], defaultBranch: 'main' }),
      list_remotes: () => Promise.reject(new Error('Not a Git repository')),
    });
    await shell.dialog.loadRepositories();
    await settle();
    expect([shell.dialog.sourceBranch, shell.dialog.targetBranch]).toEqual(['dev', 'main']);
  });

  it('drops branches that answer for a repository no longer selected', async () => {
    const answers: ((value: unknown) => void)[] = [];
    const shell = setup({
      list_integration_repositories: () => Promise.resolve([APP, hostedRepository('team/api')]),
      list_integration_repository_branches: () => new Promise((resolve) => answers.push(resolve)),
    });
    await shell.dialog.loadRepositories();
    const first = shell.dialog.selectRepository('team/app');
    await settle();
    const second = shell.dialog.selectRepository('team/api');
    await settle();
    answers[0]({ branches: ['app-only'], defaultBranch: 'app-only' });
    answers[1]({ branches: ['main'], defaultBranch: 'main' });
    await Promise.all([first, second]);
    expect(shell.dialog.branches).toEqual(['main']);
  });

  it('keeps creating disabled for the same branch written in another form', async () => {
    const shell = setup({});
    await shell.dialog.loadRepositories();
    await settle();
    shell.dialog.title = 'x';
    shell.dialog.chooseSource('refs/heads/main');
    expect(shell.dialog.branchesClash).toBe(true);
    expect(shell.dialog.canCreate).toBe(false);
    shell.dialog.chooseSource('feature');
    expect(shell.dialog.canCreate).toBe(true);
  });
});

describe('the AI draft', () => {
  it('fills title and description from the matching local remote', async () => {
    const shell = setup({
      ...localClone,
      cred_load: () => Promise.resolve(null),
      pull_request_ai_generate: () =>
        Promise.resolve({ title: 'Add feature', description: 'Body' }),
    });
    await shell.dialog.loadRepositories();
    await settle();
    await shell.dialog.generate();
    expect(shell.commands('cred_load')[0][1]).toEqual({ key: 'ai:custom' });
    expect(shell.commands('pull_request_ai_generate')[0][1]).toEqual({
      path: '/work/app',
      remote: 'origin',
      sourceBranch: 'feature',
      targetBranch: 'main',
      provider: 'custom',
      model: 'm',
      baseUrl: 'http://127.0.0.1:9/v1',
      language: 'en',
    });
    expect([shell.dialog.title, shell.dialog.description]).toEqual(['Add feature', 'Body']);
  });

  it('drops the draft when the branches changed meanwhile', async () => {
    let answer: (value: unknown) => void = () => undefined;
    const shell = setup({
      ...localClone,
      pull_request_ai_generate: () => new Promise((resolve) => (answer = resolve)),
    });
    await shell.dialog.loadRepositories();
    await settle();
    const generating = shell.dialog.generate();
    await settle();
    shell.dialog.chooseSource('old');
    answer({ title: 'late', description: 'late' });
    await generating;
    expect(shell.dialog.title).toBe('');
  });

  it.each([
    ['no local repository', '', {}, 'Open the matching local repository and fetch it first.'],
    [
      'a local repository of something else',
      '/work/other',
      {
        list_remotes: () =>
          Promise.resolve([{ name: 'origin', fetch_url: 'https://x/y', push_url: '' }]),
      },
      'The open local repository does not match the selected PR repository.',
    ],
  ])('refuses with %s', async (_, path, handlers, expected) => {
    const shell = setup(handlers, path);
    await shell.dialog.loadRepositories();
    await settle();
    shell.dialog.chooseSource('feature');
    await shell.dialog.generate();
    expect(shell.dialog.error).toBe(expected);
    expect(shell.commands('pull_request_ai_generate')).toHaveLength(0);
  });
});

describe('creating once', () => {
  it('a refused assignment keeps the request; "Retry assignment" assigns only', async () => {
    let assignments = 0;
    const shell = setup({
      create_integration_review_request: () => Promise.resolve(request()),
      set_integration_assignees: () =>
        ++assignments === 1
          ? Promise.reject(new Error('The provider did not confirm all assignments.'))
          : Promise.resolve([]),
    });
    await shell.dialog.loadRepositories();
    await settle();
    shell.dialog.chooseSource('refs/heads/feature');
    shell.dialog.title = '  Add feature ';
    shell.dialog.reviewers = [{ id: '3', username: 'rev', name: 'Rev' }];
    await shell.dialog.create();
    expect(shell.dialog.error).toBe(
      'PR created, but assignment could not be confirmed. Retry the assignment or continue with Done. The provider did not confirm all assignments.',
    );
    expect(shell.commands('create_integration_review_request')[0][1]).toMatchObject({
      sourceBranch: 'feature',
      targetBranch: 'main',
      title: 'Add feature',
    });
    expect(shell.dialog.canSubmit).toBe(true);
    await shell.dialog.create();
    expect(shell.commands('create_integration_review_request')).toHaveLength(1);
    expect(shell.commands('set_integration_assignees')[1][1].target).toEqual({
      repository: 'team/app',
      repositoryId: 'team/app',
      number: 12,
      kind: 'review',
    });
    expect(shell.created).toEqual([request()]);
  });

  it('"Done" after a failed assignment reports the created request', async () => {
    const shell = setup({
      create_integration_review_request: () => Promise.resolve(request()),
      set_integration_assignees: () => Promise.reject(new Error('no')),
    });
    await shell.dialog.loadRepositories();
    await settle();
    shell.dialog.chooseSource('feature');
    shell.dialog.title = 'x';
    shell.dialog.reviewers = [{ id: '3', username: 'rev', name: 'Rev' }];
    await shell.dialog.create();
    shell.dialog.close();
    expect(shell.created).toEqual([request()]);
  });

  it('refuses without a stored token before creating anything', async () => {
    const shell = setup({});
    const dialog = new ReviewCreateDialogState({
      call: shell.call,
      loadCredential: () => Promise.resolve(null),
      source: GITEA,
      aiSettings: () => AI_DEFAULTS,
      localRepositoryPath: '',
      language: () => 'en',
      onCreated: () => undefined,
      onClose: () => undefined,
    });
    dialog.repositories = [APP];
    dialog.repositoryId = APP.id;
    dialog.branches = ['main', 'feature'];
    dialog.sourceBranch = 'feature';
    dialog.targetBranch = 'main';
    dialog.title = 'x';
    await dialog.create();
    expect(dialog.error).toBe('No token is stored for this integration.');
    expect(shell.commands('create_integration_review_request')).toHaveLength(0);
  });
});
