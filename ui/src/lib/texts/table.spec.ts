import { afterEach, describe, expect, it } from 'vitest';
import { setLanguage } from './i18n.svelte';
import { fill, tableOf, textTable } from './table';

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

// Every table of the interface, found through the modules that build them.
const modules = import.meta.glob(['./**/*.ts', '!./**/*.spec.ts'], { eager: true });
const everyTable = Object.entries(modules).flatMap(([file, exports]) =>
  Object.entries(exports as Record<string, unknown>).flatMap(([name, value]) => {
    const table = tableOf(value);
    return table ? [[`${file} ${name}`, table] as const] : [];
  }),
);
const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe('the text tables', () => {
  it('are found, the components’ own among them', () => {
    const names = everyTable.map(([name]) => name);
    expect(names).toContain('./components/credentialDialog.ts credentialDialogText');
    expect(names).toContain('./components/mergeDialog.ts mergeDialogText');
  });

  // German names the field as written, English in lower case: the caller
  // passes both forms.
  const ownForms = new Set(['reloadField', 'saveField']);

  it.each(everyTable)('%s gives every key both texts with the same placeholders', (_, table) => {
    for (const [key, { en, de }] of Object.entries(table)) {
      expect(en.trim(), key).not.toBe('');
      expect(de.trim(), key).not.toBe('');
      if (!ownForms.has(key)) expect(placeholders(de), key).toEqual(placeholders(en));
    }
  });
});
