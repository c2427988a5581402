// The errors shown inside dialogs clear themselves 6 s after they were set,
// and an older error's timer never clears a newer one.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_CLONE_OPTIONS } from '../logic/clone';
import { CANCELLED } from '../logic/confirm';
import { useStore } from '../logic/storage';
import type { ToolSettings } from '../logic/tools';
import {
  type Handler,
  memoryStore,
  openedRepository,
  repoBundle,
  workingTreeComparison,
} from '../testing/shell';
import { CloneInit } from './cloneInit.svelte';
import { CredentialStore } from './credentials.svelte';
import { HistoryActions } from './history.svelte';
import { InspectionState } from './inspection.svelte';
import { RemoteActions } from './remoteActions.svelte';
import { WorkingTreeActions } from './workingTree.svelte';

// Each dialog with a way to make its next step fail with a given text, and
// the error it shows.
interface Dialog {
  fail: () => Promise<void>;
  shown: () => string | undefined;
}

// The next failure's text, read by the failing command's handler.
let failure = '';
const failing = () => Promise.reject(new Error(failure));

async function repositoryWith(handlers: Record<string, Handler>) {
  return openedRepository('/r', (root) => repoBundle(root), handlers);
}

const DIALOGS: [string, () => Promise<Dialog>][] = [
  [
    'the line patch dialog',
    async () => {
      const shell = await repositoryWith({ get_file_patch: failing });
      const actions = new WorkingTreeActions({
        ...shell,
        ask: () => Promise.resolve(CANCELLED),
        tools: () => ({ diffOpenMode: 'quarn' }) as ToolSettings,
        texts: { stash: () => ({ title: '', message: '' }) },
      });
      const file = { path: 'a.txt', old_path: null, staged: null, unstaged: 'modified' as const };
      return {
        fail: () => (actions.dialog ? actions.loadPatch() : actions.openPatch(file, false)),
        shown: () => actions.dialog?.error,
      };
    },
  ],
  [
    'the line patch dialog restoring lines',
    async () => {
      const shell = await repositoryWith({ get_file_restore_patch: failing });
      const history = new HistoryActions({
        ...shell,
        ask: () => Promise.resolve(true),
        language: () => 'en',
      });
      history.showWorkingTreeComparison(workingTreeComparison, 'c'.repeat(40), 'a.txt');
      return {
        fail: () =>
          history.restoreLines ? history.loadRestorePatch() : history.openRestoreLines(),
        shown: () => history.restoreLines?.error,
      };
    },
  ],
  [
    'the global search',
    async () => {
      const shell = await repositoryWith({ search_code_introductions: failing });
      const inspection = new InspectionState({
        ...shell,
        ask: () => Promise.resolve(true),
        selection: () => null,
        showComparison: () => undefined,
        showWorkingTreeComparison: () => undefined,
        restoreRequest: () => ({ title: '', message: '' }),
      });
      return {
        fail: () => inspection.search('needle', false, 10),
        shown: () => inspection.searchError,
      };
    },
  ],
  [
    'the credential dialog of a remote action',
    async () => {
      const shell = await repositoryWith({
        get_remote_url: () => Promise.resolve('https://git.example.org/team/app.git'),
        cred_load: () => Promise.resolve(null),
        cred_save: failing,
      });
      const remote = new RemoteActions({
        ...shell,
        credentials: new CredentialStore({ call: shell.call }),
        askYesNo: () => Promise.resolve(false),
        language: () => 'en',
      });
      await remote.start('fetch');
      return {
        fail: () => remote.submitCredentials('alice', 'pw', true, 'credentials'),
        shown: () => remote.dialog?.error,
      };
    },
  ],
  [
    'the credential dialog of a clone',
    async () => {
      const shell = await repositoryWith({
        cred_load: () => Promise.resolve(null),
        clone_repository: () => Promise.reject(new Error(`AUTH_FAILED:${failure}`)),
      });
      const credentials = new CredentialStore({ call: shell.call });
      const clone = new CloneInit({ ...shell, credentials, opened: () => undefined });
      return {
        fail: () =>
          clone.credentialDialog
            ? clone.submitCredentials('alice', 'pw', false, 'credentials')
            : clone.cloneFromDialog(
                'https://git.example.org/team/app.git',
                '/p',
                'app',
                DEFAULT_CLONE_OPTIONS,
                null,
                null,
              ),
        shown: () => clone.credentialDialog?.error,
      };
    },
  ],
];

beforeEach(() => {
  memoryStore();
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  useStore(undefined);
});

async function failWith(dialog: Dialog, text: string) {
  failure = text;
  await dialog.fail();
}

describe.each(DIALOGS)('the error of %s', (_, open) => {
  it('clears itself after 6 s', async () => {
    const dialog = await open();
    await failWith(dialog, 'first failure');
    expect(dialog.shown()).toBe('first failure');
    vi.advanceTimersByTime(5999);
    expect(dialog.shown()).toBe('first failure');
    vi.advanceTimersByTime(1);
    expect(dialog.shown()).toBe('');
  });

  it('is not cleared by the timer of an older error', async () => {
    const dialog = await open();
    await failWith(dialog, 'first failure');
    vi.advanceTimersByTime(4000);
    await failWith(dialog, 'second failure');
    vi.advanceTimersByTime(5999);
    expect(dialog.shown()).toBe('second failure');
    vi.advanceTimersByTime(1);
    expect(dialog.shown()).toBe('');
  });
});
