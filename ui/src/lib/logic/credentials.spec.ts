import { describe, expect, it, vi } from 'vitest';
import type { StoredCredential } from '../api/types';
import {
  createCredentialState,
  credentialKeyForUrl,
  credentialOutcome,
  dialogPrefill,
  loadCredential,
  maskUrlSecret,
  remoteScheme,
} from './credentials';
import { normalizeIntegrationSettings } from './integrations';

describe('credential key of a remote address', () => {
  it.each([
    ['git@GitHub.com:team/app.git', 'github.com/team'],
    ['https://github.com/team/app.git', 'github.com/team'],
    ['  https://GITHUB.com/team/app.git  ', 'github.com/team'],
    ['https://git.example.org:8443/team/app.git', 'git.example.org:8443/team'],
    ['ssh://git@Host.example:2222/team/app.git', 'host.example:2222/team'],
    ['https://alice:secret@example.org//team//app', 'example.org/team'],
    ['https://example.org', 'example.org'],
    ['https://example.org/', 'example.org'],
    ['/srv/git/app.git', null],
    ['../app', null],
    ['file:///srv/git/app.git', null],
    ['C:\\repos\\app', null],
    ['', null],
    ['   ', null],
    ['not a url', null],
  ])('%s gives %s', (url, key) => {
    expect(credentialKeyForUrl(url)).toBe(key);
  });

  it.each([
    ['git@github.com:team/app.git', 'ssh'],
    ['ssh://git@github.com/team/app.git', 'ssh'],
    ['HTTPS://github.com/team/app.git', 'https'],
    ['http://github.com/team/app.git', 'http'],
    ['/srv/git/app.git', null],
    ['file:///srv/git/app.git', null],
  ])('%s travels over %s', (url, scheme) => {
    expect(remoteScheme(url)).toBe(scheme);
  });
});

describe('dialog prefill', () => {
  it.each([
    [null, '', 'credentials'],
    [{ username: 'alice', mode: null }, 'alice', 'credentials'],
    [{ username: 'alice', mode: 'credentials' }, 'alice', 'credentials'],
    [{ username: 'alice', mode: 'token' }, 'alice', 'token'],
    // The placeholder user of token sign-ins is never shown, and means a token.
    [{ username: 'oauth2', mode: 'credentials' }, '', 'token'],
  ] as const)('%o prefills "%s" in %s mode', (found, username, mode) => {
    expect(dialogPrefill(found)).toEqual({ username, mode });
  });
});

describe('outcome after a remote action', () => {
  const base = { key: 'example.org/team', username: 'alice', mode: 'credentials' as const };

  it.each([
    ['success from storage', { error: null, fromStorage: true }, { kind: 'done' }],
    ['success typed', { error: null, fromStorage: false }, { kind: 'done' }],
    [
      'stored credential refused: the remote line',
      {
        error: 'AUTH_FAILED: fatal: Authentication failed\nremote: Token expired \n',
        fromStorage: true,
      },
      {
        kind: 'dialog',
        error: 'remote: Token expired — please sign in again.',
        reject: true,
        reopen: { username: 'alice', mode: 'credentials' },
      },
    ],
    [
      'stored credential refused: the first line without a remote line',
      { error: 'AUTH_FAILED:\n  denied\nmore', fromStorage: true },
      {
        kind: 'dialog',
        error: 'denied — please sign in again.',
        reject: true,
        reopen: { username: 'alice', mode: 'credentials' },
      },
    ],
    [
      'stored credential refused without any detail',
      { error: 'AUTH_FAILED:   ', fromStorage: true },
      {
        kind: 'dialog',
        error: 'Credentials were rejected or have expired. Please sign in again.',
        reject: true,
        reopen: { username: 'alice', mode: 'credentials' },
      },
    ],
    [
      'stored credential, other failure: back to the toast',
      { error: 'fatal: could not read from remote', fromStorage: true },
      { kind: 'toast', text: 'fatal: could not read from remote' },
    ],
    [
      'typed credential refused: the detail in the open dialog',
      { error: 'AUTH_FAILED: remote: bad password', fromStorage: false },
      { kind: 'dialog', error: 'remote: bad password', reject: true, reopen: null },
    ],
    [
      'typed credential refused without detail',
      { error: 'AUTH_FAILED:', fromStorage: false },
      { kind: 'dialog', error: 'Sign-in failed.', reject: true, reopen: null },
    ],
    [
      'typed credential, other failure stays in the dialog unmarked',
      { error: 'fatal: repository not found', fromStorage: false },
      { kind: 'dialog', error: 'fatal: repository not found', reject: false, reopen: null },
    ],
  ])('%s', (_name, input, expected) => {
    expect(credentialOutcome({ ...base, ...input })).toEqual(expected);
  });

  it('a refusal without a key marks nothing, and oauth2 is prefilled empty', () => {
    expect(
      credentialOutcome({
        error: 'AUTH_FAILED: no',
        fromStorage: true,
        key: null,
        username: 'oauth2',
        mode: 'token',
      }),
    ).toEqual({
      kind: 'dialog',
      error: 'no — please sign in again.',
      reject: false,
      reopen: { username: '', mode: 'token' },
    });
    expect(
      credentialOutcome({
        error: 'AUTH_FAILED: no',
        fromStorage: false,
        key: null,
        username: 'a',
        mode: 'token',
      }),
    ).toMatchObject({ reject: false });
  });
});

