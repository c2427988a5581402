// Searching the reflog and the blame of a file, grouping blame lines by
// commit, and marking a search text inside shown texts.
import type { BlameLine, ReflogEntry } from '../api/types';
import { lastAtOrBefore } from './virtual';

export function normalisedQuery(query: string): string {
  return query.trim().toLowerCase();
}

export function filterReflog(entries: readonly ReflogEntry[], query: string): ReflogEntry[] {
  const needle = normalisedQuery(query);
  if (needle === '') return [...entries];
  return entries.filter((entry) =>
    [entry.selector, entry.action, entry.short_hash, entry.author_name]
      .join(' ')
      .toLowerCase()
      .includes(needle),
  );
}

// The entry the detail shows: the first with the selected hash (even when
// the search hides it), else the first listed one.
export function shownReflogEntry(
  entries: readonly ReflogEntry[],
  listed: readonly ReflogEntry[],
  selectedHash: string,
): ReflogEntry | null {
  return entries.find((entry) => entry.hash === selectedHash) ?? listed[0] ?? null;
}

export const recoveryBranchName = (entry: ReflogEntry) => `recovery/${entry.short_hash}`;

// The current HEAD is the entry "HEAD@{0}".
export const currentReflogHash = (entries: readonly ReflogEntry[]) =>
  entries.find((entry) => entry.selector === 'HEAD@{0}')?.hash ?? '';

// The system locale's medium date with short time, one formatter for all.
let localeFormat: Intl.DateTimeFormat | null = null;
function formatLocal(date: Date): string {
  localeFormat ??= new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });
  return localeFormat.format(date);
}

// An ISO date in the locale's form, or the raw text when it is no date.
export function localeDateTime(iso: string): string {
  const date = new Date(iso);
  return iso.trim() === '' || Number.isNaN(date.getTime()) ? iso : formatLocal(date);
}

// Seconds since 1970 as a locale date; empty when missing or invalid.
export function blameTime(seconds: number | null | undefined): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds <= 0) return '';
  const date = new Date(seconds * 1000);
  return Number.isNaN(date.getTime()) ? '' : formatLocal(date);
}

// Each line's lower-cased search text, built once per blame.
export function blameSearchTexts(
  lines: readonly BlameLine[],
  time: (seconds: number) => string = blameTime,
): string[] {
  return lines.map((line) =>
    [
      String(line.line_number),
      line.content,
      line.commit_hash,
      line.short_hash,
      line.author_name,
      line.author_email,
      time(line.author_time),
      line.summary,
      ...(line.is_uncommitted ? ['uncommitted not committed yet'] : []),
    ]
      .join('\n')
      .toLowerCase(),
  );
}

export function filterBlame(
  lines: readonly BlameLine[],
  texts: readonly string[],
  query: string,
): BlameLine[] {
  return new BlameFilter(lines, texts).filter(query);
}

// The lines of one blame that match each query as it is typed. A query
// that holds the one before it can only match lines that one matched, so
// only those are searched again; an empty query shows the lines as given.
export class BlameFilter {
  #lines: readonly BlameLine[];
  #texts: readonly string[];
  #needle = '';
  // The places of the lines the last needle matched.
  #matched: number[] = [];

  constructor(lines: readonly BlameLine[], texts: readonly string[]) {
    this.#lines = lines;
    this.#texts = texts;
  }

  filter(query: string): BlameLine[] {
    const needle = normalisedQuery(query);
    const before = this.#needle !== '' && needle.includes(this.#needle) ? this.#matched : null;
    this.#needle = needle;
    this.#matched = [];
    if (needle === '') return this.#lines as BlameLine[];
    const texts = this.#texts;
    const matched: number[] = [];
    if (before) {
      for (const index of before) if (texts[index].includes(needle)) matched.push(index);
    } else {
      for (let index = 0; index < texts.length; index++)
        if (texts[index].includes(needle)) matched.push(index);
    }
    this.#matched = matched;
    return matched.map((index) => this.#lines[index]);
  }
}

export interface BlameGroup {
  id: string;
  hash: string;
  shortHash: string;
  authorName: string;
  authorEmail: string;
  summary: string;
  authorTime: number;
  uncommitted: boolean;
  lines: BlameLine[];
}

// A group is a run of shown lines of one commit with consecutive line
// numbers, so a filter can split a group but never joins two.
export function groupBlame(lines: readonly BlameLine[]): BlameGroup[] {
  const groups: BlameGroup[] = [];
  let current: BlameGroup | null = null;
  let last = -1;
  for (const line of lines) {
    if (!current || current.hash !== line.commit_hash || line.line_number !== last + 1) {
      current = {
        id: `${line.commit_hash}-${line.line_number}`,
        hash: line.commit_hash,
        shortHash: line.short_hash,
        authorName: line.author_name,
        authorEmail: line.author_email,
        summary: line.summary,
        authorTime: line.author_time,
        uncommitted: line.is_uncommitted,
        lines: [],
      };
      groups.push(current);
    }
    current.lines.push(line);
    last = line.line_number;
  }
  return groups;
}

export interface BlameRow {
  line: BlameLine;
  group: BlameGroup;
  // Place of the line in its group.
  index: number;
}

// The shown lines as rows with their group, each made only when asked for:
// only the rows on screen ever are.
export class BlameRows {
  readonly length: number;
  #groups: readonly BlameGroup[];
  // The row where each group starts.
  #starts: Int32Array;

  constructor(groups: readonly BlameGroup[]) {
    this.#groups = groups;
    this.#starts = new Int32Array(groups.length);
    let row = 0;
    groups.forEach((group, index) => {
      this.#starts[index] = row;
      row += group.lines.length;
    });
    this.length = row;
  }

  at(index: number): BlameRow | undefined {
    if (!Number.isInteger(index) || index < 0 || index >= this.length) return undefined;
    const place = lastAtOrBefore(this.#starts, index);
    const group = this.#groups[place];
    const within = index - this.#starts[place];
    return { line: group.lines[within], group, index: within };
  }
}

export interface TextPiece {
  text: string;
  match: boolean;
}

// The text cut into marked and unmarked pieces: each occurrence of the
// trimmed query, case-insensitive, left to right, without overlaps.
export function highlightPieces(text: string, query: string): TextPiece[] {
  const needle = normalisedQuery(query);
  if (needle === '' || text === '') return [{ text, match: false }];
  const lower = text.toLowerCase();
  // Lower-casing can change the length (e.g. "İ"); then nothing is marked
  // rather than marking the wrong characters.
  if (lower.length !== text.length) return [{ text, match: false }];
  const pieces: TextPiece[] = [];
  let from = 0;
  for (let at = lower.indexOf(needle); at !== -1; at = lower.indexOf(needle, from)) {
    if (at > from) pieces.push({ text: text.slice(from, at), match: false });
    pieces.push({ text: text.slice(at, at + needle.length), match: true });
    from = at + needle.length;
  }
  if (from < text.length || pieces.length === 0)
    pieces.push({ text: text.slice(from), match: false });
  return pieces;
}

// "search-{ms}-{base36}".
export function searchId(now: number = Date.now(), random: () => number = Math.random): string {
  return `search-${now}-${Math.floor(random() * 36 ** 8).toString(36)}`;
}

export const SEARCH_LIMITS = [100, 250, 500, 1000] as const;

// The file history's avatar: the first two characters of the name.
export function avatarText(name: string): string {
  return [...name.trim()].slice(0, 2).join('').toUpperCase() || '?';
}
