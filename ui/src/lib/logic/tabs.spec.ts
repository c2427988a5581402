import { describe, expect, it } from 'vitest';
import type { RepositorySummary } from './storage';
import {
  tabForKey,
  closePlan,
  dragShift,
  dragTargetIndex,
  reorderedTabs,
  tabMenuPosition,
  viewShortcut,
} from './tabs';

const tab = (path: string): RepositorySummary => ({
  path,
  name: path,
  branch: null,
  ahead: 0,
  behind: 0,
  changed: 0,
  lastOpened: 0,
});
const tabs = ['/a', '/b', '/c'].map(tab);
const paths = (list: RepositorySummary[] | null | undefined) => list?.map((entry) => entry.path);

describe('closing a tab', () => {
  it.each([
    ['/b', '/b', '/c', true],
    ['/c', '/c', '/b', true],
    ['/a', '/a', '/b', true],
    ['/b', '/a', '/c', false],
    ['/b', '', '/c', false],
  ])(
    'closing %s with %j active: neighbour %s, active %s',
    (closed, active, neighbour, wasActive) => {
      const plan = closePlan(tabs, closed, active);
      expect(plan?.neighbour?.path).toBe(neighbour);
      expect(plan?.wasActive).toBe(wasActive);
      expect(plan?.remaining).toHaveLength(2);
    },
  );

  it('has no neighbour for the only tab and no plan for an unknown path', () => {
    expect(closePlan([tab('/a')], '/a', '/a')).toEqual({
      remaining: [],
      neighbour: null,
      wasActive: true,
    });
    expect(closePlan(tabs, '/x', '/a')).toBeNull();
  });
});

describe('reordering and dragging', () => {
  it.each([
    ['/a', '/c', true, ['/b', '/c', '/a']],
    ['/c', '/a', false, ['/c', '/a', '/b']],
    ['/a', '/b', false, ['/a', '/b', '/c']],
    ['/a', '/a', true, null],
    ['/a', '/x', true, null],
  ])('%s onto %s (after %s)', (dragged, target, after, expected) => {
    expect(paths(reorderedTabs(tabs, dragged, target, after)) ?? null).toEqual(expected);
  });

  const centres = [50, 150, 250, 350];
  it.each([
    [0, 4, 0],
    [0, 101, 1],
    [0, 210, 2],
    [0, 900, 3],
    [3, -101, 2],
    [3, -301, 0],
    [1, -49, 1],
  ])('from %i moved by %i px targets %i', (source, offset, target) => {
    expect(dragTargetIndex(centres, source, offset)).toBe(target);
  });

  it('shifts the tabs between source and target towards the source', () => {
    expect([0, 1, 2, 3].map((index) => dragShift(index, 1, 3, 180, 104))).toEqual([
      0, 180, -104, -104,
    ]);
    expect([0, 1, 2, 3].map((index) => dragShift(index, 2, 0, -180, 104))).toEqual([
      104, 104, -180, 0,
    ]);
  });

  it('keeps the tab menu inside the window', () => {
    expect(tabMenuPosition(1000, 700, 1024, 768)).toEqual({ x: 814, y: 640 });
    expect(tabMenuPosition(2, 3, 1024, 768)).toEqual({ x: 8, y: 8 });
  });
});

describe('shortcuts', () => {
  const key = (code: string, extra: Partial<KeyboardEvent> = {}) => ({
    key: '',
    code,
    ctrlKey: true,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...extra,
  });
  it.each([
    [key('Digit1'), 1],
    [key('Numpad4'), 4],
    [key('Digit2', { ctrlKey: false, metaKey: true }), 2],
    [key('Digit5'), 0],
    [key('Digit1', { altKey: true }), 0],
    [key('Digit1', { shiftKey: true }), 0],
    [key('Digit1', { ctrlKey: false }), 0],
  ])('%j switches to view %i', (event, view) => expect(viewShortcut(event)).toBe(view));
});

describe('tabForKey', () => {
  const tabs = ['a', 'b', 'c'];
  const press = (key: string, current: string, orientation?: 'horizontal' | 'vertical') => {
    let prevented = false;
    const target = tabForKey(
      { key, preventDefault: () => (prevented = true) },
      tabs,
      current,
      orientation,
    );
    return [target, prevented];
  };

  it.each<[string, string, 'horizontal' | 'vertical' | undefined, string | null]>([
    ['ArrowRight', 'a', undefined, 'b'],
    ['ArrowRight', 'c', undefined, 'a'],
    ['ArrowLeft', 'a', undefined, 'c'],
    ['Home', 'c', undefined, 'a'],
    ['End', 'a', 'vertical', 'c'],
    ['ArrowDown', 'c', 'vertical', 'a'],
    ['ArrowUp', 'b', 'vertical', 'a'],
    // The other orientation's arrows and other keys are left to the page.
    ['ArrowDown', 'a', undefined, null],
    ['ArrowRight', 'a', 'vertical', null],
    ['Enter', 'a', undefined, null],
  ])('%s on %s (%s) selects %s', (key, current, orientation, expected) => {
    expect(press(key, current, orientation)).toEqual([expected, expected !== null]);
  });
});
