// The select menu's listing, keyboard moves and placement, apart from the
// component so that they can be tested as plain functions.

export interface SelectOption {
  value: string;
  label: string;
  group?: string;
  meta?: string;
  disabled?: boolean;
}

export type SelectRow<T extends SelectOption = SelectOption> =
  { kind: 'group'; name: string; count: number } | { kind: 'option'; option: T; index: number };

export function listedOptions<T extends SelectOption>(
  options: readonly T[],
  search: string,
  searchable: boolean,
): T[] {
  const query = search.trim().toLowerCase();
  if (!searchable || query === '') return [...options];
  return options.filter((option) =>
    `${option.label} ${option.group ?? ''}`.toLowerCase().includes(query),
  );
}

// A group header before every option whose group differs from the one
// listed before it.
export function listRows<T extends SelectOption>(listed: readonly T[]): SelectRow<T>[] {
  const rows: SelectRow<T>[] = [];
  let previous: string | undefined;
  listed.forEach((option, index) => {
    if (option.group && option.group !== previous) {
      const count = listed.filter((other) => other.group === option.group).length;
      rows.push({ kind: 'group', name: option.group, count });
    }
    previous = option.group;
    rows.push({ kind: 'option', option, index });
  });
  return rows;
}

export function groupCount(listed: readonly SelectOption[]): number {
  return new Set(listed.filter((option) => option.group).map((option) => option.group)).size;
}

const enabledIndexes = (listed: readonly SelectOption[]) =>
  listed.flatMap((option, index) => (option.disabled ? [] : [index]));

export function firstEnabled(listed: readonly SelectOption[]): number {
  return enabledIndexes(listed)[0] ?? -1;
}

// The selected option when it is enabled, else the first enabled one.
export function openingIndex(listed: readonly SelectOption[], value: string): number {
  const selected = listed.findIndex((option) => option.value === value && !option.disabled);
  return selected >= 0 ? selected : firstEnabled(listed);
}

export type Move = 'next' | 'previous' | 'first' | 'last';

// Among the enabled options, wrapping at both ends; -1 is "no active option".
export function moveActive(listed: readonly SelectOption[], active: number, move: Move): number {
  const enabled = enabledIndexes(listed);
  if (enabled.length === 0) return -1;
  if (move === 'first') return enabled[0];
  if (move === 'last') return enabled[enabled.length - 1];
  const at = enabled.indexOf(active);
  if (move === 'next') return at < 0 ? enabled[0] : enabled[(at + 1) % enabled.length];
  return at < 0 ? enabled[enabled.length - 1] : enabled[(at - 1 + enabled.length) % enabled.length];
}

export interface Rect {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export interface Placement {
  upwards: boolean;
  // Distance from the window's top (downwards) or bottom (upwards).
  top?: number;
  bottom?: number;
  left: number;
  minWidth: number;
  maxWidth: number;
  maxHeight: number;
}

const MARGIN = 8;
const GAP = 5;

export function placeMenu(
  trigger: Rect,
  windowWidth: number,
  windowHeight: number,
  optionCount: number,
  groups: number,
  searchable: boolean,
): Placement {
  const wanted = Math.min(300, 32 * optionCount + (searchable ? 46 : 0) + 36 * groups + 12);
  const below = windowHeight - trigger.bottom - MARGIN;
  const above = trigger.top - MARGIN;
  const upwards = below < Math.min(wanted, 180) && above > below;
  const space = upwards ? above : below;
  const maxHeight = Math.max(96, Math.min(wanted, space - GAP));
  const minWidth = Math.max(trigger.width, 180);
  const maxWidth = Math.max(180, windowWidth - 2 * MARGIN);
  const width = Math.min(minWidth, maxWidth);
  const left = Math.max(MARGIN, Math.min(trigger.left, windowWidth - width - MARGIN));
  return upwards
    ? { upwards, bottom: windowHeight - trigger.top + GAP, left, minWidth, maxWidth, maxHeight }
    : { upwards, top: trigger.bottom + GAP, left, minWidth, maxWidth, maxHeight };
}
