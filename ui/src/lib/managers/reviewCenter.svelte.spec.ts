import { beforeEach, describe, expect, it } from 'vitest';
import type { IntegrationReviewRequest } from '../api/types';
import { CANCELLED, type ConfirmRequest, type ConfirmResult } from '../logic/confirm';
import type { TimeLimit } from '../logic/timeLimit';
import { memoryStore, shellHarness, type Handler } from '../testing/shell';
import { giteaIntegrations, review } from '../testing/reviews';
import { ReviewCenter } from './reviewCenter.svelte';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Limits that are reached only when the test says so.
function testLimit() {
  const pending: { ms: number; reach: () => void }[] = [];
  const limit: TimeLimit = (work, ms, message) =>
    new Promise((resolve, reject) => {
      pending.push({ ms, reach: () => reject(new Error(message)) });
      work.then(resolve, reject);
    });
  const reach = (ms: number) =>
    pending.filter((entry) => entry.ms === ms).forEach((e) => e.reach());
  return { limit, reach };
}

interface Setup {
  handlers?: Record<string, Handler>;
  answer?: (request: ConfirmRequest) => ConfirmResult;
  localPath?: string;
  limit?: TimeLimit;
  token?: string;
}

function setup({ handlers = {}, answer, localPath = '', limit, token = 'tok' }: Setup = {}) {
  const shell = shellHarness(handlers);
  const asked: ConfirmRequest[] = [];
  const cleanup: string[] = [];
  const center = new ReviewCenter({
    call: shell.call,
    loadCredential: () => Promise.resolve({ username: 'robot', password: token, mode: 'token' }),
    ask: (request) => {
      asked.push(request);
      return Promise.resolve(answer ? answer(request) : { ...CANCELLED });
    },
    integrations: () => giteaIntegrations('http://127.0.0.1:3000', 'robot'),
    language: () => 'en',
    localRepositoryPath: () => localPath,
    onCleanupStateChange: (active, path) => void cleanup.push(`${active} ${path}`),
    limit: limit ?? testLimit().limit,
    wait: () => Promise.resolve(),
  });
  return { ...shell, center, asked, cleanup };
}

const listing =
  (byState: Record<string, IntegrationReviewRequest[]>): Handler =>
  (args) =>
    Promise.resolve(byState[String(args.state)] ?? []);

const details: Handler = (args) => {
  const request = args.request as IntegrationReviewRequest;
  return Promise.resolve({
    ...request,
    sourceBranch: request.sourceBranch || 'feature',
    targetBranch: request.targetBranch || 'main',
    changedFiles: 2,
    headSha: 'abc123',
    mergeStatus: 'mergeable',
  });
};

beforeEach(() => void memoryStore());

