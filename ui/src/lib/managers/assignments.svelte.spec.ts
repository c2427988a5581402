import { beforeEach, describe, expect, it } from 'vitest';
import type { AssignmentTarget, IntegrationAssignee } from '../api/types';
import type { IntegrationSource } from '../logic/integrations';
import { memoryStore, shellHarness, type Handler } from '../testing/shell';
import { AssignmentEditorState, LabelEditorState, pickUser } from './assignments.svelte';

const gitea: IntegrationSource = {
  id: 'gitea',
  provider: 'gitea',
  label: 'Gitea',
  baseUrl: 'http://g',
};
const azure: IntegrationSource = {
  id: 'azure-devops:o',
  provider: 'azure-devops',
  label: 'o',
  baseUrl: 'https://dev.azure.com/o',
  accountId: 'o',
};
const user = (id: string): IntegrationAssignee => ({ id, username: id, name: id });
const review: AssignmentTarget = {
  repository: 'o/a',
  repositoryId: '1',
  number: 3,
  kind: 'review',
};

function setup(handlers: Record<string, Handler>, token = 'tok') {
  const shell = shellHarness(handlers);
  const deps = {
    call: shell.call,
    loadCredential: () =>
      Promise.resolve({ username: 'robot', password: token, mode: 'token' as const }),
    language: () => 'en' as const,
  };
  return { ...shell, deps };
}

beforeEach(() => void memoryStore());

describe('label editor', () => {
  const labels: Record<string, Handler> = {
    list_integration_labels: () =>
      Promise.resolve([
        { id: 'bug', name: 'bug', color: '#ff0000' },
        { id: 'docs', name: 'docs', color: '' },
      ]),
    get_integration_issue_labels: () => Promise.resolve([{ id: 'bug', name: 'bug' }]),
    set_integration_issue_labels: (args) => Promise.resolve(args.labels),
  };

  it('offers the labels not chosen, and saves with the labels the item had when loaded', async () => {
    const shell = setup(labels);
    const editor = new LabelEditorState(shell.deps);
    await editor.load(gitea, 'o/a', 3);
    expect(editor.options.map((label) => label.name)).toEqual(['docs']);
    editor.remove('bug');
    editor.add({ id: 'bug', name: 'bug' });
    expect(editor.dirty).toBe(false);
    editor.add({ id: 'docs', name: 'docs' });
    const saved: string[][] = [];
    await editor.save((result) => saved.push(result.map((label) => label.name)));
    expect(shell.commands('set_integration_issue_labels')[0][1]).toMatchObject({
      number: 3,
      expected: ['bug'],
    });
    expect(saved).toEqual([['bug', 'docs']]);
    expect(editor.dirty).toBe(false);
  });

  it('a failed load of the current labels keeps the editor read-only', async () => {
    const shell = setup({
      ...labels,
      get_integration_issue_labels: () => Promise.reject('Gitea returned 500.'),
    });
    const editor = new LabelEditorState(shell.deps);
    await editor.load(gitea, 'o/a', 3);
    expect([editor.ready, editor.locked, editor.error]).toEqual([
      false,
      true,
      'Gitea returned 500.',
    ]);
    editor.add({ id: 'docs', name: 'docs' });
    await editor.save();
    expect(shell.commands('set_integration_issue_labels')).toEqual([]);
  });

  it('a new item keeps its selection and is never saved by the editor', async () => {
    const shell = setup(labels);
    const editor = new LabelEditorState(shell.deps);
    editor.selection = [{ id: 'docs', name: 'docs' }];
    await editor.load(gitea, 'o/a', 0);
    expect(editor.selection.map((label) => label.name)).toEqual(['docs']);
    expect(editor.dirty).toBe(false);
    expect(shell.commands('get_integration_issue_labels')).toEqual([]);
  });

  it('without a token the editor says so', async () => {
    const shell = setup(labels, '');
    const editor = new LabelEditorState(shell.deps);
    await editor.load(gitea, 'o/a', 3);
    expect(editor.availableError).toBe('No token stored.');
  });
});

describe('assignees', () => {
  it('a second person replaces the first on an Azure DevOps work item only', () => {
    const issue = { ...review, kind: 'issue' as const };
    expect(pickUser([user('a')], user('b'), azure, issue)).toEqual([user('b')]);
    expect(pickUser([user('a')], user('b'), azure, review)).toEqual([user('a'), user('b')]);
    expect(pickUser([user('a')], user('b'), gitea, issue)).toEqual([user('a'), user('b')]);
  });

  it('saves the changed reviewers and reports them even after the panel moved on', async () => {
    let release: (value: unknown) => void = () => undefined;
    const shell = setup({
      get_integration_assignees: (args) =>
        Promise.resolve((args.target as AssignmentTarget).number === 3 ? [user('a')] : []),
      set_integration_assignees: () => new Promise((resolve) => (release = resolve)),
    });
    const editor = new AssignmentEditorState(shell.deps);
    await editor.load(gitea, review);
    editor.selection = [user('b'), user('a')];
    expect(editor.dirty).toBe(true);
    const reported: string[][] = [];
    const saving = editor.save((users) => reported.push(users.map((entry) => entry.id)));
    await new Promise((resolve) => setTimeout(resolve, 0));
    await editor.load(gitea, { ...review, number: 4 });
    release([user('a'), user('b')]);
    await saving;
    expect(reported).toEqual([['a', 'b']]);
    expect(editor.remembered).toEqual([]);
  });
});
