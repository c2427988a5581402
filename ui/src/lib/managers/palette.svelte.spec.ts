import { describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { CommitInfo } from '../api/types';
import { isHelpKey, isPaletteKey, ShellOverlays } from './palette.svelte';

const key = (key: string, extra: Partial<KeyboardEvent> = {}) => {
  let prevented = false;
  return {
    key,
    code: '',
    ctrlKey: true,
    metaKey: false,
    altKey: false,
    repeat: false,
    ...extra,
    preventDefault: () => (prevented = true),
    prevented: () => prevented,
  };
};

function setup(fail = '') {
  const sent: [string, unknown][] = [];
  const errors: string[] = [];
  const selected: string[] = [];
  const overlays = new ShellOverlays({
    call: callerFor((command, args) => {
      sent.push([command, args]);
      return fail ? Promise.reject(fail) : Promise.resolve(null);
    }),
    activePath: () => '/repo',
    showError: (message) => errors.push(message),
    selectCommit: (commit) => selected.push(commit.hash),
  });
  return { overlays, sent, errors, selected };
}

describe('shell shortcuts', () => {
  it.each([
    ['Ctrl+K', key('k'), true, false],
    ['Ctrl+Shift+K', key('K', { shiftKey: true }), true, false],
    ['Cmd+K', key('k', { ctrlKey: false, metaKey: true }), true, false],
    ['Ctrl+Alt+K', key('k', { altKey: true }), false, false],
    ['K alone', key('k', { ctrlKey: false }), false, false],
    ['Ctrl+/', key('/'), false, true],
    ['Ctrl+Shift+7 typing a slash', key('/', { shiftKey: true, code: 'Digit7' }), false, true],
    ['Ctrl+keypad divide', key('/', { code: 'NumpadDivide' }), false, true],
  ])('%s', (_, event, palette, help) => {
    expect(isPaletteKey(event)).toBe(palette);
    expect(isHelpKey(event)).toBe(help);
  });

  it('Ctrl+K toggles the palette, but not on a key repeat', () => {
    const { overlays } = setup();
    const first = key('k');
    expect(overlays.handleKey(first)).toBe(true);
    expect(first.prevented()).toBe(true);
    expect(overlays.paletteOpen).toBe(true);
    overlays.handleKey(key('k', { repeat: true }));
    expect(overlays.paletteOpen).toBe(true);
    overlays.handleKey(key('k'));
    expect(overlays.paletteOpen).toBe(false);
  });

  it('Ctrl+/ opens help and leaves other keys alone', () => {
    const { overlays } = setup();
    expect(overlays.handleKey(key('a'))).toBe(false);
    expect(overlays.handleKey(key('/'))).toBe(true);
    expect(overlays.helpOpen).toBe(true);
  });
});

describe('palette handlers', () => {
  it('opens a file of the active repository with the desktop opener', async () => {
    const { overlays, sent, errors } = setup();
    await overlays.openFile({ path: 'docs/a b.md', tracked: false, status: 'untracked' });
    expect(sent).toEqual([['open_repository_file', { path: '/repo', file: 'docs/a b.md' }]]);
    expect(errors).toEqual([]);
  });

  it('shows a failed opening in the error toast', async () => {
    const { overlays, errors } = setup('No application is registered for this file.');
    await overlays.openFile({ path: 'x.bin', tracked: true, status: null });
    expect(errors).toEqual(['No application is registered for this file.']);
  });

  it('selects a commit in the history', () => {
    const { overlays, selected } = setup();
    overlays.selectCommit({ hash: 'abc' } as CommitInfo);
    expect(selected).toEqual(['abc']);
  });
});
