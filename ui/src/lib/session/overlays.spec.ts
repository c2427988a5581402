import { describe, expect, it } from 'vitest';
import { escapeTarget, quickCheckHeld, viewShortcutBlocked } from '../logic/overlays';
import { registrations } from './overlays';
import type { Session } from './session.svelte';

// A window with nothing open; each case opens what it names.
function windowWith(open: Record<string, boolean | 'busy'>, busy = false) {
  const on = (id: string) => open[id] !== undefined && open[id] !== false;
  const loading = (id: string) => open[id] === 'busy';
  const anyBusy = busy || Object.values(open).includes('busy');
  const session = {
    busy: { busy: anyBusy },
    repository: { shown: true, hasRepository: true, view: 'repository' },
    overlays: { paletteOpen: on('commandPalette'), helpOpen: on('help') },
    confirmations: { request: on('confirmation') ? {} : null },
    submoduleCredentials: { dialog: null },
    remote: { dialog: null, syncOpen: on('syncDialog') },
    cloneInit: { credentialDialog: null, initOpen: false, dialogOpen: on('cloneDialog') },
    noticeOpen: false,
    settingsPage: on('settings') ? 'integrations' : null,
    reviewCreation: on('reviewCreate') ? {} : null,
    commitHistory: {
      restoreLines: null,
      compareOpen: on('compareDialog'),
      comparison: on('compareDialog') ? {} : null,
      branchCommit: on('branchFromCommit') ? {} : null,
      selectorOpen: on('compareSelector'),
    },
    inspection: {
      historyOpen: on('fileHistory'),
      blamePath: '',
      reflogOpen: on('reflog'),
      searchOpen: on('globalSearch'),
    },
    navigation: { tabMenu: on('tabMenu') ? {} : null },
    commit: { planShown: false, reviewShown: false },
    workingTree: { discardRequest: on('discardConfirmation') ? {} : null, dialog: null },
    conflicts: { open: on('conflictResolver') },
    branchActions: {
      mergeSource: on('mergeDialog') ? {} : null,
      renameTarget: on('renameDialog') ? {} : null,
      deleteTarget: on('branchDeleteConfirmation') ? {} : null,
    },
    submodules: { prompt: on('submodulePrompt') ? {} : null, open: on('submoduleDialog') },
    worktrees: { open: on('worktreeDialog') },
    lfs: { open: on('largeFileDialog') },
    rebase: { open: on('interactiveRebase') },
    bisect: { open: on('bisect'), loading: loading('bisect') },
    commitNote: { commit: on('commitNote') ? {} : null, busy: false, loading: false },
    issueCreation: on('issueCreation') ? {} : null,
  };
  return { list: registrations(session as unknown as Session), busy: anyBusy };
}

describe('the overlay registry', () => {
  it.each<[Record<string, boolean | 'busy'>, string | null]>([
    [{ commandPalette: true, fileHistory: true }, 'commandPalette'],
    [{ fileHistory: 'busy', tabMenu: true }, 'tabMenu'],
    [{ compareDialog: 'busy', tabMenu: true }, 'compareDialog'],
    [{ compareSelector: true, globalSearch: true }, 'compareSelector'],
    [{ help: true, compareDialog: true }, 'help'],
    [{ discardConfirmation: true, renameDialog: true }, 'discardConfirmation'],
    [{ branchDeleteConfirmation: 'busy', submoduleDialog: true }, null],
    [{ worktreeDialog: true, largeFileDialog: true, interactiveRebase: true }, 'worktreeDialog'],
    [{ reflog: true, bisect: true }, 'reflog'],
    [{ bisect: 'busy', compareSelector: true }, 'compareSelector'],
    [{ reflog: 'busy' }, null],
    // Escape is their own business: the shell leaves it to them.
    [{ confirmation: true }, null],
    [{ settings: true, mergeDialog: true, syncDialog: true }, null],
    [{}, null],
  ])('Escape over %j closes %s', (open, target) => {
    const { list, busy } = windowWith(open);
    expect(escapeTarget(list, busy)?.id ?? null).toBe(target);
  });

  it('is blocked for the view shortcut by busy and by listed dialogs, not by others', () => {
    const blocked = (open: Record<string, boolean>, busy = false) => {
      const window = windowWith(open, busy);
      return viewShortcutBlocked(window.list, window.busy);
    };
    expect(blocked({})).toBe(false);
    expect(blocked({}, true)).toBe(true);
    expect(blocked({ cloneDialog: true })).toBe(true);
    expect(blocked({ issueCreation: true })).toBe(true);
    expect(blocked({ mergeDialog: true, syncDialog: true, confirmation: true })).toBe(false);
  });

  it.each([
    ['conflictResolver', true],
    ['compareDialog', true],
    ['compareSelector', true],
    ['interactiveRebase', true],
    ['reflog', true],
    ['bisect', true],
    ['worktreeDialog', true],
    ['submoduleDialog', true],
    ['submodulePrompt', true],
    ['largeFileDialog', true],
    ['branchFromCommit', true],
    ['commitNote', true],
    ['globalSearch', true],
    ['help', true],
    ['settings', false],
    ['fileHistory', false],
    ['commandPalette', false],
    ['tabMenu', false],
  ])('the quick check under %s: held %s', (overlay, held) => {
    expect(quickCheckHeld(windowWith({ [overlay]: true }).list)).toBe(held);
    expect(quickCheckHeld(windowWith({}).list)).toBe(false);
  });

  it('names each overlay once', () => {
    const ids = windowWith({}).list.map((overlay) => overlay.id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});
