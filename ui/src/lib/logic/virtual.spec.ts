import { describe, expect, it } from 'vitest';
import { drawOrder } from './virtual';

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
