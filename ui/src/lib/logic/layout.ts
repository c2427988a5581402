// The repository workspace's sizes and the sidebar's stacked sections: drag
// and key rules, which sections are open, the grid rows they take.
import {
  clamp,
  type Range,
  SECTION_DEFAULTS,
  SECTION_IDS,
  SECTION_MAX_HEIGHT,
  type SectionFlags,
  type SectionHeights,
  type SectionId,
  SIZE_RANGES,
} from './storage';

// What the workspace hands its sidebar for the section borders and menu.
export interface SidebarControls {
  onContextMenu: (event: MouseEvent) => void;
  onBorderStart: (id: SectionId) => void;
  onBorderDrag: (id: SectionId, travel: number) => void;
  onBorderEnd: () => void;
  onBorderKey: (id: SectionId, event: KeyboardEvent) => void;
  onBorderReset: (id: SectionId) => void;
  setElement: (element: HTMLElement | undefined) => void;
}

export type SizeId = keyof typeof SIZE_RANGES;

// Direction +1: the size grows as the pointer moves right or down; -1: as
// it moves left or up.
export const SIZE_HANDLES: Record<
  SizeId,
  { axis: 'x' | 'y'; direction: 1 | -1; keys: Record<string, number> }
> = {
  leftSidebarWidth: { axis: 'x', direction: 1, keys: { ArrowRight: 20, ArrowLeft: -20 } },
  commitPanelHeight: { axis: 'y', direction: -1, keys: { ArrowUp: 20, ArrowDown: -20 } },
  historyAsideWidth: { axis: 'x', direction: -1, keys: { ArrowLeft: 24, ArrowRight: -24 } },
  terminalHeight: { axis: 'y', direction: -1, keys: { ArrowUp: 20, ArrowDown: -20 } },
};

export const resized = (start: number, change: number, range: Range) =>
  clamp(Math.round(start + change), range.min, range.max);

export function dragSize(id: SizeId, start: number, travel: number): number {
  return resized(start, travel * SIZE_HANDLES[id].direction, SIZE_RANGES[id]);
}

// The new size for a key on the handle, or null for a key it does not take.
export function keySize(id: SizeId, current: number, key: string): number | null {
  const step = SIZE_HANDLES[id].keys[key];
  return step === undefined ? null : resized(current, step, SIZE_RANGES[id]);
}

// The workspace's three columns at a given width, between the two 8 px
// handles. Where the window has room, the sidebar and the history keep
// their own widths and the main panel (the changes and the commit panel)
// the rest, never less than MAIN_PANEL_MIN: the history gives way first,
// then the sidebar, each down to its minimum. Below the width where the
// three minimums fit (996 px) no column can keep a fixed minimum: all
// three then share the room in proportion to their minimums, so that at
// 900 px the main panel still shows the changes' names and buttons and the
// history its dates and menus.
export const MAIN_PANEL_MIN = 340;

// Under the docked terminal the workspace keeps the height in which the
// changes show a few rows and the commit panel its message box and button
// without scrolling; the terminal gives way down to its own minimum first.
export const WORKSPACE_ROW_KEEPS = 420;
export const TERMINAL_MIN = SIZE_RANGES.terminalHeight.min;
const COLUMN_HANDLES = 16;

export interface Columns {
  sidebar: number;
  main: number;
  history: number;
}

export function workspaceColumns(width: number, sidebar: number, history: number): Columns {
  const room = Math.max(0, Math.floor(width) - COLUMN_HANDLES);
  const sideMin = SIZE_RANGES.leftSidebarWidth.min;
  const historyMin = SIZE_RANGES.historyAsideWidth.min;
  const least = sideMin + MAIN_PANEL_MIN + historyMin;
  if (room < least) {
    const side = Math.floor((room * sideMin) / least);
    const aside = Math.floor((room * historyMin) / least);
    return { sidebar: side, main: room - side - aside, history: aside };
  }
  const side0 = clamp(Math.round(sidebar), sideMin, SIZE_RANGES.leftSidebarWidth.max);
  const aside = clamp(
    Math.min(Math.round(history), room - MAIN_PANEL_MIN - side0),
    historyMin,
    SIZE_RANGES.historyAsideWidth.max,
  );
  const side = clamp(room - MAIN_PANEL_MIN - aside, sideMin, side0);
  return { sidebar: side, main: room - side - aside, history: aside };
}

export function openSections(visible: SectionFlags, folded: SectionFlags): SectionId[] {
  return SECTION_IDS.filter((id) => visible[id] && !folded[id]);
}

export function nextSection(id: SectionId, open: SectionId[]): SectionId | null {
  const at = open.indexOf(id);
  return at < 0 || at + 1 >= open.length ? null : open[at + 1];
}

// A folded section's header and a handle between two open sections.
const FOLDED_HEIGHT = 32;
const HANDLE_HEIGHT = 8;

