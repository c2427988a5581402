// The icons long file lists draw on every row: drawn once in the page and
// referred to by their id from each row.
import type { GenericKind } from './fileTypes';

export type RowIconName =
  | GenericKind
  | 'chevron-right'
  | 'folder'
  | 'folder-open'
  | 'plus'
  | 'minus'
  | 'file-diff'
  | 'undo-2';

export const rowIconId = (name: RowIconName) => `row-icon-${name}`;
