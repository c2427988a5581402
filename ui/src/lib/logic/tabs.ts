// Views, repository tabs and the shell's keyboard rules: which tab a close
// leaves active, reordering, the drag's target, the view shortcuts with the
// overlays that block them, and the order in which Escape closes overlays.
import type { RepositorySummary } from './storage';
import { samePath } from './storage';

export type View = 'management' | 'repository' | 'review-center' | 'issues';
export const VIEWS: readonly View[] = ['management', 'repository', 'review-center', 'issues'];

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

export const TAB_MENU_WIDTH = 210;
export const TAB_MENU_HEIGHT = 128;

export function tabMenuPosition(
  x: number,
  y: number,
  width: number,
  height: number,
): { x: number; y: number } {
  const clampTo = (value: number, max: number) => Math.max(8, Math.min(value, max));
  return { x: clampTo(x, width - TAB_MENU_WIDTH), y: clampTo(y, height - TAB_MENU_HEIGHT) };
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

// Overlays that block the view shortcut while shown.
export const SHORTCUT_BLOCKERS = [
  'commandPalette',
  'help',
  'globalSearch',
  'settings',
  'cloneDialog',
  'initDialog',
  'credentialDialog',
  'compareDialog',
  'compareSelector',
  'fileHistory',
  'conflictResolver',
  'interactiveRebase',
  'reflog',
  'bisect',
  'worktreeDialog',
  'submoduleDialog',
  'largeFileDialog',
  'linePatchDialog',
  'aiReview',
  'submodulePrompt',
  'discardConfirmation',
  'branchFromCommit',
  'renameDialog',
  'branchDeleteConfirmation',
  'commitNote',
] as const;

export type BlockingOverlay = (typeof SHORTCUT_BLOCKERS)[number];

// Every overlay the shell keeps track of: the blocking ones and the tab menu.
export type ShellOverlay = BlockingOverlay | 'tabMenu';

export function viewShortcutBlocked(
  busy: boolean,
  shown: (overlay: ShellOverlay) => boolean,
): boolean {
  return busy || SHORTCUT_BLOCKERS.some((overlay) => shown(overlay));
}

// Overlays under which the quick status check does not reload the
// repository: they show data of it that a reload would change or reset.
export const QUICK_CHECK_BLOCKERS = [
  'conflictResolver',
  'compareDialog',
  'compareSelector',
  'interactiveRebase',
  'reflog',
  'bisect',
  'worktreeDialog',
  'submoduleDialog',
  'submodulePrompt',
  'largeFileDialog',
  'branchFromCommit',
  'commitNote',
  'globalSearch',
  'help',
] as const satisfies readonly BlockingOverlay[];

export function quickCheckBlocked(shown: (overlay: ShellOverlay) => boolean): boolean {
  return QUICK_CHECK_BLOCKERS.some((overlay) => shown(overlay));
}

// The overlays Escape closes, topmost first. `idle` lines are skipped while
// the overlay is busy (or loading).
export const ESCAPE_ORDER = [
  { overlay: 'commandPalette', idle: false },
  { overlay: 'help', idle: false },
  { overlay: 'compareDialog', idle: false },
  { overlay: 'fileHistory', idle: true },
  { overlay: 'tabMenu', idle: false },
  { overlay: 'discardConfirmation', idle: true },
  { overlay: 'branchFromCommit', idle: false },
  { overlay: 'renameDialog', idle: false },
  { overlay: 'branchDeleteConfirmation', idle: true },
  { overlay: 'submodulePrompt', idle: true },
  { overlay: 'submoduleDialog', idle: true },
  { overlay: 'worktreeDialog', idle: true },
  { overlay: 'largeFileDialog', idle: true },
  { overlay: 'interactiveRebase', idle: true },
  { overlay: 'reflog', idle: true },
  { overlay: 'bisect', idle: true },
  { overlay: 'compareSelector', idle: false },
  { overlay: 'globalSearch', idle: false },
] as const satisfies readonly { overlay: ShellOverlay; idle: boolean }[];

export type EscapeOverlay = (typeof ESCAPE_ORDER)[number]['overlay'];

export type OverlayState = 'hidden' | 'shown' | 'busy';

// The first line that matches is acted on; an overlay that closes only
// when idle does not match while busy.
export function escapeTarget(state: (overlay: ShellOverlay) => OverlayState): EscapeOverlay | null {
  for (const { overlay, idle } of ESCAPE_ORDER) {
    const current = state(overlay);
    if (current === 'shown' || (current === 'busy' && !idle)) return overlay;
  }
  return null;
}
