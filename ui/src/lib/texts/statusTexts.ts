// The status badge of a changed file, in the interface's current language.
import type { FileStatus } from '../api/types';
import { currentLanguage } from './i18n.svelte';

const BADGES: Record<FileStatus | 'none', readonly [string, string]> = {
  modified: ['modified', 'geändert'],
  added: ['added', 'hinzugefügt'],
  deleted: ['deleted', 'gelöscht'],
  renamed: ['renamed', 'umbenannt'],
  untracked: ['untracked', 'ungetrackt'],
  conflicted: ['conflicted', 'Konflikt'],
  unknown: ['unknown', 'unbekannt'],
  none: ['none', 'keine'],
};

export const statusBadge = (state: FileStatus | 'none') =>
  BADGES[state][currentLanguage() === 'de' ? 1 : 0];
