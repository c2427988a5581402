import { describe, expect, it } from 'vitest';
import {
  awaitingCheck,
  cleanupFailure,
  errorBannerTitle,
  filterRequests,
  groupRequests,
  linkLabel,
  mergeMethodLabel,
  primaryAction,
  primaryDisabled,
  relativeTime,
  repositoryOptions,
  requestKind,
  resolutionButtons,
  type ResolutionView,
  showsResolutionBox,
  sortRequests,
} from './reviews';
import { review } from '../testing/reviews';

describe('relative times', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();
  it.each([
    [29, 'just now', 'gerade eben'],
    [30, '1m ago', 'vor 1 Min.'],
    [59 * 60 + 29, '59m ago', 'vor 59 Min.'],
    [59 * 60 + 30, '1h ago', 'vor 1 Std.'],
    [23 * 3600 + 29 * 60, '23h ago', 'vor 23 Std.'],
    [23 * 3600 + 30 * 60, '1d ago', 'vor 1 T.'],
    [36 * 3600, '2d ago', 'vor 2 T.'],
    [-600, 'just now', 'gerade eben'],
  ])('%i seconds ago', (seconds, english, german) => {
    expect(relativeTime(ago(seconds), now, 'en')).toBe(english);
    expect(relativeTime(ago(seconds), now, 'de')).toBe(german);
  });

  it('a missing or invalid time reads "–"', () => {
    expect(relativeTime('', now, 'en')).toBe('–');
    expect(relativeTime('yesterday-ish', now, 'de')).toBe('–');
  });
});

describe('provider texts', () => {
  it.each([
    ['github', 'Pull Request', 'Open in GitHub'],
    ['gitlab', 'Merge Request', 'Open in GitLab.com'],
    ['gitlab-self-hosted', 'Merge Request', 'Open in GitLab Self-Managed'],
    ['gitea', 'Pull Request', 'Open in Gitea'],
    ['azure-devops', 'Pull Request', 'Open in Azure'],
  ])('%s', (provider, kind, link) => {
    expect(requestKind(provider)).toBe(kind);
    expect(linkLabel(provider)).toBe(link);
  });

  it.each([
    ['gitlab', 'merge', 'Merge without squashing'],
    ['gitlab-self-hosted', 'squash', 'Squash and merge'],
    ['gitlab', 'rebase', 'Use project default'],
    ['gitea', 'merge', 'Create merge commit'],
    ['github', 'rebase', 'Rebase, then fast-forward'],
    ['azure-devops', 'rebase-merge', 'Rebase, then create merge commit'],
    ['gitea', 'squash', 'Create squash commit'],
    ['gitea', 'fast-forward-only', 'Fast-forward only'],
    ['github', 'default', 'Use project default'],
    ['github', 'toString', 'Use project default'],
  ])('merge method %s %s', (provider, method, label) => {
    expect(mergeMethodLabel(provider, method)).toBe(label);
  });
});

describe('primary action', () => {
  it.each([
    [
      'a completed resolution still showing conflicts',
      { mergeStatus: 'conflicts' },
      true,
      'checking',
    ],
    ['conflicts', { mergeStatus: 'conflicts' }, false, 'resolve'],
    [
      'conflicts beat the state',
      { mergeStatus: 'conflicts', state: 'closed' as const },
      false,
      'resolve',
    ],
    ['open', {}, false, 'merge'],
    ['draft', { state: 'draft' as const }, false, 'merge'],
    ['closed', { state: 'closed' as const }, false, 'reopen'],
    ['merged', { state: 'merged' as const }, false, 'open-web'],
  ])('%s', (_name, fields, awaiting, expected) => {
    expect(primaryAction(review(fields), awaiting)).toBe(expected);
  });
});

describe('filtering and grouping', () => {
  const list = sortRequests([
    review({ number: 1, repositoryName: 'a/one', updatedAt: '2026-01-01T00:00:00Z' }),
    review({
      number: 2,
      repositoryName: 'b/two',
      updatedAt: '2026-01-05T00:00:00Z',
      state: 'draft',
    }),
    review({
      number: 3,
      repositoryName: 'a/one',
      updatedAt: '2026-01-04T00:00:00Z',
      author: 'Grace',
    }),
    review({ number: 4, repositoryName: '', updatedAt: '', createdAt: '2026-01-03T00:00:00Z' }),
    review({
      number: 5,
      repositoryName: 'b/two',
      updatedAt: 'bad',
      createdAt: '',
      state: 'closed',
    }),
  ]);

  it('sorts by update, else creation, newest first; no date last', () => {
    expect(list.map((request) => request.number)).toEqual([2, 3, 4, 1, 5]);
  });

  it.each([
    ['open lists no drafts', { state: 'open', repository: '', search: '' }, [3, 4, 1]],
    ['drafts', { state: 'draft', repository: '', search: '' }, [2]],
    ['repository', { state: 'open', repository: 'a/one', search: '' }, [3, 1]],
    [
      'search author, any case, trimmed',
      { state: 'open', repository: '', search: '  grace ' },
      [3],
    ],
    ['search number', { state: 'open', repository: '', search: '4' }, [4]],
    ['search branch arrow parts', { state: 'open', repository: '', search: 'fix main' }, [3, 4, 1]],
  ] as const)('%s', (_name, filter, numbers) => {
    expect(filterRequests(list, filter).map((request) => request.number)).toEqual(numbers);
  });

  it('groups by repository in the order of their first request; no name uses the label', () => {
    const groups = groupRequests(
      filterRequests(list, { state: 'open', repository: '', search: '' }),
      'Gitea',
    );
    expect(groups.map((group) => [group.name, group.requests.length])).toEqual([
      ['a/one', 2],
      ['Gitea', 1],
    ]);
  });

  it('repository options: all first, then by group and label, counted for the state', () => {
    const requests = [
      review({ repositoryName: 'Zeta/app' }),
      review({ repositoryName: 'alpha/web' }),
      review({ repositoryName: 'alpha/web' }),
      review({ repositoryName: 'alpha/Api' }),
      review({ repositoryName: 'solo' }),
      review({ repositoryName: 'other/closed', state: 'closed' }),
    ];
    expect(repositoryOptions(requests, 'open', 'Gitea', 'en')).toEqual([
      { value: '', label: 'All repositories', group: '', meta: '4' },
      { value: 'alpha/Api', label: 'Api', group: 'alpha', meta: '1' },
      { value: 'alpha/web', label: 'web', group: 'alpha', meta: '2' },
      { value: 'solo', label: 'solo', group: 'Gitea', meta: '1' },
      { value: 'Zeta/app', label: 'app', group: 'Zeta', meta: '1' },
    ]);
    expect(repositoryOptions(requests, 'merged', 'Gitea', 'de')).toEqual([
      { value: '', label: 'Alle Repositories', group: '', meta: '0' },
    ]);
  });
});

