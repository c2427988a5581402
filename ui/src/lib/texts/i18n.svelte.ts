// The dictionary's current language, one observable value for the whole
// page: every text produced by `translate` follows a change at once.
import { type DictionaryKey, lookup, type Params } from './dictionary';
import type { Language } from './language';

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

export function translate(key: DictionaryKey, params?: Params): string {
  return lookup(current, key, params);
}
