import { beforeEach, describe, expect, it } from 'vitest';
import type { GitStash, GitTag } from '../api/types';
import { memoryStore, repoBundle, repoStatus, shellHarness, type Handler } from '../testing/shell';
import { lookup, type DictionaryKey, type Params } from '../texts/dictionary';
import { CredentialStore } from './credentials.svelte';
import { TagsStashes } from './tagsStashes.svelte';

const tag: GitTag = {
  name: 'v1',
  hash: 'h',
  short_hash: 'h',
  message: null,
  date: '',
  annotated: false,
};
const stash: GitStash = {
  selector: 'stash@{0}',
  index: 0,
  hash: 'c0ffee',
  branch: 'main',
  message: '',
  date: '',
  time: 0,
};

function setup(handlers: Record<string, Handler>, answer = true) {
  const shell = shellHarness({
    get_remote_url: () => Promise.resolve('https://git.example.org/team/app.git'),
    ...handlers,
  });
  shell.repository.applyBundle('/r', repoBundle('/r', 2), 10);
  const credentials = new CredentialStore({ call: shell.call });
  const asked: string[][] = [];
  const refs = new TagsStashes({
    ...shell,
    credentials,
    askYesNo: (request) => {
      asked.push([request.title, ...(request.items ?? [])]);
      return Promise.resolve(answer);
    },
    syncRemote: () => '',
    text: (key: DictionaryKey, params?: Params) => lookup('en', key, params),
  });
  return { ...shell, credentials, refs, asked };
}

beforeEach(() => void memoryStore());

describe('tags', () => {
  it('pushes with the stored credential even when it was refused, and never asks', async () => {
    const shell = setup({
      cred_load: () => Promise.resolve({ username: 'ada', password: 'pw', mode: 'credentials' }),
      push_tag: () => Promise.reject(new Error('AUTH_FAILED:remote: denied')),
    });
    shell.credentials.reject('git.example.org/team');
    await shell.refs.pushTag(tag);
    expect(shell.commands('push_tag')[0][1]).toMatchObject({ username: 'ada', password: 'pw' });
    expect(shell.busy.errorMessage).toBe(
      "Sign in via the Push button first, then retry pushing tag 'v1'.",
    );
  });

  it('creates a lightweight tag for a blank message', async () => {
    const shell = setup({ create_tag: () => Promise.resolve([tag]) });
    await shell.refs.createTag(' v1 ', '   ');
    expect(shell.commands('create_tag')[0][1]).toMatchObject({ name: 'v1', message: null });
    expect(shell.repository.tags).toEqual([tag]);
  });

  it('reloads the history after creating or deleting a tag, so its rows show the tag', async () => {
    const shell = setup({
      create_tag: () => Promise.resolve([tag]),
      delete_tag: () => Promise.resolve([]),
      list_commits: () => Promise.resolve([]),
    });
    await shell.refs.createTag('v1', '');
    expect(shell.commands('list_commits')).toHaveLength(1);
    await shell.refs.deleteTag(tag);
    expect(shell.commands('list_commits')).toHaveLength(2);
  });

  it('deletes nothing when the confirmation is declined', async () => {
    const shell = setup({}, false);
    await shell.refs.deleteTag(tag);
    expect(shell.asked).toEqual([['Delete tag v1?']]);
    expect(shell.commands('delete_tag')).toHaveLength(0);
  });
});

describe('stashes', () => {
  it('names the entry the user saw when dropping, and lists its selector', async () => {
    const shell = setup({ stash_drop: () => Promise.resolve(repoStatus('/r')) });
    await shell.refs.dropStash(stash);
    expect(shell.asked).toEqual([['Delete stash stash@{0}?', 'stash@{0}']]);
    expect(shell.commands('stash_drop')[0][1]).toEqual({
      path: '/r',
      selector: 'stash@{0}',
      hash: 'c0ffee',
    });
  });

  it.each(['stash_apply', 'stash_pop'] as const)('%s sends the hash too', async (command) => {
    const shell = setup({ [command]: () => Promise.resolve(repoStatus('/r')) });
    if (command === 'stash_apply') await shell.refs.applyStash(stash);
    else await shell.refs.popStash(stash);
    expect(shell.commands(command)[0][1]).toMatchObject({ hash: 'c0ffee' });
  });

  it('shows a refusal as the toast and keeps the list', async () => {
    const shell = setup({
      stash_drop: () => Promise.reject(new Error('The stash entry stash@{0} has changed.')),
    });
    shell.repository.stashes = [stash];
    await shell.refs.dropStash(stash);
    expect(shell.busy.errorMessage).toBe('The stash entry stash@{0} has changed.');
    expect(shell.repository.stashes).toEqual([stash]);
  });

  it('does not stash a clean tree', async () => {
    const shell = setup({});
    shell.repository.apply(repoStatus('/r'));
    await shell.refs.pushStash('m', true);
    expect(shell.commands('stash_push')).toHaveLength(0);
  });
});
