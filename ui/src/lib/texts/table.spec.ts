import { afterEach, describe, expect, it } from 'vitest';
import { setLanguage } from './i18n.svelte';
import { fill, textTable } from './table';

const text = textTable({
  saved: { en: 'Saved', de: 'Gespeichert' },
  files: { en: '{count} files', de: '{count} Dateien' },
  filesOne: { en: '1 file', de: '1 Datei' },
  open: { en: 'Open {name}', de: '{name} öffnen' },
  only: { en: 'Quarn', de: '' },
});

describe('a text table', () => {
  afterEach(() => setLanguage('en'));

  it.each([
    ['en', 'saved', undefined, 'Saved'],
    ['de', 'saved', undefined, 'Gespeichert'],
    ['de', 'files', { count: 2 }, '2 Dateien'],
    ['de', 'files', { count: 1 }, '1 Datei'],
    ['en', 'files', { count: 0 }, '0 files'],
    ['de', 'open', { name: 'a.txt' }, 'a.txt öffnen'],
    ['de', 'only', undefined, 'Quarn'],
  ] as const)('in %s reads %s with %j as %s', (language, key, params, expected) => {
    setLanguage(language);
    expect(text(key, params)).toBe(expected);
  });

  it('follows a language the caller holds over the current one', () => {
    setLanguage('de');
    expect(text('saved', undefined, 'en')).toBe('Saved');
  });

  it('fills each placeholder once and leaves unknown ones', () => {
    expect(fill('{a} and {b}', { a: '{b}' })).toBe('{b} and {b}');
  });
});
