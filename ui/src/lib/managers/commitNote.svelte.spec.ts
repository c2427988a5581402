import { beforeEach, describe, expect, it } from 'vitest';
import type { CommitInfo } from '../api/types';
import { memoryStore, repoBundle, shellHarness, type Handler } from '../testing/shell';
import { CommitNote } from './commitNote.svelte';
import { CredentialStore } from './credentials.svelte';

const commit = (hash: string): CommitInfo => ({
  hash,
  short_hash: hash,
  summary: 's',
  author_name: 'a',
  author_email: 'e',
  date: '',
  refs: [],
  parents: [],
  files: [],
  has_note: false,
});

function setup(handlers: Record<string, Handler>) {
  const shell = shellHarness({
    list_remotes: () =>
      Promise.resolve([
        { name: 'origin', fetch_url: '/srv/a.git', push_url: '/srv/a.git' },
        { name: 'backup', fetch_url: '/srv/b.git', push_url: '/srv/b.git' },
      ]),
    ...handlers,
  });
  shell.repository.applyBundle('/r', repoBundle('/r'), 10);
  shell.repository.commits = [commit('aaa'), commit('bbb')];
  const note = new CommitNote({
    ...shell,
    credentials: new CredentialStore({ call: shell.call }),
    syncRemote: () => 'backup',
    waitForNotesFetch: () => Promise.resolve(),
    selectCommit: () => undefined,
    language: () => 'en',
  });
  return { ...shell, note };
}

beforeEach(() => void memoryStore());

describe('the commit note panel', () => {
  it('drops the answer for a commit that is no longer open', async () => {
    let release: (value: string) => void = () => undefined;
    const shell = setup({
      get_commit_note: (args) =>
        args.commit === 'aaa'
          ? new Promise((resolve) => (release = resolve))
          : Promise.resolve('second'),
    });
    const first = shell.note.open(commit('aaa'));
    await shell.note.open(commit('bbb'));
    release('first');
    await first;
    expect(shell.note.commit?.hash).toBe('bbb');
    expect(shell.note.note).toBe('second');
    expect(shell.note.preferredRemote).toBe('backup');
  });

  it('saves the text as typed and marks the commit, but refuses blanks', async () => {
    const shell = setup({ get_commit_note: () => Promise.resolve(null) });
    await shell.note.open(commit('aaa'));
    await shell.note.save('   ');
    expect(shell.commands('set_commit_note')).toHaveLength(0);
    await shell.note.save('kept  ');
    expect(shell.commands('set_commit_note')[0][1]).toMatchObject({ note: 'kept  ' });
    expect(shell.repository.commits[0].has_note).toBe(true);
    expect(shell.note.status).toBe('Note saved. The commit hash is unchanged.');
  });

  it('shows a refused push inside the dialog', async () => {
    const shell = setup({
      get_commit_note: () => Promise.resolve('n'),
      push_commit_notes: () => Promise.reject(new Error('AUTH_FAILED:remote: denied')),
    });
    await shell.note.open(commit('aaa'));
    await shell.note.push('origin');
    expect(shell.note.error).toBe(
      'remote: denied Sign in to this remote using Pull or Push first.',
    );
    expect(shell.busy.errorMessage).toBe('');
    expect(shell.note.busy).toBe(false);
  });
});
