// Searching the reflog and the blame of a file, grouping blame lines by
// commit, and marking a search text inside shown texts.
import type { BlameLine, ReflogEntry } from '../api/types';
import { dateTime } from './dates';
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

// An ISO date as every view shows a date with its time, or the raw text
// when it is no date.
export function localeDateTime(iso: string, language: string): string {
  return iso.trim() === '' ? iso : dateTime(iso, language);
}

// Seconds since 1970 as a date with its time; empty when missing or invalid.
export function blameTime(seconds: number | null | undefined, language: string): string {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds <= 0) return '';
  const date = new Date(seconds * 1000);
  return Number.isNaN(date.getTime()) ? '' : dateTime(date.toISOString(), language);
}

// Each line's lower-cased search text, built once per blame. A blame has
// few commits, so each commit's date is formatted once.
export function blameSearchTexts(
  lines: readonly BlameLine[],
  time: (seconds: number) => string = (seconds) => blameTime(seconds, 'en'),
): string[] {
  const times = new Map<number, string>();
  const timeOf = (seconds: number) => {
    let text = times.get(seconds);
    if (text === undefined) times.set(seconds, (text = time(seconds)));
    return text;
  };
  return lines.map((line) =>
    [
      String(line.line_number),
      line.content,
      line.commit_hash,
      line.short_hash,
      line.author_name,
      line.author_email,
      timeOf(line.author_time),
      line.summary,
      ...(line.is_uncommitted ? ['uncommitted not committed yet'] : []),
    ]
      .join('\n')
      .toLowerCase(),
  );
}

// Each line's commit as a number, equal for the lines of one commit, so runs
// of a commit are found by comparing numbers.
export function blameCommits(lines: readonly BlameLine[]): Int32Array {
  const numbers = new Map<string, number>();
  const commits = new Int32Array(lines.length);
  lines.forEach((line, index) => {
    let number = numbers.get(line.commit_hash);
    if (number === undefined) numbers.set(line.commit_hash, (number = numbers.size));
    commits[index] = number;
  });
  return commits;
}

export function filterBlame(
  lines: readonly BlameLine[],
  texts: readonly string[],
  query: string,
): BlameLine[] {
  const shown = new BlameFilter(texts).filter(query);
  return shown === null ? [...lines] : shown.map((index) => lines[index]);
}

// The places of the lines that match each query as it is typed, or null
// for all of them (an empty query). The texts are searched as one text, a
// line at a time only for the few lines a query kept when the next one
// holds it (it can only match lines that one matched); the same query again
// gives the same list.
export class BlameFilter {
  #texts: readonly string[];
  // All texts in one, parted by a character no typed query holds, and where
  // each starts (and where one more would).
  #all: string;
  #starts: Int32Array;
  #needle = '';
  // The places of the lines the last needle matched.
  #matched: number[] = [];

  constructor(texts: readonly string[]) {
    this.#texts = texts;
    // Joined in one step: an added part would leave a text made of two
    // that each search first copies into one.
    this.#all = texts.join(SEPARATOR);
    this.#starts = new Int32Array(texts.length + 1);
    let at = 0;
    texts.forEach((text, index) => {
      this.#starts[index] = at;
      at += text.length + 1;
    });
    this.#starts[texts.length] = at;
  }

  filter(query: string): readonly number[] | null {
    const needle = normalisedQuery(query);
    if (needle === '') {
      this.#needle = '';
      return null;
    }
    if (needle === this.#needle) return this.#matched;
    const before = this.#needle !== '' && needle.includes(this.#needle) ? this.#matched : null;
    const texts = this.#texts;
    let matched: number[] = [];
    if (needle.includes(SEPARATOR)) {
      for (let index = 0; index < texts.length; index++)
        if (texts[index].includes(needle)) matched.push(index);
    } else if (before && before.length * FEW_LINES <= texts.length) {
      for (const index of before) if (texts[index].includes(needle)) matched.push(index);
    } else matched = this.#search(needle);
    this.#needle = needle;
    this.#matched = matched;
    return matched;
  }

  // Each line that holds `needle` (which holds no separator), found in
  // the one text: after a match, the search goes on at the next line.
  #search(needle: string): number[] {
    const all = this.#all;
    const starts = this.#starts;
    const matched: number[] = [];
    const count = this.#texts.length;
    let line = 0;
    let at = all.indexOf(needle);
    while (at !== -1) {
      while (starts[line + 1] <= at) line++;
      matched.push(line);
      if (++line >= count) break;
      at = all.indexOf(needle, starts[line]);
    }
    return matched;
  }
}

const SEPARATOR = '\u0000';
// A query that holds the one before searches only that one's lines when
// they are at most this part of all.
const FEW_LINES = 8;

export interface BlameGroup {
  id: string;
  hash: string;
  shortHash: string;
  authorName: string;
  authorEmail: string;
  summary: string;
  authorTime: number;
  uncommitted: boolean;
  // The number of its lines.
  size: number;
}

export interface BlameRow {
  line: BlameLine;
  group: BlameGroup;
  // Place of the line in its group.
  index: number;
}

// The shown lines as rows with their group. A group is a run of shown lines
// of one commit with consecutive line numbers, so a filter can split a
// group but never joins two. Only where the groups start is found for all
// lines, comparing numbers; a group and a row are made when first asked
// for, and then kept, so a row asked for twice is the same row.
export class BlameRows {
  readonly length: number;
  #lines: readonly BlameLine[];
  #shown: readonly number[] | null;
  // The row where each group starts.
  #starts: Int32Array;
  #groups: (BlameGroup | undefined)[];
  #rows = new Map<number, BlameRow>();

  // `shown`: the places of the shown lines in `lines`, or null for all.
  constructor(lines: readonly BlameLine[], commits: Int32Array, shown: readonly number[] | null) {
    this.#lines = lines;
    this.#shown = shown;
    this.length = shown === null ? lines.length : shown.length;
    const starts = new Int32Array(this.length);
    let count = 0;
    let last = -1;
    for (let row = 0; row < this.length; row++) {
      const place = shown === null ? row : shown[row];
      if (
        row === 0 ||
        commits[place] !== commits[last] ||
        lines[place].line_number !== lines[last].line_number + 1
      )
        starts[count++] = row;
      last = place;
    }
    this.#starts = starts.subarray(0, count);
    this.#groups = new Array<BlameGroup | undefined>(count);
  }

  get groupCount(): number {
    return this.#starts.length;
  }

  #line(row: number): BlameLine {
    return this.#lines[this.#shown === null ? row : this.#shown[row]];
  }

  group(number: number): BlameGroup {
    let group = this.#groups[number];
    if (group) return group;
    const start = this.#starts[number];
    const end = number + 1 < this.#starts.length ? this.#starts[number + 1] : this.length;
    const line = this.#line(start);
    group = {
      id: `${line.commit_hash}-${line.line_number}`,
      hash: line.commit_hash,
      shortHash: line.short_hash,
      authorName: line.author_name,
      authorEmail: line.author_email,
      summary: line.summary,
      authorTime: line.author_time,
      uncommitted: line.is_uncommitted,
      size: end - start,
    };
    this.#groups[number] = group;
    return group;
  }

  at(index: number): BlameRow | undefined {
    if (!Number.isInteger(index) || index < 0 || index >= this.length) return undefined;
    let row = this.#rows.get(index);
    if (row) return row;
    const number = lastAtOrBefore(this.#starts, index);
    row = {
      line: this.#line(index),
      group: this.group(number),
      index: index - this.#starts[number],
    };
    this.#rows.set(index, row);
    return row;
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
