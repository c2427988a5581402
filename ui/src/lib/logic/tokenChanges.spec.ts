import { describe, expect, it } from 'vitest';
import {
  dropOrganization,
  keyringUsername,
  pendingRemoval,
  removeToken,
  typeToken,
} from './tokenChanges';

describe('pending token changes', () => {
  it('keys accounts by provider and organisation, one change each, last edit wins', () => {
    let changes = typeToken(new Map(), 'github', undefined, 'a');
    changes = typeToken(changes, 'github', undefined, ' b ');
    changes = typeToken(changes, 'azure-devops', 'org-1', 'az');
    changes = removeToken(changes, 'azure-devops', 'org-2');
    expect([...changes]).toEqual([
      ['github', { provider: 'github', token: ' b ' }],
      ['azure-devops:org-1', { provider: 'azure-devops', accountId: 'org-1', token: 'az' }],
      ['azure-devops:org-2', { provider: 'azure-devops', accountId: 'org-2', removeToken: true }],
    ]);
    expect(pendingRemoval(changes, 'azure-devops', 'org-2')).toBe(true);
    expect(pendingRemoval(changes, 'github')).toBe(false);
  });

  it('a token of only blanks drops the change of its account', () => {
    const changes = typeToken(
      typeToken(new Map(), 'gitea', undefined, 'x'),
      'gitea',
      undefined,
      '  ',
    );
    expect(changes.size).toBe(0);
  });

  it('a typed token after a removal replaces the removal', () => {
    const changes = typeToken(removeToken(new Map(), 'gitlab'), 'gitlab', undefined, 't');
    expect(changes.get('gitlab')).toEqual({ provider: 'gitlab', token: 't' });
  });

  it('removing an organisation deletes its token only when one was stored', () => {
    const typed = typeToken(new Map(), 'azure-devops', 'o', 'tok');
    expect(dropOrganization(typed, 'o', false).size).toBe(0);
    expect(dropOrganization(typed, 'o', true).get('azure-devops:o')).toEqual({
      provider: 'azure-devops',
      accountId: 'o',
      removeToken: true,
    });
  });

  it('does not change the map it was given', () => {
    const before = new Map();
    typeToken(before, 'github', undefined, 'a');
    expect(before.size).toBe(0);
  });
});

describe('keyring user names', () => {
  it.each([
    ['github', '', 'x-access-token'],
    ['github', '  ', 'x-access-token'],
    ['gitea', '', 'oauth2'],
    ['gitlab', '', 'oauth2'],
    ['azure-devops', '', 'oauth2'],
    ['gitlab', ' me ', 'me'],
  ])('%s with %j', (provider, username, expected) => {
    expect(keyringUsername(provider, username)).toBe(expected);
  });
});