describe('messages', () => {
  it.each([
    [
      ['Command list_integration_review_requests not found'],
      'Restart Quarn to load the Review Center backend.',
    ],
    [['Unknown command: x'], 'Restart Quarn to load the Review Center backend.'],
    [['handler NOT REGISTERED'], 'Restart Quarn to load the Review Center backend.'],
    [['Gitea returned 500.'], 'The selected integration could not be loaded.'],
  ])('banner title for %j', (messages, title) => {
    expect(
      errorBannerTitle(
        messages.map((message) => ({ message })),
        'en',
      ),
    ).toBe(title);
  });

  it.each([
    [[true], 'The action could not be completed.'],
    [[true, false], 'The selected integration could not be loaded.'],
    [[false], 'The selected integration could not be loaded.'],
  ])('banner title when the failures come from actions %j', (actions, title) => {
    const errors = actions.map((action) => ({ message: 'GitLab returned 409.', action }));
    expect(errorBannerTitle(errors, 'en')).toBe(title);
  });

  it('reads the partial merge result only from its prefix', () => {
    expect(
      cleanupFailure('MERGE_ACCEPTED_CLEANUP_FAILED:  The local target branch has diverged. '),
    ).toBe('The local target branch has diverged.');
    expect(
      cleanupFailure('Could not merge review request: MERGE_ACCEPTED_CLEANUP_FAILED:'),
    ).toBeNull();
  });
});

describe('the local resolution in the list and panel', () => {
  const conflicted = review({ id: 'r', mergeStatus: 'conflicts' });
  const flow = (phase: ResolutionView['phase'], requestId = 'r'): ResolutionView => ({
    requestId,
    phase,
  });

  it.each([
    ['completed and still conflicted', conflicted, flow('complete'), true],
    [
      'completed and mergeable',
      review({ id: 'r', mergeStatus: 'mergeable' }),
      flow('complete'),
      false,
    ],
    ['another request completed', conflicted, flow('complete', 'other'), false],
  ])('awaiting the check: %s', (_name, request, state, expected) => {
    expect(awaitingCheck(request, state)).toBe(expected);
  });

  it.each([
    ['row: any action running', 'merge', review(), flow('idle'), true, false, true],
    ['row: checking', 'checking', conflicted, flow('complete'), false, false, true],
    [
      'row: conflict without branches',
      'resolve',
      review({ id: 'r', sourceBranch: '' }),
      flow('idle'),
      false,
      false,
      true,
    ],
    ['row: conflict while preparing', 'resolve', conflicted, flow('preparing'), false, false, true],
    [
      'row: conflict of another preparing flow',
      'resolve',
      conflicted,
      flow('preparing', 'x'),
      false,
      false,
      false,
    ],
    [
      'panel: resolve while another action runs',
      'resolve',
      conflicted,
      flow('idle'),
      true,
      true,
      false,
    ],
    ['panel: resolve while preparing', 'resolve', conflicted, flow('preparing'), false, true, true],
    ['panel: merge while an action runs', 'merge', review(), flow('idle'), true, true, true],
    [
      'panel: reopen while an action runs',
      'reopen',
      review({ state: 'closed' }),
      flow('idle'),
      true,
      true,
      false,
    ],
  ] as const)('%s', (_name, action, request, state, running, panel, expected) => {
    expect(primaryDisabled(action, request, state, running, panel)).toBe(expected);
  });

  it.each([
    ['idle', ['resolve']],
    ['error', ['resolve']],
    ['preparing', []],
    ['conflicts', ['open-editor', 'abort']],
    ['ready-to-continue', ['complete-merge', 'abort']],
    ['ready-to-push', ['push']],
    ['complete', []],
  ] as const)('buttons in phase %s', (phase, buttons) => {
    expect(resolutionButtons(conflicted, flow(phase))).toEqual(buttons);
    expect(resolutionButtons(conflicted, flow(phase, 'other'))).toEqual(['resolve']);
  });

  it('the box shows for conflicts and for the flow request while it is not idle', () => {
    expect(showsResolutionBox(conflicted, flow('idle', 'x'))).toBe(true);
    expect(showsResolutionBox(review({ id: 'r' }), flow('complete'))).toBe(true);
    expect(showsResolutionBox(review({ id: 'r' }), flow('idle'))).toBe(false);
  });
});
