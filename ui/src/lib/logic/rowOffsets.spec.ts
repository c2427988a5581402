import { describe, expect, it } from 'vitest';
import { RowOffsets } from './rowOffsets';

describe('row offsets with a few taller rows', () => {
  const offsets = new RowOffsets(
    10,
    50,
    new Map([
      [2, 100],
      [5, 30],
      [40, 999],
    ]),
  );

  it.each([
    [0, 0],
    [2, 100],
    [3, 250],
    [6, 430],
    [10, 630],
  ])('row %d starts at %d', (index, top) => {
    expect(offsets.top(index)).toBe(top);
  });

  it.each([
    [0, 0],
    [249, 2],
    [250, 3],
    [429, 5],
    [10_000, 9],
  ])('height %d lies in row %d', (y, index) => {
    expect(offsets.indexAt(y)).toBe(index);
  });

  it('rows past the end add nothing to the total', () => {
    expect(offsets.total).toBe(630);
    expect(offsets.height(2)).toBe(150);
  });
});
