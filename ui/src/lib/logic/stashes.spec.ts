import { describe, expect, it } from 'vitest';
import type { GitStash } from '../api/types';
import { stashRowText } from './stashes';

const stash = (change: Partial<GitStash>): GitStash => ({
  selector: 'stash@{0}',
  index: 0,
  hash: 'abc',
  branch: null,
  message: '',
  date: '',
  ...change,
});

describe('stash row texts', () => {
  it.each([
    [
      'message, branch and date',
      { message: 'WIP on main', branch: 'main', date: '2 hours ago' },
      'WIP on main',
      'stash@{0} on main - 2 hours ago',
    ],
    ['no message falls back to the selector', { selector: 'stash@{3}' }, 'stash@{3}', 'stash@{3}'],
    ['blank message falls back to the selector', { message: '   ' }, 'stash@{0}', 'stash@{0}'],
    ['date without branch', { message: 'x', date: 'yesterday' }, 'x', 'stash@{0} - yesterday'],
    ['branch without date', { message: 'x', branch: 'feature/a' }, 'x', 'stash@{0} on feature/a'],
  ])('%s', (_case, change, main, detail) => {
    expect(stashRowText(stash(change), (branch) => `on ${branch}`)).toEqual({ main, detail });
  });
});
