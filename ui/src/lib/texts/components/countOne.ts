// Singular forms of shared counted texts whose key names only the plural:
// "1 Boards" or "1 changed files" would read wrong.
import { textTable } from '../table';

export const countOneText = textTable({
  boards: { en: '{count} Board', de: '{count} Board' },
  removeForceNote: {
    en: '{count} changed file may be permanently deleted.',
    de: '{count} geänderte Datei kann dauerhaft gelöscht werden.',
  },
});
