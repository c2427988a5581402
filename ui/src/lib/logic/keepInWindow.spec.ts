import { describe, expect, it } from 'vitest';
import { CHANGES_MENU_GUESS } from './changes';
import { keepInWindow } from './keepInWindow';

describe('a menu kept inside the window', () => {
  const window = { width: 800, height: 600 };
  const branchMenu = { width: 184, height: 200 };
  it.each([
    [
      'room enough (branch menu, 2 px off the pointer)',
      { x: 102, y: 102 },
      branchMenu,
      window,
      { x: 102, y: 102 },
    ],
    ['near the far corner', { x: 792, y: 592 }, branchMenu, window, { x: 608, y: 392 }],
    ['near the near corner', { x: 2, y: 3 }, branchMenu, window, { x: 8, y: 8 }],
    [
      'the changes menu before it is measured',
      { x: 1000, y: 700 },
      CHANGES_MENU_GUESS,
      { width: 1100, height: 760 },
      { x: 812, y: 586 },
    ],
    [
      'the changes menu measured',
      { x: 1000, y: 2 },
      { width: 250, height: 150 },
      { width: 1100, height: 760 },
      { x: 842, y: 8 },
    ],
    [
      'larger than the window',
      { x: 50, y: 50 },
      { width: 900, height: 700 },
      window,
      { x: 8, y: 8 },
    ],
  ])('%s', (_name, point, menu, box, expected) => {
    expect(keepInWindow(point, menu, box)).toEqual(expected);
  });
});
