// The interface's current language, one observable value for the whole
// page: every text read from a table follows a change at once.
import { DICTIONARY, type DictionaryKey } from './dictionary';
import type { Language } from './language';
import { tableText, type TextReader } from './table';

let current = $state<Language>('en');

export function currentLanguage(): Language {
  return current;
}

export function setLanguage(language: Language): void {
  current = language;
}

// The document's lang attribute first, then the dictionary.
export function applyLanguage(language: Language, root: HTMLElement = document.documentElement) {
  root.lang = language;
  setLanguage(language);
}

// The shared dictionary's reader, like every component's own table.
export const translate: TextReader<DictionaryKey> = (key, params, language = current) =>
  tableText(DICTIONARY, key, params, language);
