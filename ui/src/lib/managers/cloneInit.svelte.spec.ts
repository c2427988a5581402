import { beforeEach, describe, expect, it } from 'vitest';
import { DEFAULT_CLONE_OPTIONS } from '../logic/clone';
import { STORAGE } from '../logic/storage';
import { memoryStore, repoBundle, shellHarness, type Handler } from '../testing/shell';
import { CloneInit } from './cloneInit.svelte';
import { CredentialStore } from './credentials.svelte';

const GITEA = 'https://git.example.org';

function setup(handlers: Record<string, Handler>) {
  const shell = shellHarness(handlers);
  const credentials = new CredentialStore({ call: shell.call });
  const clone = new CloneInit({ ...shell, credentials, opened: () => undefined });
  return { ...shell, credentials, clone };
}

const refused = () => Promise.reject(new Error('AUTH_FAILED:remote: token expired\nfatal: x'));

beforeEach(() => {
  memoryStore();
  STORAGE.integrations.write({
    providers: { gitea: { enabled: true, tokenStored: true, baseUrl: GITEA, username: 'robot' } },
  });
});

describe('the clone step', () => {
  it('sends an account token for its own host, and reopens in token mode when refused', async () => {
    const shell = setup({
      cred_load: (args) =>
        Promise.resolve(
          args.key === 'integration:gitea'
            ? { username: 'robot', password: 'tok-1', mode: 'token' }
            : null,
        ),
      clone_repository: refused,
    });
    const url = `${GITEA}/team/app.git`;
    await shell.clone.cloneFromDialog(url, '/p', 'app', DEFAULT_CLONE_OPTIONS, 'gitea', null);
    const [, args] = shell.commands('clone_repository')[0];
    expect(args).toMatchObject({ username: 'robot', password: 'tok-1', directoryName: 'app' });
    expect(shell.clone.credentialDialog).toEqual({
      key: 'integration:gitea',
      username: 'robot',
      mode: 'token',
      error: 'remote: token expired — please sign in again.',
    });
    expect(shell.credentials.isRejected('integration:gitea')).toBe(true);
    expect(shell.busy.errorMessage).toBe('');
    expect(shell.busy.busy).toBe(false);
  });

  it('never sends an account token to another host', async () => {
    const shell = setup({
      cred_load: (args) =>
        Promise.resolve(
          args.key === 'integration:gitea' ? { username: 'robot', password: 'tok-1' } : null,
        ),
      clone_repository: refused,
    });
    const url = 'https://elsewhere.example/team/app.git';
    await shell.clone.cloneFromDialog(url, '/p', '', DEFAULT_CLONE_OPTIONS, 'gitea', null);
    const [, args] = shell.commands('clone_repository')[0];
    expect(args).toMatchObject({ username: null, password: null, directoryName: null });
    expect(shell.clone.credentialDialog?.key).toBe('elsewhere.example/team');
  });

  it('repeats the pending clone with what the dialog was given, then opens it', async () => {
    let attempt = 0;
    const shell = setup({
      clone_repository: () => (++attempt === 1 ? refused() : Promise.resolve(repoBundle('/p/app'))),
    });
    const options = { ...DEFAULT_CLONE_OPTIONS, shallowDepth: 1 };
    await shell.clone.cloneFromDialog('https://h.example/t/app.git', '/p', '', options, null, null);
    expect(shell.clone.credentialDialog?.error).toBe('remote: token expired\nfatal: x');
    await shell.clone.submitCredentials('alice', 'pw', false, 'credentials');
    const [, args] = shell.commands('clone_repository')[1];
    expect(args).toMatchObject({ username: 'alice', password: 'pw', shallowDepth: 1 });
    expect(shell.clone.credentialDialog).toBeNull();
    expect(shell.clone.pending).toBeNull();
    expect(shell.repository.activePath).toBe('/p/app');
    expect(shell.repository.view).toBe('repository');
  });

  it('keeps other failures inside the clone dialog', async () => {
    const shell = setup({
      clone_repository: () => Promise.reject(new Error('Git command failed: exists')),
    });
    shell.clone.openDialog();
    await shell.clone.cloneFromDialog('/srv/a.git', '/p', '', DEFAULT_CLONE_OPTIONS, null, null);
    expect(shell.clone.error).toBe('Git command failed: exists');
    expect(shell.clone.dialogOpen).toBe(true);
    expect(shell.busy.errorMessage).toBe('');
  });

  it.each([
    ['', '/p', 'Enter a remote URL.'],
    ['/srv/a.git', ' ', 'Select a destination folder.'],
  ])('refuses %j into %j before running', async (url, parent, message) => {
    const shell = setup({});
    await shell.clone.cloneAtStartup({ remoteUrl: url, parentPath: parent, directoryName: '' });
    expect(shell.busy.errorMessage).toBe(message);
    expect(shell.commands('clone_repository')).toHaveLength(0);
  });
});
