// Which rows of a fixed-height list are drawn for a scroll position: the
// visible ones plus a few above and below, so scrolling never shows a gap.

export const OVERSCAN = 6;

// A list's rows: an array, or anything that finds a row by its index
// without holding them all.
export interface Rows<Item> {
  readonly length: number;
  at(index: number): Item | undefined;
}

// For ascending `starts` whose first is at most `value`: the last place
// whose start is at most `value`, the item a row or character belongs to.
export function lastAtOrBefore(starts: Int32Array, value: number): number {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

// Puts `item` into the sorted `list` after every item that sorts with or
// before it.
export function insertSorted<T>(list: T[], item: T, compare: (a: T, b: T) => number): void {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (compare(list[middle], item) <= 0) low = middle + 1;
    else high = middle;
  }
  list.splice(low, 0, item);
}

// The rows from `start` up to `end`.
export function rowsBetween<Item>(rows: Rows<Item>, start: number, end: number): Item[] {
  if (Array.isArray(rows)) return rows.slice(start, end) as Item[];
  const shown: Item[] = [];
  for (let index = start; index < end; index++) {
    const row = rows.at(index);
    if (row !== undefined) shown.push(row);
  }
  return shown;
}

export function visibleRange(
  scrollTop: number,
  viewportHeight: number,
  rowHeight: number,
  count: number,
  overscan = OVERSCAN,
): { start: number; end: number } {
  if (count === 0 || rowHeight <= 0) return { start: 0, end: 0 };
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const visible = Math.ceil(Math.max(0, viewportHeight) / rowHeight) + 1;
  const start = Math.max(0, Math.min(first, count - 1) - overscan);
  const end = Math.min(count, first + visible + overscan);
  return { start, end };
}

// The row the keyboard moves to from `current`.
export function moveFocus(
  key: string,
  current: number,
  count: number,
  pageRows: number,
): number | null {
  if (count === 0) return null;
  const last = count - 1;
  const from = current < 0 ? -1 : current;
  switch (key) {
    case 'ArrowDown':
      return Math.min(last, from + 1);
    case 'ArrowUp':
      return Math.max(0, from - 1);
    case 'PageDown':
      return Math.min(last, Math.max(0, from) + Math.max(1, pageRows));
    case 'PageUp':
      return Math.max(0, from - Math.max(1, pageRows));
    case 'Home':
      return 0;
    case 'End':
      return last;
    default:
      return null;
  }
}

// The scroll position that brings a row fully into view, or null when it is.
export function scrollToShow(
  index: number,
  scrollTop: number,
  viewportHeight: number,
  rowHeight: number,
): number | null {
  const top = index * rowHeight;
  if (top < scrollTop) return top;
  if (top + rowHeight > scrollTop + viewportHeight) return top + rowHeight - viewportHeight;
  return null;
}

// The order in which recycled rows keep their elements in the document.
// At rest it is the order on screen, the order assistive technology reads
// and Tab walks. While the list scrolls it is the order of the rows' slots
// (the index modulo `slots`): a row that scrolls in then takes over its
// slot's element where that element stands, whereas keeping the screen's
// order would move the element to the other end of the list, and the engine
// builds a moved element's style and boxes again from nothing.
export function drawOrder<Entry extends { index: number }>(
  entries: readonly Entry[],
  slots: number,
  scrolling: boolean,
): readonly Entry[] {
  return scrolling ? [...entries].sort((a, b) => (a.index % slots) - (b.index % slots)) : entries;
}

// The rows a list with recycled rows draws: the rows it needs (`range`),
// widened to exactly `slots` rows wherever the list has that many, below
// the range or, at the end of the list, above it. Each slot then always
// holds a row, so a scroll only hands rows from one slot's owner to the
// next: a range a row or two short leaves other slots empty at every step,
// and the list throws those rows' elements away and builds new ones.
export function fillSlots(
  range: { start: number; end: number },
  slots: number,
  count: number,
): { start: number; end: number } {
  if (count <= slots) return { start: 0, end: count };
  const start = Math.max(0, Math.min(range.start, count - slots));
  return { start, end: Math.min(count, Math.max(range.end, start + slots)) };
}

// The rows a list with recycled rows draws for the rows it `needed`, and
// its slot count: the most rows a view of that height needs at once (more
// where rows of other heights make the needed range longer). Each row
// element keeps a slot, the row's index modulo the count, so a scroll of a
// few rows hands only the rows that left the view to the ones that came
// in, and the others keep everything they show.
export function slotRange(
  needed: { start: number; end: number },
  viewportHeight: number,
  rowHeight: number,
  count: number,
): { start: number; end: number; slots: number } {
  const slots = Math.max(
    Math.ceil(Math.max(0, viewportHeight) / rowHeight) + 1 + 2 * OVERSCAN,
    needed.end - needed.start,
  );
  return { ...fillSlots(needed, slots, count), slots };
}

// The rows from `start` up to `end`, each with its index in the list; a
// row the list does not hold is left out. A row drawn at the same index as
// the time before keeps its entry, so the rows that stayed on screen while
// the list scrolled, or that a reload left as they were, see nothing new
// and update nothing.
export class IndexedRows<Row> {
  #last: { row: Row; index: number }[] = [];

  of(rows: Rows<Row>, start: number, end: number): { row: Row; index: number }[] {
    const last = this.#last;
    const entries: { row: Row; index: number }[] = [];
    let at = 0;
    for (let index = start; index < end; index++) {
      const row = rows.at(index);
      if (row === undefined) continue;
      while (at < last.length && last[at].index < index) at++;
      const before = last[at];
      entries.push(before?.index === index && before.row === row ? before : { row, index });
    }
    this.#last = entries;
    return entries;
  }
}