// What a section keeps while the sidebar is short, above its own minimum:
// the branches their header, filter, current branch and three lines of
// their list (a stored height below that is the user's choice and stays);
// tags and stashes, while their form is open, the form and two tag rows or
// one stash row below it, so that opening the form never pushes the list
// out of its section.
const BRANCH_KEEPS = 32 + 34 + 34 + 4 + 3 * 26;
// A stash row's height: two lines, or three where its buttons take a line
// of their own in a narrow sidebar.
export const STASH_ROW = 52;
export const STASH_ROW_NARROW = 72;
export const FORM_KEEPS: Record<'tags' | 'stash', number> = {
  tags: 32 + 74 + 2 * 26,
  stash: 32 + 74 + STASH_ROW_NARROW,
};
export type OpenForms = Partial<Record<'tags' | 'stash', boolean>>;

function floorOf(id: SectionId, stored: number, forms: OpenForms): number {
  const min = SECTION_DEFAULTS[id].min;
  if (id === 'branch') return Math.max(min, Math.min(stored, BRANCH_KEEPS));
  if ((id === 'tags' || id === 'stash') && forms[id]) return Math.max(min, FORM_KEEPS[id]);
  return min;
}

// The heights the open sections above the last one get in a sidebar
// `available` pixels high. They keep their own heights (an open form's room
// added) while these leave the last section its default share; then the
// last section gives way down to its minimum, then the sections other than
// the branches down to what they keep (in proportion to what each has
// above that), then the branches; below that the sidebar scrolls. So
// expanding tags or stashes takes room from the files and the other
// sections before the branches lose their rows. Without a known height (0)
// they keep their own.
export function fittedHeights(
  visible: SectionFlags,
  folded: SectionFlags,
  heights: SectionHeights,
  available: number,
  forms: OpenForms = {},
): SectionHeights {
  const open = openSections(visible, folded);
  const last = open[open.length - 1];
  if (last === undefined) return heights;
  const upper = open.filter((id) => id !== last);
  const floors = {} as SectionHeights;
  const wanted = { ...heights };
  for (const id of upper) {
    floors[id] = floorOf(id, heights[id], forms);
    wanted[id] = Math.max(heights[id], floors[id]);
  }
  if (available <= 0) return wanted;
  const foldedCount = SECTION_IDS.filter((id) => visible[id] && folded[id]).length;
  const space = available - foldedCount * FOLDED_HEIGHT - upper.length * HANDLE_HEIGHT;
  const lastLeast = SECTION_DEFAULTS[last].min;
  let over = upper.reduce((sum, id) => sum + wanted[id], lastLeast) - space;
  const fitted = { ...wanted };
  for (const group of [
    upper.filter((id) => id !== 'branch'),
    upper.filter((id) => id === 'branch'),
  ]) {
    if (over <= 0) break;
    const slack = group.reduce((sum, id) => sum + wanted[id] - floors[id], 0);
    if (slack <= 0) continue;
    const share = Math.min(1, over / slack);
    for (const id of group) fitted[id] = wanted[id] - Math.ceil((wanted[id] - floors[id]) * share);
    over -= Math.min(over, slack);
  }
  return fitted;
}

export function sidebarRows(
  visible: SectionFlags,
  folded: SectionFlags,
  heights: SectionHeights,
  available = 0,
  forms: OpenForms = {},
): string {
  const open = openSections(visible, folded);
  const last = open[open.length - 1];
  const shown = fittedHeights(visible, folded, heights, available, forms);
  const rows: string[] = [];
  for (const id of SECTION_IDS) {
    if (!visible[id]) continue;
    if (folded[id]) rows.push('auto');
    else if (id === last) rows.push(`minmax(${SECTION_DEFAULTS[id].min}px, 1fr)`);
    else rows.push(`${shown[id]}px`);
    if (id !== 'explorer') rows.push(nextSection(id, open) && !folded[id] ? '8px' : '0');
  }
  return rows.join(' ');
}

const bounds = (id: SectionId) => ({ min: SECTION_DEFAULTS[id].min, max: SECTION_MAX_HEIGHT });

// Moves the border between a section and its next open section by `travel`
// pixels. Against the last open section only the upper one changes (the last
// takes the rest); otherwise the pair keeps its total height.
export function resizeSections(
  upper: SectionId,
  lower: SectionId,
  start: { upper: number; lower: number },
  travel: number,
  lowerIsLast: boolean,
): { upper: number; lower: number } {
  const up = bounds(upper);
  const down = bounds(lower);
  if (lowerIsLast)
    return { upper: clamp(Math.round(start.upper + travel), up.min, up.max), lower: start.lower };
  const move = clamp(Math.round(travel), -(start.upper - up.min), start.lower - down.min);
  return {
    upper: clamp(start.upper + move, up.min, up.max),
    lower: clamp(start.lower - move, down.min, down.max),
  };
}

export function sidebarClasses(visible: SectionFlags, folded: SectionFlags): string[] {
  const classes: string[] = [];
  if (folded.branch) classes.push('branch-collapsed');
  if (visible.stash && folded.stash) classes.push('stash-collapsed');
  if (visible.explorer && folded.explorer) classes.push('explorer-collapsed');
  const othersFolded = SECTION_IDS.every((id) => id === 'branch' || !visible[id] || folded[id]);
  if (folded.branch && othersFolded) classes.push('all-collapsed');
  return classes;
}
