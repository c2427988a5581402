import { beforeEach, describe, expect, it } from 'vitest';
import type { IntegrationIssueComment } from '../api/types';
import { issue, token } from '../testing/hosting';
import { shellHarness, type Handler } from '../testing/shell';
import { unsentComments } from './hostingMemory';
import { IssueCommentsState } from './issueComments.svelte';

const SOURCE = {
  id: 'gitea',
  provider: 'gitea',
  label: 'Gitea',
  baseUrl: 'https://git.example.org',
} as const;

const comment = (id: string, body = `body ${id}`): IntegrationIssueComment => ({
  id,
  author: 'ann',
  body,
  createdAt: '',
  bodyHtml: false,
});

function setup(handlers: Record<string, Handler>, issueId = '1') {
  const shell = shellHarness(handlers);
  const make = () =>
    new IssueCommentsState({
      call: shell.call,
      loadCredential: () => Promise.resolve(token),
      source: SOURCE,
      issue: issue(issueId, { number: 4 }),
      language: () => 'en',
    });
  return { ...shell, make };
}

beforeEach(() => unsentComments.clear());

describe('comment pages', () => {
  it('loads the first page, appends the next merged by id, and a refresh starts over', async () => {
    const pages = [
      { comments: [comment('a'), comment('b')], nextCursor: 'p2' },
      { comments: [comment('b', 'edited'), comment('c')], nextCursor: null },
      { comments: [comment('a')], nextCursor: 'p2' },
    ];
    const shell = setup({ list_integration_issue_comments: () => Promise.resolve(pages.shift()) });
    const comments = shell.make();
    await comments.load();
    expect(comments.countText).toBe('2+');
    await comments.load(true);
    expect(
      shell.commands('list_integration_issue_comments').map(([, args]) => args.cursor),
    ).toEqual([null, 'p2']);
    expect(shell.commands('list_integration_issue_comments')[0][1]).toMatchObject({
      repository: 'team/app',
      number: 4,
      token: 'tok',
    });
    expect(comments.comments.map((entry) => [entry.id, entry.body])).toEqual([
      ['a', 'body a'],
      ['b', 'edited'],
      ['c', 'body c'],
    ]);
    expect(comments.countText).toBe('3');
    await comments.load();
    expect(comments.comments.map((entry) => entry.id)).toEqual(['a']);
  });

  it('ignores answers once removed', async () => {
    let answer: (value: unknown) => void = () => undefined;
    const shell = setup({
      list_integration_issue_comments: () => new Promise((resolve) => (answer = resolve)),
    });
    const comments = shell.make();
    const loading = comments.load();
    comments.destroy();
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    answer({ comments: [comment('late')], nextCursor: null });
    await loading;
    expect(comments.comments).toEqual([]);
  });
});

describe('the composer', () => {
  it('keeps an unsent comment for the run, per issue', () => {
    const shell = setup({});
    shell.make().setDraft('half a thought');
    expect(shell.make().draft).toBe('half a thought');
    expect(setup({}, '2').make().draft).toBe('');
  });

  it('keeps newer text typed while the comment was on its way', async () => {
    let answer: (value: IntegrationIssueComment) => void = () => undefined;
    const shell = setup({
      add_integration_issue_comment: () => new Promise((resolve) => (answer = resolve)),
    });
    const comments = shell.make();
    comments.comments = [comment('x')];
    comments.setDraft('first');
    const sending = comments.send();
    await new Promise((resolve) => setTimeout(resolve, 0));
    comments.setDraft('first and more');
    answer(comment('x', 'first'));
    await sending;
    expect(shell.commands('add_integration_issue_comment')[0][1].body).toBe('first');
    expect(comments.draft).toBe('first and more');
    expect(shell.make().draft).toBe('first and more');
    expect(comments.comments.map((entry) => entry.body)).toEqual(['first']);
    expect(comments.notice).toBe('Comment posted.');
  });

  it('clears the composer and the stored text after a plain send', async () => {
    const shell = setup({
      add_integration_issue_comment: () => Promise.resolve(comment('n', 'hi')),
    });
    const comments = shell.make();
    comments.setDraft('hi');
    await comments.send();
    expect(comments.draft).toBe('');
    expect(unsentComments.size).toBe(0);
  });

  it('keeps the text when delivery is not confirmed', async () => {
    const shell = setup({
      add_integration_issue_comment: () =>
        Promise.reject(new Error('Comment delivery not confirmed: timeout')),
    });
    const comments = shell.make();
    comments.setDraft('important');
    await comments.send();
    expect(comments.error).toBe(
      'Delivery not confirmed. Refresh comments before resending. Comment delivery not confirmed: timeout',
    );
    expect(comments.draft).toBe('important');
    expect(shell.make().draft).toBe('important');
  });
});
