// A text table: each key holds a text's English and German form. Reading
// one is always the same call, `text(key, params?)`: the key looked up for
// the interface's current language, its "{name}" placeholders filled.
// A key with a "One" sibling takes that form when `params.count` is 1.
import { currentLanguage } from './i18n.svelte';
import type { Language } from './language';

export interface TextPair {
  en: string;
  de: string;
}

export type Params = Record<string, string | number>;

export type TextReader<Key extends string> = (
  key: Key,
  params?: Params,
  language?: Language,
) => string;

// One pass over the template: a filled value is never read again, and a
// placeholder without a value stays as it is.
export function fill(template: string, params?: Params): string {
  if (!params) return template;
  return template.replace(/\{(\w+)\}/g, (whole, name: string) =>
    name in params ? String(params[name]) : whole,
  );
}

// German only when the language is exactly "de"; an empty German text
// falls back to the English one.
export function pairText(pair: TextPair, language: string): string {
  return (language === 'de' && pair.de) || pair.en;
}

// One key of a table for a language.
export function tableText(
  table: Readonly<Record<string, TextPair>>,
  key: string,
  params: Params | undefined,
  language: Language,
): string {
  const entries = table as Record<string, TextPair | undefined>;
  const singular = params?.count === 1 ? entries[`${key}One`] : undefined;
  const pair = singular ?? entries[key];
  return pair ? fill(pairText(pair, language), params) : fill(key, params);
}

// The reader of one table. The language is the current one unless a
// caller holds its own (the settings dialog's working language).
export function textTable<const Table extends Record<string, TextPair>>(
  table: Table,
): TextReader<Extract<keyof Table, string>> {
  const reader: TextReader<Extract<keyof Table, string>> = (
    key,
    params,
    language = currentLanguage(),
  ) => tableText(table, key, params, language);
  tables.set(reader, table);
  return reader;
}

// Every reader's table, so that the tables themselves can be checked.
const tables = new WeakMap<object, Readonly<Record<string, TextPair>>>();

export function tableOf(reader: unknown): Readonly<Record<string, TextPair>> | undefined {
  return typeof reader === 'function' ? tables.get(reader) : undefined;
}
