import { afterEach, describe, expect, it } from 'vitest';
import { countText, DICTIONARY, type DictionaryKey, fillPlaceholders, lookup } from './dictionary';
import { applyLanguage, setLanguage, translate } from './i18n.svelte';
import { loadLanguage } from './language';
import { useStore } from '../logic/storage';

const keys = Object.keys(DICTIONARY) as DictionaryKey[];
const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe('the dictionary', () => {
  it('holds 718 keys in its 21 groups', () => {
    const groups: Record<string, number> = {};
    for (const key of keys) {
      const group = key.split('.')[0];
      groups[group] = (groups[group] ?? 0) + 1;
    }
    expect(keys).toHaveLength(718);
    expect(groups).toEqual({
      common: 10,
      confirm: 108,
      tags: 13,
      branches: 47,
      worktrees: 15,
      stashes: 18,
      terminal: 5,
      status: 81,
      history: 58,
      reflog: 15,
      blame: 10,
      rebase: 21,
      worktreeDialog: 61,
      ai: 10,
      merge: 9,
      patch: 38,
      resolve: 51,
      submodules: 2,
      issues: 76,
      board: 35,
      reviewCreate: 35,
    });
  });

  it('gives every key both texts with the same placeholders', () => {
    for (const key of keys) {
      const { en, de } = DICTIONARY[key];
      expect(en.trim(), key).not.toBe('');
      expect(de.trim(), key).not.toBe('');
      expect(placeholders(de), key).toEqual(placeholders(en));
    }
  });

  it('pairs every singular key with its plural', () => {
    const singles = keys.filter((key) => key.endsWith('One'));
    expect(singles).toHaveLength(19);
    for (const single of singles) {
      const plural = single.slice(0, -3) as DictionaryKey;
      expect(keys, single).toContain(plural);
      expect(DICTIONARY[single].en, single).not.toContain('{count}');
      expect(DICTIONARY[single].en, single).not.toBe(DICTIONARY[plural].en);
    }
  });
});

describe('counted texts', () => {
  it.each([
    ['en', 0, '0 linked worktrees'],
    ['en', 1, '1 linked worktree'],
    ['en', 2, '2 linked worktrees'],
    ['de', 1, '1 verknüpfter Worktree'],
    ['de', 3, '3 verknüpfte Worktrees'],
  ] as const)('%s, %d: "%s"', (language, count, expected) => {
    expect(`${count} ${countText(language, 'worktreeDialog.linked', count)}`).toBe(expected);
  });

  it.each([
    ['en', 1, '1 submodule'],
    ['en', 4, '4 submodules'],
    ['de', 1, '1 Submodul'],
    ['de', 4, '4 Submodule'],
    ['en', 1, '1 file changed'],
    ['de', 12, '12 Dateien geändert'],
  ] as const)('%s, %d: "%s" with the count filled in', (language, count, expected) => {
    const key = expected.includes('ubmodul') ? 'submodules.count' : 'history.filesChanged';
    expect(countText(language, key, count)).toBe(expected);
  });

  it('a key without a singular form serves every count', () => {
    expect(countText('en', 'status.staged', 1)).toBe('1 staged');
  });
});

describe('translate', () => {
  afterEach(() => setLanguage('en'));

  it.each([
    ['en', 'confirm.more', { count: 5 }, '+5 more'],
    ['de', 'confirm.more', { count: 5 }, '+5 weitere'],
    ['en', 'branches.upstreamGone', undefined, '{upstream} (gone)'],
    ['de', 'branches.noMatch', { query: 'x', unused: 1 }, 'Keine Branches passen zu „x“.'],
    ['en', 'no.such.key', { count: 2 }, 'no.such.key'],
    ['de', 'no.such.key', undefined, 'no.such.key'],
    [
      'de',
      'history.visibleBranches',
      { visible: 2, total: 9 },
      '2 von 9 Branches sichtbar. Branches anpassen.',
    ],
  ] as const)('%s %s %j gives %j', (language, key, params, expected) => {
    setLanguage(language);
    expect(translate(key as DictionaryKey, params)).toBe(expected);
  });

  it('fills every occurrence of a placeholder, literally', () => {
    expect(fillPlaceholders('{a} and {a} but {b}', { a: '$&', c: 1 })).toBe('$& and $& but {b}');
    expect(fillPlaceholders('{n}', { n: 0.5 })).toBe('0.5');
  });

  it('falls back to English when the language has no text', () => {
    expect(lookup('de', 'common.cancel')).toBe('Abbrechen');
    expect(lookup('en', 'common.cancel')).toBe('Cancel');
  });

  it('sets the document language before the dictionary follows', () => {
    const root = { lang: 'de' } as HTMLElement;
    applyLanguage('en', root);
    expect(root.lang).toBe('en');
    expect(translate('common.close')).toBe('Close');
    applyLanguage('de', root);
    expect(root.lang).toBe('de');
    expect(translate('common.close')).toBe('Schließen');
  });
});

describe('the stored language', () => {
  afterEach(() => useStore(undefined));

  it.each([
    [null, 'en'],
    ['de', 'de'],
    ['en', 'en'],
    ['fr', 'en'],
    ['DE', 'en'],
    ['', 'en'],
    ['"de"', 'en'],
  ])('%j loads as %s', (stored, expected) => {
    const entries = new Map<string, string>();
    if (stored !== null) entries.set('pelvark.language.v1', stored);
    useStore({
      getItem: (key) => entries.get(key) ?? null,
      setItem: (key, value) => void entries.set(key, value),
    });
    expect(loadLanguage()).toBe(expected);
  });
});
