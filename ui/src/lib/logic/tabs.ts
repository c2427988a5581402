// Views and repository tabs: which tab a close leaves active, reordering,
// the drag's target and the view shortcuts.
import type { RepositorySummary } from './storage';
import { samePath } from './storage';
import { keepInWindow, type Point } from './keepInWindow';

export type View = 'management' | 'repository' | 'review-center' | 'issues';

export interface ClosePlan {
  remaining: RepositorySummary[];
  neighbour: RepositorySummary | null;
  wasActive: boolean;
}

// The neighbour is the tab that was to the right, else the one to the left.
export function closePlan(
  tabs: readonly RepositorySummary[],
  path: string,
  activePath: string,
): ClosePlan | null {
  const index = tabs.findIndex((tab) => samePath(tab.path, path));
  if (index < 0) return null;
  const remaining = tabs.filter((_, position) => position !== index);
  return {
    remaining,
    neighbour: remaining[index] ?? remaining[index - 1] ?? null,
    wasActive: activePath !== '' && samePath(path, activePath),
  };
}

export function reorderedTabs(
  tabs: readonly RepositorySummary[],
  dragged: string,
  target: string,
  after: boolean,
): RepositorySummary[] | null {
  if (samePath(dragged, target)) return null;
  const moving = tabs.find((tab) => samePath(tab.path, dragged));
  if (!moving || !tabs.some((tab) => samePath(tab.path, target))) return null;
  const rest = tabs.filter((tab) => tab !== moving);
  const index = rest.findIndex((tab) => samePath(tab.path, target));
  rest.splice(after ? index + 1 : index, 0, moving);
  return rest;
}

// The tab menu may reach the window's right and bottom edge.
export function tabMenuPosition(x: number, y: number, width: number, height: number): Point {
  return keepInWindow({ x, y }, { width: 210, height: 128 }, { width, height }, 8, 0);
}

// Dragging a tab in the strip.
export const DRAG_THRESHOLD = 5;
export const EDGE_ZONE = 35;
export const EDGE_SCROLL = 15;

export function dragTargetIndex(
  centres: readonly number[],
  source: number,
  offset: number,
): number {
  const centre = centres[source] + offset;
  let target = source;
  while (target + 1 < centres.length && centre > centres[target + 1]) target++;
  while (target - 1 >= 0 && centre < centres[target - 1]) target--;
  return target;
}

// How far a tab is drawn from its place while another is dragged.
export function dragShift(
  index: number,
  source: number,
  target: number,
  offset: number,
  width: number,
): number {
  if (index === source) return offset;
  if (target > source && index > source && index <= target) return -width;
  if (target < source && index < source && index >= target) return width;
  return 0;
}

// Ctrl (or Meta) with a digit 1–4 from the digit row or the keypad, no Alt
// or Shift: the view it switches to (1-based), else 0.
export function viewShortcut(event: {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}): number {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return 0;
  const match = /^(?:Digit|Numpad)([1-4])$/.exec(event.code);
  return match ? Number(match[1]) : 0;
}

// Arrow keys in a tab list: the two arrows of its orientation step to the
// next or previous tab, wrapping at both ends; Home and End go to the ends.
// Answers the tab to select (and takes the key from the page), or null for
// any other key.
export function tabForKey<T>(
  event: Pick<KeyboardEvent, 'key' | 'preventDefault'>,
  tabs: readonly T[],
  current: T,
  orientation: 'horizontal' | 'vertical' = 'horizontal',
): T | null {
  const count = tabs.length;
  if (count === 0) return null;
  const at = Math.max(0, tabs.indexOf(current));
  const [previous, next] =
    orientation === 'vertical' ? ['ArrowUp', 'ArrowDown'] : ['ArrowLeft', 'ArrowRight'];
  const moves: Record<string, number> = {
    [next]: (at + 1) % count,
    [previous]: (at + count - 1) % count,
    Home: 0,
    End: count - 1,
  };
  const target = moves[event.key];
  if (target === undefined) return null;
  event.preventDefault();
  return tabs[target];
}
