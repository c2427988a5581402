import { describe, expect, it } from 'vitest';
import { pullName, pushName, submodulesTitle } from './toolbar';

describe('toolbar names', () => {
  it.each([
    ['en', 0, 'Pull'],
    ['en', 1, 'Pull, 1 commit behind'],
    ['en', 3, 'Pull, 3 commits behind'],
    ['de', 1, 'Pull, 1 Remote-Commit voraus'],
    ['de', 3, 'Pull, 3 Remote-Commits voraus'],
  ] as const)('%s, %i behind: %s', (language, behind, expected) => {
    expect(pullName(language, behind)).toBe(expected);
  });

  it.each([
    ['en', 0, false, 'Push'],
    ['en', 2, false, 'Push, 2 commits ahead'],
    ['de', 1, false, 'Push, 1 lokaler Commit voraus'],
    ['de', 4, false, 'Push, 4 lokale Commits voraus'],
    // A branch without upstream publishes, whatever it has ahead.
    ['en', 5, true, 'Publish'],
    ['de', 5, true, 'Veröffentlichen'],
  ] as const)('%s, %i ahead, local only %s: %s', (language, ahead, localOnly, expected) => {
    expect(pushName(language, ahead, localOnly)).toBe(expected);
  });

  it('names the uninitialised submodules', () => {
    expect(submodulesTitle('en', 0)).toBe('Manage submodules');
    expect(submodulesTitle('de', 2)).toBe('Submodule verwalten – 2 nicht initialisiert');
  });
});