describe('loading the list', () => {
  it('loads open with the account, serves drafts from it, and loads merged once', async () => {
    const shell = setup({
      handlers: {
        list_integration_review_requests: listing({
          open: [review({ number: 1 }), review({ number: 2, state: 'draft' })],
          merged: [review({ number: 3, state: 'merged' })],
        }),
      },
    });
    await shell.center.show('', '');
    expect(shell.commands('list_integration_review_requests')).toEqual([
      [
        'list_integration_review_requests',
        {
          provider: 'gitea',
          baseUrl: 'http://127.0.0.1:3000',
          username: 'robot',
          token: 'tok',
          state: 'open',
        },
      ],
    ]);
    await shell.center.selectState('draft');
    expect(shell.center.visible.map((request) => request.number)).toEqual([2]);
    await shell.center.selectState('merged');
    await shell.center.selectState('merged');
    expect(shell.commands('list_integration_review_requests')).toHaveLength(2);
    expect(shell.center.counts).toEqual({ open: 1, draft: 1, merged: 1, closed: 0 });
  });

  it('fetches missing branches in the background, at most four at a time', async () => {
    let running = 0;
    let most = 0;
    const releases: (() => void)[] = [];
    const shell = setup({
      handlers: {
        list_integration_review_requests: listing({
          open: Array.from({ length: 6 }, (_, index) =>
            review({ number: index + 1, sourceBranch: '' }),
          ),
        }),
        get_integration_review_details: (args) => {
          running += 1;
          most = Math.max(most, running);
          return new Promise((resolve) =>
            releases.push(() => {
              running -= 1;
              resolve(details(args));
            }),
          );
        },
      },
    });
    await shell.center.show('', '');
    await settle();
    expect(releases).toHaveLength(4);
    while (releases.length > 0) {
      releases.shift()!();
      await settle();
    }
    expect(most).toBe(4);
    expect(shell.center.requests.every((request) => request.sourceBranch === 'feature')).toBe(true);
  });

  it('a list past its limit fails with the limit text; the late answer changes nothing', async () => {
    let answer: (list: IntegrationReviewRequest[]) => void = () => undefined;
    const { limit, reach } = testLimit();
    const shell = setup({
      limit,
      handlers: {
        list_integration_review_requests: () => new Promise((resolve) => (answer = resolve)),
      },
    });
    const loading = shell.center.show('', '');
    await settle();
    reach(46_000);
    await loading;
    expect(shell.center.errors).toEqual([
      { source: 'Gitea', message: 'Gitea did not respond within 46 seconds.' },
    ]);
    answer([review()]);
    await settle();
    expect(shell.center.requests).toEqual([]);
    expect(shell.center.loading).toBe(false);
  });

  it('an older load never overwrites a newer one', async () => {
    const answers: ((list: IntegrationReviewRequest[]) => void)[] = [];
    const shell = setup({
      handlers: {
        list_integration_review_requests: () => new Promise((resolve) => answers.push(resolve)),
      },
    });
    void shell.center.show('', '');
    await settle();
    const second = shell.center.refresh();
    await settle();
    answers[1]([review({ number: 2 })]);
    await second;
    answers[0]([review({ number: 1 })]);
    await settle();
    expect(shell.center.requests.map((request) => request.number)).toEqual([2]);
  });

  it('a missing token is an error under the source label', async () => {
    const shell = setup({ token: '' });
    await shell.center.show('', '');
    expect(shell.center.errors).toEqual([
      { source: 'Gitea', message: 'No token is stored for this integration.' },
    ]);
    expect(shell.commands('list_integration_review_requests')).toEqual([]);
  });

  it('the repository filter falls back to all when its repository left the state', async () => {
    const shell = setup({
      handlers: {
        list_integration_review_requests: listing({ open: [review({ repositoryName: 'o/a' })] }),
      },
    });
    await shell.center.show('', '');
    shell.center.repositoryFilter = 'o/gone';
    expect(shell.center.repositoryValue).toBe('');
    expect(shell.center.visible).toHaveLength(1);
  });
});

