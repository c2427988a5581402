import { describe, expect, it } from 'vitest';
import {
  dragSize,
  keySize,
  MAIN_PANEL_MIN,
  resizeSections,
  sidebarRows,
  workspaceColumns,
} from './layout';
import type { SectionFlags } from './storage';

const flags = (on: string[]): SectionFlags => ({
  branch: on.includes('branch'),
  worktree: on.includes('worktree'),
  tags: on.includes('tags'),
  stash: on.includes('stash'),
  explorer: on.includes('explorer'),
});

describe('workspace sizes', () => {
  it.each([
    ['leftSidebarWidth', 280, 500, 420],
    ['leftSidebarWidth', 280, -500, 220],
    ['historyAsideWidth', 620, -100, 720],
    ['commitPanelHeight', 220, -50.4, 270],
    ['terminalHeight', 260, 1000, 120],
  ] as const)('%s from %d dragged %d is %d', (id, start, travel, expected) => {
    expect(dragSize(id, start, travel)).toBe(expected);
  });

  it('moves by its keys and ignores others', () => {
    expect(keySize('leftSidebarWidth', 410, 'ArrowRight')).toBe(420);
    expect(keySize('historyAsideWidth', 620, 'ArrowLeft')).toBe(644);
    expect(keySize('commitPanelHeight', 220, 'ArrowUp')).toBe(240);
    expect(keySize('commitPanelHeight', 220, 'ArrowLeft')).toBeNull();
  });
});

describe('sidebar sections with a form open', () => {
  const heights = { branch: 260, worktree: 150, tags: 96, stash: 110, explorer: 260 };
  const all = flags(['branch', 'worktree', 'tags', 'stash', 'explorer']);

  it.each([
    // available, open forms, rows
    [1000, {}, '260px 8px 150px 8px 96px 8px 110px 8px minmax(140px, 1fr)'],
    // The tag form takes its room and two rows in a tall sidebar ...
    [1000, { tags: true }, '260px 8px 150px 8px 158px 8px 110px 8px minmax(140px, 1fr)'],
    [1000, { stash: true }, '260px 8px 150px 8px 96px 8px 178px 8px minmax(140px, 1fr)'],
    // ... and in a short one, where the worktrees and branches give way and
    // the sidebar scrolls the rest.
    [660, { tags: true }, '182px 8px 96px 8px 158px 8px 110px 8px minmax(140px, 1fr)'],
  ] as const)('in %d px with %j: %s', (available, forms, expected) => {
    expect(sidebarRows(all, flags([]), heights, available, forms)).toBe(expected);
  });

  it('keeps a branch height the user made smaller than its usual floor', () => {
    const small = { ...heights, branch: 120 };
    expect(sidebarRows(all, flags([]), small, 300)).toBe(
      '120px 8px 96px 8px 96px 8px 110px 8px minmax(140px, 1fr)',
    );
  });
});

describe('workspace columns', () => {
  it.each([
    // window width, stored sidebar and history widths: sidebar, main, history
    [1920, 280, 620, [280, 1004, 620]],
    // The history gives way first, down to its minimum.
    [1200, 280, 620, [280, 340, 564]],
    [1100, 280, 620, [280, 340, 464]],
    // Then the sidebar, down to its minimum.
    [1100, 420, 620, [324, 340, 420]],
    // Where the three minimums just fit.
    [996, 280, 620, [220, 340, 420]],
    // Below that the three share the room in proportion to their minimums.
    [900, 280, 620, [198, 308, 378]],
    [900, 420, 920, [198, 308, 378]],
    // A narrow stored history leaves the main panel the rest.
    [1400, 300, 420, [300, 664, 420]],
  ] as const)('at %d px with %d / %d stored: %j', (width, sidebar, history, expected) => {
    const columns = workspaceColumns(width, sidebar, history);
    expect([columns.sidebar, columns.main, columns.history]).toEqual(expected);
    expect(columns.sidebar + columns.main + columns.history + 16).toBe(width);
  });

  it('never leaves the main panel less than its least width while the minimums fit', () => {
    for (let width = 996; width <= 1920; width += 7)
      for (const [sidebar, history] of [
        [220, 420],
        [420, 920],
        [300, 700],
      ])
        expect(workspaceColumns(width, sidebar, history).main).toBeGreaterThanOrEqual(
          MAIN_PANEL_MIN,
        );
  });
});

describe('sidebar sections', () => {
  it('moves the branch/worktree border by +200 only down to the worktree minimum', () => {
    expect(resizeSections('branch', 'worktree', { upper: 260, lower: 150 }, 200, false)).toEqual({
      upper: 314,
      lower: 96,
    });
  });

  it('against the last open section changes only the upper one', () => {
    expect(resizeSections('branch', 'explorer', { upper: 260, lower: 260 }, 100, true)).toEqual({
      upper: 360,
      lower: 260,
    });
  });

  it('builds the row template from visible, folded and open sections', () => {
    const heights = { branch: 260, worktree: 150, tags: 150, stash: 190, explorer: 260 };
    const visible = flags(['branch', 'worktree', 'tags', 'stash', 'explorer']);
    expect(sidebarRows(visible, flags(['tags', 'stash']), heights)).toBe(
      '260px 8px 150px 8px auto 0 auto 0 minmax(140px, 1fr)',
    );
    expect(sidebarRows(flags(['branch', 'explorer']), flags(['explorer']), heights)).toBe(
      'minmax(120px, 1fr) 0 auto',
    );
  });

  it.each([
    // available height, folded sections, rows
    [1000, ['tags', 'stash'], '260px 8px 150px 8px auto 0 auto 0 minmax(140px, 1fr)'],
    // 600 - 2 × 32 folded - 2 × 8 handles = 520: the files give way to
    // their minimum of 140 first, then the worktrees (380 for the two).
    [600, ['tags', 'stash'], '260px 8px 120px 8px auto 0 auto 0 minmax(140px, 1fr)'],
    // Everything open: 560 - 4 × 8 = 528; the others go to their minimums,
    // the branches to their header, filter, current branch and three lines;
    // the sidebar scrolls the rest.
    [560, [], '182px 8px 96px 8px 96px 8px 110px 8px minmax(140px, 1fr)'],
    [300, [], '182px 8px 96px 8px 96px 8px 110px 8px minmax(140px, 1fr)'],
  ] as const)('in %d px with %j folded: %s', (available, closed, expected) => {
    const heights = { branch: 260, worktree: 150, tags: 150, stash: 190, explorer: 260 };
    const visible = flags(['branch', 'worktree', 'tags', 'stash', 'explorer']);
    expect(sidebarRows(visible, flags([...closed]), heights, available)).toBe(expected);
  });
});
