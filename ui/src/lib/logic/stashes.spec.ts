import { describe, expect, it } from 'vitest';
import type { GitStash } from '../api/types';
import { stashAge, stashAgesRefresh, stashRowText } from './stashes';

const stash = (change: Partial<GitStash>): GitStash => ({
  selector: 'stash@{0}',
  index: 0,
  hash: 'abc',
  branch: null,
  message: '',
  date: '',
  time: 0,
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
    const text = stashRowText(stash(change), (branch) => `on ${branch}`);
    expect({ main: text.main, detail: text.detail }).toEqual({ main, detail });
    expect(detail.endsWith(text.age)).toBe(true);
  });
});

describe('stash ages', () => {
  const made = 1_700_000_000;
  it.each([
    [
      'from the moment, in English',
      { time: made, date: '0 seconds ago' },
      77_000,
      'en',
      '77 seconds ago',
    ],
    ['from the moment, in German', { time: made }, 120_000, 'de', 'vor 2 Minuten'],
    ['git’s wording without a moment', { date: '3 days ago' }, 0, 'de', 'vor 3 Tagen'],
  ])('%s', (_case, change, after, language, expected) => {
    expect(stashAge(stash(change), made * 1000 + after, language)).toBe(expected);
  });

  it('wakes for the newest stash, and not at all without moments', () => {
    const stashes = [stash({ time: made - 86_400 }), stash({ time: made })];
    expect(stashAgesRefresh(stashes, made * 1000 + 10_500)).toBe(500);
    expect(stashAgesRefresh([stash({ date: '1 day ago' })], made * 1000)).toBe(Infinity);
  });
});