describe('actions', () => {
  const open = review({ number: 7, sourceBranch: 'feature', targetBranch: 'main' });

  function actionSetup(extra: Setup = {}) {
    return setup({
      ...extra,
      handlers: {
        list_integration_review_requests: listing({ open: [open] }),
        get_integration_review_details: details,
        get_integration_review_merge_options: () =>
          Promise.resolve({ methods: ['merge', 'squash'], defaultMethod: 'squash' }),
        ...extra.handlers,
      },
    });
  }

  it('merges with the chosen method and pins the head that the details showed', async () => {
    const shell = actionSetup({
      answer: () => ({ confirmed: true, value: 'merge', checked: false }),
    });
    await shell.center.show('', '');
    shell.center.openPanel(open);
    await settle();
    await shell.center.runAction(open, 'merge');
    expect(shell.asked[0]).toMatchObject({
      title: 'Merge request #7?',
      confirmLabel: 'Merge',
      danger: false,
      select: {
        value: 'squash',
        options: [
          { value: 'merge', label: 'Create merge commit' },
          { value: 'squash', label: 'Create squash commit' },
        ],
      },
      checkbox: { defaultChecked: false },
    });
    expect(shell.commands('run_integration_review_action')).toEqual([
      [
        'run_integration_review_action',
        {
          provider: 'gitea',
          baseUrl: 'http://127.0.0.1:3000',
          username: 'robot',
          token: 'tok',
          repositoryId: '1',
          repositoryName: 'owner/app',
          number: 7,
          action: 'merge',
          mergeMethod: 'merge',
          expectedHeadSha: 'abc123',
        },
      ],
    ]);
    expect(shell.center.notice).toBe('Merge succeeded.');
    expect(shell.commands('list_integration_review_requests')).toHaveLength(2);
  });

  it('a method outside the options is not sent', async () => {
    const shell = actionSetup({
      answer: () => ({ confirmed: true, value: 'rebase', checked: false }),
    });
    await shell.center.show('', '');
    await shell.center.runAction(open, 'merge');
    expect(shell.commands('run_integration_review_action')[0][1]).not.toHaveProperty('mergeMethod');
  });

  it('fails before asking when the repository allows no merge method', async () => {
    const shell = actionSetup({
      handlers: {
        get_integration_review_merge_options: () =>
          Promise.resolve({ methods: [], defaultMethod: '' }),
      },
    });
    await shell.center.show('', '');
    await shell.center.runAction(open, 'merge');
    expect(shell.asked).toEqual([]);
    expect(shell.center.errors[0].message).toBe(
      'No supported merge method is enabled for this repository.',
    );
  });

  it('clean-up without an open repository fails and calls nothing', async () => {
    const shell = actionSetup({
      answer: () => ({ confirmed: true, value: 'merge', checked: true }),
    });
    await shell.center.show('', '');
    await shell.center.runAction(open, 'merge');
    expect(shell.commands('run_integration_review_action')).toEqual([]);
    expect(shell.cleanup).toEqual([]);
    expect(shell.center.errors[0].message).toMatch(/^Open the matching local repository/);
  });

  it('a merge accepted with a failed clean-up reloads and reports the partial result', async () => {
    const shell = actionSetup({
      localPath: '/work/app',
      answer: () => ({ confirmed: true, value: 'merge', checked: true }),
      handlers: {
        run_integration_review_action: () =>
          Promise.reject('MERGE_ACCEPTED_CLEANUP_FAILED: The local target branch has diverged.'),
      },
    });
    await shell.center.show('', '');
    await shell.center.runAction(open, 'merge');
    expect(shell.commands('run_integration_review_action')[0][1].cleanupPath).toBe('/work/app');
    expect(shell.cleanup).toEqual(['true /work/app', 'false /work/app']);
    expect(shell.commands('list_integration_review_requests')).toHaveLength(2);
    expect(shell.center.errors).toEqual([
      {
        source: 'Gitea',
        message:
          'Merge accepted by the provider, branch cleanup incomplete: The local target branch has diverged.',
        action: true,
      },
    ]);
    expect(shell.center.runningId).toBe('');
  });

  it('close asks as a dangerous action; cancelling sends nothing and keeps the list', async () => {
    const shell = actionSetup();
    await shell.center.show('', '');
    await shell.center.runAction(open, 'close');
    expect(shell.asked[0]).toMatchObject({
      title: 'Close request #7?',
      confirmLabel: 'Close request',
      danger: true,
      items: [open.title],
    });
    expect(shell.commands('run_integration_review_action')).toEqual([]);
    expect(shell.commands('list_integration_review_requests')).toHaveLength(1);
    expect(shell.center.requests).toHaveLength(1);
  });

  it('approve asks nothing; a refusal becomes the one error and nothing reloads', async () => {
    const shell = actionSetup({
      handlers: {
        run_integration_review_action: () =>
          Promise.reject('Could not approve review request: Gitea returned 403.'),
      },
    });
    await shell.center.show('', '');
    await shell.center.runAction(open, 'approve');
    expect(shell.asked).toEqual([]);
    expect(shell.center.errors).toEqual([
      {
        source: 'Gitea',
        message: 'Could not approve review request: Gitea returned 403.',
        action: true,
      },
    ]);
    expect(shell.commands('list_integration_review_requests')).toHaveLength(1);
  });
});

