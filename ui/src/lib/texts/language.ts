// The language setting: "en" or "de", nothing else is ever held.
import { STORAGE } from '../logic/storage';

export type Language = 'en' | 'de';

// Inline pairs: German only when the language is exactly "de".
export function pick(language: string, english: string, german: string): string {
  return language === 'de' ? german : english;
}

export function loadLanguage(): Language {
  return STORAGE.language.read();
}
