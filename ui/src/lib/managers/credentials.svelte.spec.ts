import { beforeEach, describe, expect, it } from 'vitest';
import { giteaIntegrations } from '../testing/reviews';
import { memoryStore, shellHarness } from '../testing/shell';
import { CredentialStore } from './credentials.svelte';

beforeEach(() => void memoryStore());

describe('credential memory', () => {
  it('a settings save forgets remote keys only, so remotes read the keyring again', async () => {
    const shell = shellHarness({
      cred_load: (args) =>
        Promise.resolve(
          args.key === 'integration:gitea'
            ? { username: 'oauth2', password: 'tok', mode: 'token' }
            : { username: 'me', password: 'pw', mode: 'credentials' },
        ),
    });
    const store = new CredentialStore({
      call: shell.call,
      integrations: () => giteaIntegrations('http://127.0.0.1:3000'),
    });
    await store.forUrl('https://example.test/owner/app.git');
    await store.load('integration:gitea');
    store.forgetRemoteCredentials();
    expect([...store.credentialCache.keys()]).toEqual(['integration:gitea']);
    await store.forUrl('https://example.test/owner/app.git');
    await store.load('integration:gitea');
    expect(shell.commands('cred_load').map(([, args]) => args.key)).toEqual([
      'example.test/owner',
      'integration:gitea',
      'example.test/owner',
    ]);
  });
});