describe('cached keyring lookup', () => {
  const github = normalizeIntegrationSettings({
    providers: {
      github: { enabled: true, tokenStored: true, baseUrl: 'https://github.com' },
      gitea: { enabled: true, tokenStored: true, baseUrl: 'http://gitea.lan' },
    },
  });
  const token: StoredCredential = { username: 'x-access-token', password: 'ghp_1', mode: 'token' };
  const own: StoredCredential = { username: 'alice', password: 'pw', mode: null };

  function setup(items: Record<string, StoredCredential>) {
    const credLoad = vi.fn((key: string) => Promise.resolve(items[key] ?? null));
    const state = createCredentialState();
    const load = (key: string | null, scheme: string | null) =>
      loadCredential(state, { credLoad, integrations: () => github }, key, scheme);
    return { credLoad, state, load };
  }

  it('uses the hosting token for an https remote of its host without a stored item', async () => {
    const { credLoad, load } = setup({ 'integration:github': token });
    expect(await load('github.com/team', 'https')).toEqual({
      username: 'x-access-token',
      password: 'ghp_1',
      mode: 'token',
    });
    expect(credLoad.mock.calls).toEqual([['integration:github']]);
    // Answered from memory the second time.
    await load('github.com/other', 'https');
    expect(credLoad).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['http remote of an https account', 'github.com/team', 'http'],
    ['ssh remote', 'github.com/team', 'ssh'],
    ['https remote of an http account', 'gitea.lan/team', 'https'],
    ['unknown transport', 'github.com/team', null],
  ])('never offers the token to an %s', async (_name, key, scheme) => {
    const { credLoad, load } = setup({ 'integration:github': token, 'integration:gitea': token });
    expect(await load(key, scheme)).toBeNull();
    expect(credLoad.mock.calls).toEqual([[key]]);
  });

  it('an http lookup that found nothing does not hide the token from the https remote', async () => {
    const { load } = setup({ 'integration:github': token });
    expect(await load('github.com/team', 'http')).toBeNull();
    expect(await load('github.com/team', 'https')).toMatchObject({ password: 'ghp_1' });
    // And the token was not copied under the remote's own key.
    expect(await load('github.com/team', 'http')).toBeNull();
  });

  it('falls back to the remote key and remembers absence', async () => {
    const { credLoad, load, state } = setup({ 'example.org/team': own });
    expect(await load('example.org/team', 'https')).toEqual({
      username: 'alice',
      password: 'pw',
      mode: 'credentials',
    });
    expect(await load('example.org/none', 'https')).toBeNull();
    expect(await load('example.org/none', 'https')).toBeNull();
    expect(credLoad).toHaveBeenCalledTimes(2);
    expect(state.credentialCache.get('example.org/none')).toBeNull();
  });

  it('a saved credential under the key answers before the hosting token', async () => {
    const { credLoad, load, state } = setup({ 'integration:github': token });
    state.credentialCache.set('github.com/team', {
      username: 'bob',
      password: 'b',
      mode: 'credentials',
    });
    expect(await load('github.com/team', 'https')).toMatchObject({ username: 'bob' });
    expect(credLoad).not.toHaveBeenCalled();
  });

  it('a hosting key reads only itself, and a failing keyring read caches nothing', async () => {
    const { credLoad, load, state } = setup({});
    expect(await load('integration:gitea', 'https')).toBeNull();
    expect(credLoad.mock.calls).toEqual([['integration:gitea']]);
    credLoad.mockRejectedValueOnce(new Error('keyring locked'));
    expect(await load('example.org/x', 'https')).toBeNull();
    expect(state.credentialCache.has('example.org/x')).toBe(false);
    expect(await load(null, 'https')).toBeNull();
  });
});

describe('masking addresses for display', () => {
  it.each([
    ['https://alice:s3cret@example.org/team/app.git', 'https://alice:***@example.org/team/app.git'],
    ['https://ghp_abc123@github.com/team/app.git', 'https://***@github.com/team/app.git'],
    ['HTTP://alice@example.org/a', 'HTTP://***@example.org/a'],
    ['ssh://git@example.org/team/app.git', 'ssh://git@example.org/team/app.git'],
    ['https://:tok@example.org/a', 'https://:***@example.org/a'],
    ['git@github.com:team/app.git', 'git@github.com:team/app.git'],
    ['/srv/git/app.git', '/srv/git/app.git'],
  ])('%s shows as %s', (url, shown) => {
    expect(maskUrlSecret(url)).toBe(shown);
  });
});
