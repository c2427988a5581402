// Files mode of the global search. Every term of the query must occur in the
// lower-cased path; names that begin with the first term come first, then
// the rest, each part by path (locale comparison); at most 200 results.
//
// A keystroke must fit one frame over 100,000 files, and comparing paths
// with the collator is what costs. So the list is put in path order once per
// file list, a slice of time at a time (`sortInSlices`), and its lower-cased
// paths and names are joined in that order. A keystroke then lets the
// string search find the hits, which come out already in order, and stops
// as soon as it has the results it shows: no sort at all. Until the order is
// ready a keystroke keeps the 200 best of the matches with the collator.
import { normalisedQuery } from './inspection';
import { insertSorted, lastAtOrBefore } from './virtual';

export const FILE_RESULT_LIMIT = 200;

export interface FileSearchItem<T> {
  entry: T;
  path: string;
  name: string;
}

// The lower-cased paths and names in path order, each behind a NUL (which
// no path holds, so no term can match across two of them), and where each
// one starts.
interface Ordered {
  order: Int32Array;
  paths: string;
  pathStarts: Int32Array;
  names: string;
  nameStarts: Int32Array;
}

export interface FileSearchIndex<T> {
  items: FileSearchItem<T>[];
  ordered: Ordered | null;
  sorting: Generator<void, Int32Array> | null;
}

const PATH_COLLATOR = new Intl.Collator();
const INDEXES = new WeakMap<readonly object[], FileSearchIndex<{ path: string }>>();

// Lower-cased path and name of every file, once per file list.
export function fileSearchIndex<T extends { path: string }>(
  files: readonly T[],
): FileSearchIndex<T> {
  const known = INDEXES.get(files) as FileSearchIndex<T> | undefined;
  if (known) return known;
  const items = files.map((entry) => {
    const path = entry.path.toLowerCase();
    const slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return { entry, path, name: path.slice(slash + 1) };
  });
  const index: FileSearchIndex<T> = { items, ordered: null, sorting: null };
  INDEXES.set(files, index);
  return index;
}

// Does a share of the sorting; true once the index is in path order.
export function sortStep<T extends { path: string }>(index: FileSearchIndex<T>): boolean {
  if (index.ordered) return true;
  const items = index.items;
  index.sorting ??= sortSteps(items.length, (a, b) =>
    PATH_COLLATOR.compare(items[a].entry.path, items[b].entry.path),
  );
  const step = index.sorting.next();
  if (!step.done) return false;
  index.ordered = joined(items, step.value);
  index.sorting = null;
  return true;
}

export function sortNow<T extends { path: string }>(index: FileSearchIndex<T>): void {
  while (!sortStep(index));
}

const SLICE_MS = 6;

// Sorts in slices of a few milliseconds between the page's other work;
// `onDone` runs once the order is ready. Returns a function that stops.
export function sortInSlices<T extends { path: string }>(
  index: FileSearchIndex<T>,
  onDone: () => void,
): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const slice = () => {
    const until = performance.now() + SLICE_MS;
    do {
      if (sortStep(index)) {
        timer = undefined;
        onDone();
        return;
      }
    } while (performance.now() < until);
    timer = setTimeout(slice, 0);
  };
  if (index.ordered) onDone();
  else timer = setTimeout(slice, 0);
  return () => clearTimeout(timer);
}

export function searchFiles<T extends { path: string }>(
  index: FileSearchIndex<T>,
  query: string,
  limit = FILE_RESULT_LIMIT,
): T[] {
  const terms = normalisedQuery(query).split(/\s+/).filter(Boolean);
  // No path holds a NUL.
  if (terms.length === 0 || terms.some((term) => term.includes('\0'))) return [];
  return index.ordered
    ? searchOrdered(index.items, index.ordered, terms, limit)
    : searchUnordered(index.items, terms, limit);
}

function searchOrdered<T>(
  items: readonly FileSearchItem<T>[],
  ordered: Ordered,
  terms: string[],
  limit: number,
): T[] {
  const { order, paths, pathStarts, names, nameStarts } = ordered;
  const first = terms[0];
  const found: T[] = [];
  // The names that begin with the first term sit right behind a NUL.
  const leading = `\0${first}`;
  for (let at = names.indexOf(leading); at !== -1 && found.length < limit;) {
    const position = lastAtOrBefore(nameStarts, at + 1);
    const item = items[order[position]];
    if (holdsAll(item.path, terms, 1)) found.push(item.entry);
    at = names.indexOf(leading, at + 1);
  }
  if (found.length === limit) return found;
  // The others, led by the longest term: the one most likely to be rare.
  const lead = terms.reduce((longest, term) => (term.length > longest.length ? term : longest));
  for (let at = paths.indexOf(lead); at !== -1 && found.length < limit;) {
    const position = lastAtOrBefore(pathStarts, at);
    const item = items[order[position]];
    if (!item.name.startsWith(first) && holdsAll(item.path, terms, 0)) found.push(item.entry);
    if (position + 1 === order.length) break;
    at = paths.indexOf(lead, pathStarts[position + 1]);
  }
  return found;
}

