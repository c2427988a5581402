import { describe, expect, it } from 'vitest';
import type { IntegrationIssue } from '../api/types';
import type { IntegrationSource } from '../logic/integrations';
import { hostedRepository, issue, token } from '../testing/hosting';
import { shellHarness, type Handler } from '../testing/shell';
import { IssueCreateDialogState } from './issueCreateDialog.svelte';

const GITLAB: IntegrationSource = {
  id: 'gitlab',
  provider: 'gitlab',
  label: 'GitLab.com',
  baseUrl: 'https://gitlab.com',
};
const AZURE: IntegrationSource = {
  id: 'azure-devops:o1',
  provider: 'azure-devops',
  label: 'Contoso',
  baseUrl: 'https://dev.azure.com/contoso',
  accountId: 'o1',
};
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(
  source: IntegrationSource,
  handlers: Record<string, Handler>,
  initialRepository = '',
) {
  const shell = shellHarness(handlers);
  const created: IntegrationIssue[] = [];
  let closed = 0;
  const dialog = new IssueCreateDialogState({
    call: shell.call,
    loadCredential: () => Promise.resolve(token),
    source,
    language: () => 'en',
    initialRepository,
    onCreated: (entry) => created.push(entry),
    onClose: () => closed++,
  });
  return { ...shell, dialog, created, closed: () => closed };
}

describe('choices', () => {
  it('lists repositories sorted, grouped by owner, and preselects the initial one', async () => {
    const shell = setup(
      GITLAB,
      {
        list_integration_repositories: () =>
          Promise.resolve([hostedRepository('zed/b'), hostedRepository('acme/a')]),
      },
      'zed/b',
    );
    await shell.dialog.loadChoices();
    expect(shell.commands('list_integration_repositories')[0][1]).toEqual({
      provider: 'gitlab',
      baseUrl: 'https://gitlab.com',
      accountId: null,
    });
    expect(shell.dialog.options).toEqual([
      { value: 'acme/a', label: 'a', group: 'acme' },
      { value: 'zed/b', label: 'b', group: 'zed' },
    ]);
    expect(shell.dialog.repository).toBe('zed/b');
  });

  it('an Azure DevOps project with exactly one type selects it and allows creating once titled', async () => {
    const shell = setup(AZURE, {
      list_azure_issue_projects: () => Promise.resolve(['Shop']),
      list_azure_issue_types: () => Promise.resolve(['Task']),
    });
    await shell.dialog.loadChoices();
    await settle();
    expect(shell.commands('list_azure_issue_types')[0][1]).toEqual({
      baseUrl: AZURE.baseUrl,
      username: 'me',
      token: 'tok',
      project: 'Shop',
    });
    expect(shell.dialog.workItemType).toBe('Task');
    expect(shell.dialog.canCreate).toBe(false);
    shell.dialog.title = 'Ship it';
    expect(shell.dialog.canCreate).toBe(true);
  });

  it('shows a failed listing with its text', async () => {
    const shell = setup(GITLAB, {
      list_integration_repositories: () => Promise.reject(new Error('GitLab returned 500.')),
    });
    await shell.dialog.loadChoices();
    expect(shell.dialog.optionsError).toBe('GitLab returned 500.');
    expect(shell.dialog.optionsLoading).toBe(false);
  });
});

describe('creating once', () => {
  it('after a failed label save, "Retry saving details" saves only the labels', async () => {
    let labelAttempts = 0;
    const shell = setup(GITLAB, {
      list_integration_repositories: () => Promise.resolve([hostedRepository('acme/a')]),
      create_integration_issue: () =>
        Promise.resolve(issue('gitlab:9', { number: 9, repositoryName: 'acme/a' })),
      set_integration_assignees: () => Promise.resolve([{ id: '1', username: 'zoe', name: 'Zoe' }]),
      set_integration_issue_labels: () =>
        ++labelAttempts === 1
          ? Promise.reject(new Error('The provider did not confirm the labels.'))
          : Promise.resolve([{ id: 'bug', name: 'bug' }]),
    });
    await shell.dialog.loadChoices();
    shell.dialog.title = '  Broken build ';
    shell.dialog.assignees = [{ id: '1', username: 'zoe', name: 'Zoe' }];
    shell.dialog.labels = [{ id: 'bug', name: 'bug' }];
    await shell.dialog.create();
    expect(shell.dialog.error).toBe(
      'Issue created, but assignment or labels could not be fully saved. Retry saves only the remaining details. The provider did not confirm the labels.',
    );
    expect(shell.dialog.locked).toBe(true);
    expect(shell.created).toEqual([]);

    await shell.dialog.create();
    expect(shell.commands('create_integration_issue')).toHaveLength(1);
    expect(shell.commands('create_integration_issue')[0][1]).toMatchObject({
      repository: 'acme/a',
      title: 'Broken build',
      workItemType: '',
    });
    expect(shell.commands('set_integration_assignees')).toHaveLength(1);
    expect(shell.commands('set_integration_assignees')[0][1].target).toEqual({
      repository: 'acme/a',
      number: 9,
      kind: 'issue',
    });
    expect(shell.commands('set_integration_issue_labels')).toHaveLength(2);
    expect(shell.commands('set_integration_issue_labels')[1][1]).toMatchObject({
      number: 9,
      expected: null,
    });
    expect(shell.created).toHaveLength(1);
    expect(shell.created[0]).toMatchObject({ assignees: ['zoe'], labels: ['bug'] });
  });

  it('an unconfirmed creation says so and sends the creation again on retry', async () => {
    let attempts = 0;
    const shell = setup(GITLAB, {
      list_integration_repositories: () => Promise.resolve([hostedRepository('acme/a')]),
      create_integration_issue: () =>
        ++attempts === 1 ? Promise.reject(new Error('boom')) : Promise.resolve(issue('gitlab:1')),
    });
    await shell.dialog.loadChoices();
    shell.dialog.title = 'x';
    await shell.dialog.create();
    expect(shell.dialog.error).toBe('Issue creation could not be confirmed. boom');
    expect(shell.dialog.locked).toBe(false);
    await shell.dialog.create();
    expect(shell.created).toHaveLength(1);
  });

  it('closing reports an issue that exists, else only closes', () => {
    const shell = setup(GITLAB, {});
    shell.dialog.close();
    expect(shell.closed()).toBe(1);
    shell.dialog.progress = { created: issue('1'), assigneesSaved: false, labelsSaved: false };
    shell.dialog.close();
    expect(shell.created).toHaveLength(1);
  });
});
