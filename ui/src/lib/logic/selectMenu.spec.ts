import { describe, expect, it } from 'vitest';
import {
  groupCount,
  listedOptions,
  listRows,
  moveActive,
  openingIndex,
  placeMenu,
  type SelectOption,
} from './selectMenu';

const options: SelectOption[] = [
  { value: 'a', label: 'Alpha', group: 'Local' },
  { value: 'b', label: 'Beta', group: 'Local', disabled: true },
  { value: 'c', label: 'Gamma', group: 'Remote' },
  { value: 'd', label: 'Delta', group: 'Remote' },
  { value: 'e', label: 'Epsilon', disabled: true },
];

describe('moving the active option', () => {
  it.each([
    [-1, 'next', 0],
    [-1, 'previous', 3],
    [0, 'next', 2],
    [0, 'previous', 3],
    [3, 'next', 0],
    [2, 'previous', 0],
    [2, 'first', 0],
    [0, 'last', 3],
  ] as const)('from %i, %s goes to %i (disabled options skipped, wrapping)', (from, move, to) => {
    expect(moveActive(options, from, move)).toBe(to);
  });

  it('has nowhere to go when every option is disabled', () => {
    expect(moveActive([{ value: 'x', label: 'X', disabled: true }], -1, 'next')).toBe(-1);
  });

  it('opens on the selected option unless it is disabled', () => {
    expect(openingIndex(options, 'c')).toBe(2);
    expect(openingIndex(options, 'b')).toBe(0);
    expect(openingIndex(options, 'none')).toBe(0);
  });
});

describe('listing', () => {
  it('searches label and group, case-insensitively and trimmed', () => {
    expect(listedOptions(options, '  REMOTE ', true).map((o) => o.value)).toEqual(['c', 'd']);
    expect(listedOptions(options, 'lta', true).map((o) => o.value)).toEqual(['d']);
    expect(listedOptions(options, 'zzz', false)).toHaveLength(5);
  });

  it('puts a header with its count before each change of group', () => {
    const rows = listRows(options);
    expect(
      rows.map((row) => (row.kind === 'group' ? `[${row.name} ${row.count}]` : row.option.value)),
    ).toEqual(['[Local 2]', 'a', 'b', '[Remote 2]', 'c', 'd', 'e']);
    expect(groupCount(options)).toBe(2);
  });
});

describe('placing the list', () => {
  const trigger = (top: number) => ({ top, bottom: top + 34, left: 100, width: 140 });

  it('opens downwards with its wanted height when there is room', () => {
    expect(placeMenu(trigger(100), 1000, 800, 4, 0, false)).toEqual({
      upwards: false,
      top: 139,
      left: 100,
      minWidth: 180,
      maxWidth: 984,
      maxHeight: 140,
    });
  });

  it('opens upwards near the bottom when there is more room above', () => {
    const placement = placeMenu(trigger(700), 1000, 800, 10, 2, true);
    expect(placement.upwards).toBe(true);
    expect(placement.bottom).toBe(800 - 700 + 5);
    expect(placement.maxHeight).toBe(300);
  });

  it('never shrinks below 96 px and keeps 8 px from the right edge', () => {
    const placement = placeMenu(
      { top: 4, bottom: 38, left: 390, width: 100 },
      400,
      120,
      20,
      0,
      false,
    );
    expect(placement.upwards).toBe(false);
    expect(placement.maxHeight).toBe(96);
    expect(placement.left).toBe(400 - 180 - 8);
  });
});