function searchUnordered<T extends { path: string }>(
  items: readonly FileSearchItem<T>[],
  terms: string[],
  limit: number,
): T[] {
  const first = terms[0];
  const leading: FileSearchItem<T>[] = [];
  const others: FileSearchItem<T>[] = [];
  for (const item of items) {
    if (holdsAll(item.path, terms, 0)) (item.name.startsWith(first) ? leading : others).push(item);
  }
  const byPath = (a: FileSearchItem<T>, b: FileSearchItem<T>) =>
    PATH_COLLATOR.compare(a.entry.path, b.entry.path);
  const matches = topSorted(leading, limit, byPath);
  if (matches.length < limit) matches.push(...topSorted(others, limit - matches.length, byPath));
  return matches.map((item) => item.entry);
}

// The name ends the path, so a term in the name is in the path too: one
// test per term serves both.
function holdsAll(path: string, terms: readonly string[], from: number): boolean {
  for (let index = from; index < terms.length; index++)
    if (!path.includes(terms[index])) return false;
  return true;
}

function joined<T>(items: readonly FileSearchItem<T>[], order: Int32Array): Ordered {
  const pathStarts = new Int32Array(order.length);
  const nameStarts = new Int32Array(order.length);
  // Each text behind a NUL: an empty first part makes the join put one in
  // front, so the whole is one string made in one step (an added part would
  // leave a string of two that the first search copies into one).
  const pathTexts: string[] = new Array<string>(order.length + 1);
  const nameTexts: string[] = new Array<string>(order.length + 1);
  pathTexts[0] = '';
  nameTexts[0] = '';
  let pathAt = 1;
  let nameAt = 1;
  for (let position = 0; position < order.length; position++) {
    const item = items[order[position]];
    pathTexts[position + 1] = item.path;
    nameTexts[position + 1] = item.name;
    pathStarts[position] = pathAt;
    nameStarts[position] = nameAt;
    pathAt += item.path.length + 1;
    nameAt += item.name.length + 1;
  }
  return {
    order,
    paths: pathTexts.join('\0'),
    pathStarts,
    names: nameTexts.join('\0'),
    nameStarts,
  };
}

// The first `count` items in order, without sorting all of a long list.
function topSorted<T>(items: T[], count: number, compare: (a: T, b: T) => number): T[] {
  if (count <= 0) return [];
  if (items.length <= count * 4) return items.sort(compare).slice(0, count);
  const kept: T[] = [];
  for (const item of items) {
    if (kept.length === count && compare(item, kept[count - 1]) >= 0) continue;
    insertSorted(kept, item, compare);
    if (kept.length > count) kept.pop();
  }
  return kept;
}

const STEP = 2048;

// The positions 0..count-1 in the order `compare` gives, equal ones kept in
// place: a merge sort of the runs already in order, so a list that comes
// sorted (as git lists paths) costs about one comparison an element. It
// pauses every few thousand comparisons.
export function* sortSteps(
  count: number,
  compare: (a: number, b: number) => number,
): Generator<void, Int32Array> {
  let from = new Int32Array(count);
  for (let index = 0; index < count; index++) from[index] = index;
  let work = 0;
  const bounds = [0];
  for (let start = 0; start < count;) {
    let end = start + 1;
    if (end < count && compare(from[start], from[end]) > 0) {
      // Strictly falling: turned round, it stays stable.
      while (end + 1 < count && compare(from[end], from[end + 1]) > 0) {
        end++;
        if (++work % STEP === 0) yield;
      }
      end++;
      from.subarray(start, end).reverse();
    } else {
      if (end < count) end++;
      while (end < count && compare(from[end - 1], from[end]) <= 0) {
        end++;
        if (++work % STEP === 0) yield;
      }
    }
    bounds.push(end);
    start = end;
  }
  let to = new Int32Array(count);
  let runs = bounds;
  while (runs.length > 2) {
    const next = [0];
    for (let run = 0; run + 1 < runs.length; run += 2) {
      const low = runs[run];
      const middle = runs[run + 1];
      const high = run + 2 < runs.length ? runs[run + 2] : middle;
      let a = low;
      let b = middle;
      let at = low;
      if (middle < high && compare(from[middle - 1], from[middle]) > 0) {
        while (a < middle && b < high) {
          to[at++] = compare(from[a], from[b]) <= 0 ? from[a++] : from[b++];
          if (++work % STEP === 0) yield;
        }
      }
      to.set(from.subarray(a, middle), at);
      to.set(from.subarray(b, high), at + middle - a);
      next.push(high);
    }
    [from, to] = [to, from];
    runs = next;
  }
  return from;
}