describe('comments and links', () => {
  it('sends the trimmed text, clears it and reloads the details; blanks are not sent', async () => {
    const shell = setup({
      handlers: {
        list_integration_review_requests: listing({ open: [review()] }),
        get_integration_review_details: details,
      },
    });
    await shell.center.show('', '');
    shell.center.select(shell.center.requests[0]);
    await settle();
    shell.center.comment = '   ';
    await shell.center.sendComment();
    expect(shell.commands('add_integration_review_comment')).toEqual([]);
    shell.center.comment = '  Looks good  ';
    await shell.center.sendComment();
    expect(shell.commands('add_integration_review_comment')[0][1].body).toBe('Looks good');
    expect(shell.center.comment).toBe('');
    expect(shell.commands('get_integration_review_details')).toHaveLength(2);
  });

  it('opens web pages only through the browser command', async () => {
    const shell = setup();
    await shell.center.show('', '');
    await shell.center.openWeb(review({ webUrl: 'https://example.test/pr/1' }));
    await shell.center.openWeb(review({ webUrl: '' }));
    expect(shell.commands('open_in_browser')).toEqual([
      ['open_in_browser', { url: 'https://example.test/pr/1' }],
    ]);
  });
});

describe('watching the merge status after a local resolution', () => {
  it('asks again after each pause until the service reports mergeable', async () => {
    const statuses = ['checking', 'conflicts', 'mergeable'];
    const shell = setup({
      handlers: {
        list_integration_review_requests: listing({
          open: [review({ number: 4, mergeStatus: 'conflicts' })],
        }),
        get_integration_review_details: (args) =>
          Promise.resolve({
            ...(args.request as IntegrationReviewRequest),
            mergeStatus: statuses.shift(),
          }),
      },
    });
    await shell.center.show('', '');
    const id = shell.center.requests[0].id;
    await shell.center.watchMergeStatus(id);
    await shell.center.watchMergeStatus(id);
    expect(shell.commands('get_integration_review_details')).toHaveLength(3);
    expect(shell.center.notice).toBe('The conflict is resolved. The request can now be merged.');
    expect(shell.center.requests[0].mergeStatus).toBe('mergeable');
  });

  it('gives up after the fourth check with the still-checking notice', async () => {
    const shell = setup({
      handlers: {
        list_integration_review_requests: listing({ open: [review({ mergeStatus: 'conflicts' })] }),
        get_integration_review_details: (args) => Promise.resolve(args.request),
      },
    });
    await shell.center.show('', '');
    await shell.center.watchMergeStatus(shell.center.requests[0].id);
    expect(shell.commands('get_integration_review_details')).toHaveLength(4);
    expect(shell.center.notice).toMatch(/^The provider is still checking/);
  });
});

describe('a request made by the creation dialog', () => {
  it('drops the running load, puts the request first, shows its state and selects it', async () => {
    let answer: (list: IntegrationReviewRequest[]) => void = () => {};
    const shell = setup({
      handlers: {
        list_integration_review_requests: (args) =>
          args.state === 'open'
            ? Promise.resolve([review({ number: 1 })])
            : new Promise((resolve) => (answer = resolve)),
      },
    });
    await shell.center.show('', '');
    shell.center.search = 'nothing matches';
    shell.center.errors = [{ source: 'Gitea', message: 'old' }];
    const late = shell.center.selectState('closed');
    await settle();
    const created = review({ number: 7, state: 'draft' });
    shell.center.takeCreated(created);
    answer([review({ number: 9, state: 'closed' })]);
    await late;
    expect(shell.center.requests.map((request) => request.number)).toEqual([7, 1]);
    expect(shell.center.loading).toBe(false);
    expect(shell.center.stateFilter).toBe('draft');
    expect(shell.center.search).toBe('');
    expect(shell.center.errors).toEqual([]);
    expect(shell.center.selected?.number).toBe(7);
    expect(shell.center.panelOpen).toBe(true);
  });

  it('loads the details the creation answer lacks', async () => {
    const shell = setup({
      handlers: {
        list_integration_review_requests: listing({ open: [] }),
        get_integration_review_details: details,
      },
    });
    await shell.center.show('', '');
    shell.center.takeCreated(review({ number: 7, changedFiles: null }));
    await settle();
    expect(shell.commands('get_integration_review_details')).toHaveLength(1);
    expect(shell.center.selected?.changedFiles).toBe(2);
  });
});
