import { describe, expect, it } from 'vitest';
import { drawOrder, fillSlots, IndexedRows, slotRange, visibleRange } from './virtual';

describe('drawOrder', () => {
  const slots = 5;
  const order = (indexes: number[], scrolling: boolean) =>
    drawOrder(
      indexes.map((index) => ({ index })),
      slots,
      scrolling,
    ).map((entry) => entry.index);
  it.each([
    // positions on screen, scrolling, order in the document
    [[7, 8, 9, 10, 11], false, [7, 8, 9, 10, 11]],
    [[7, 8, 9, 10, 11], true, [10, 11, 7, 8, 9]],
    [[0, 1, 2], true, [0, 1, 2]],
    [[3, 4], true, [3, 4]],
    [[], true, []],
  ])('%j while scrolling %s', (positions, scrolling, expected) => {
    expect(order(positions, scrolling)).toEqual(expected);
  });

  it('keeps the slots in the same order as the rows move on', () => {
    // A row that scrolls in takes the place of the one that left: the
    // slots never change places, so no element moves.
    const slotsAt = (start: number) =>
      order(
        [0, 1, 2, 3, 4].map((offset) => start + offset),
        true,
      ).map((index) => index % slots);
    for (const start of [0, 1, 3, 6, 13]) expect(slotsAt(start)).toEqual([0, 1, 2, 3, 4]);
  });
});

describe('fillSlots', () => {
  it.each([
    // needed range, slots, rows in the list, range drawn
    [[40, 63], 25, 1000, [40, 65]],
    [[40, 65], 25, 1000, [40, 65]],
    [[0, 18], 25, 1000, [0, 25]],
    [[980, 1000], 25, 1000, [975, 1000]],
    [[990, 1000], 25, 1000, [975, 1000]],
    [[0, 12], 25, 12, [0, 12]],
    [[3, 20], 25, 20, [0, 20]],
    [[0, 0], 25, 0, [0, 0]],
    // Rows taller than one (an open list of files) need more than the slots.
    [[40, 70], 30, 1000, [40, 70]],
  ])('%j in %i slots of %i rows', ([start, end], slots, count, expected) => {
    const range = fillSlots({ start, end }, slots, count);
    expect([range.start, range.end]).toEqual(expected);
  });

  it('gives every slot a row at every step of a scroll, so no row element is dropped', () => {
    const rowHeight = 52;
    const height = 571;
    const count = 5000;
    for (let scrollTop = 0; scrollTop < count * rowHeight; scrollTop += 137) {
      const needed = visibleRange(scrollTop, height, rowHeight, count);
      const range = slotRange(needed, height, rowHeight, count);
      const held = new Set<number>();
      for (let index = range.start; index < range.end; index++) held.add(index % range.slots);
      expect(held.size, `at ${scrollTop} px`).toBe(range.slots);
      expect(range.start <= needed.start && range.end >= needed.end).toBe(true);
    }
  });
});

describe('IndexedRows', () => {
  it('keeps the entry of every row drawn at the same index as before', () => {
    const rows = Array.from({ length: 40 }, (_, index) => ({ index }));
    const entries = new IndexedRows<{ index: number }>();
    const first = entries.of(rows, 5, 15);
    expect(first.map((entry) => entry.index)).toEqual(rows.slice(5, 15).map((row) => row.index));
    // Scrolled by three rows: the seven that stayed keep their entries.
    const second = entries.of(rows, 8, 18);
    expect(second.slice(0, 7)).toEqual(first.slice(3));
    second.slice(0, 7).forEach((entry, offset) => expect(entry).toBe(first[3 + offset]));
    expect(second.slice(7).map((entry) => entry.index)).toEqual([15, 16, 17]);
    // Another row at an index (a reload) gets a new entry; a jump shares none.
    const replaced = rows.map((row, index) => (index === 10 ? { index: 10 } : row));
    const third = entries.of(replaced, 8, 18);
    expect(third[2]).not.toBe(second[2]);
    expect(third[3]).toBe(second[3]);
    const far = entries.of(rows, 30, 40);
    expect(far.some((entry) => third.includes(entry))).toBe(false);
    expect(far.map((entry) => entry.index)).toEqual(rows.slice(30, 40).map((row) => row.index));
  });

  it('leaves out the rows the list does not hold, and the others keep their index', () => {
    const held = new Set([2, 3, 5, 6]);
    const rows = {
      length: 8,
      at: (index: number) => (held.has(index) ? `row ${index}` : undefined),
    };
    const entries = new IndexedRows<string>();
    const first = entries.of(rows, 0, 8);
    expect(first).toEqual([2, 3, 5, 6].map((index) => ({ row: `row ${index}`, index })));
    held.add(4);
    const second = entries.of(rows, 2, 8);
    expect(second.map((entry) => entry.index)).toEqual([2, 3, 4, 5, 6]);
    expect(second[3]).toBe(first[2]);
    expect(second[4]).toBe(first[3]);
  });
});
