// The language setting: "en" or "de", nothing else is ever held.
import { STORAGE } from '../logic/storage';

export type Language = 'en' | 'de';

export function loadLanguage(): Language {
  return STORAGE.language.read();
}
