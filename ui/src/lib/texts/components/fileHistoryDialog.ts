// Texts of FileHistoryDialog.
import { textTable } from '../table';

export const fileHistoryDialogText = textTable({
  diffTitle: {
    en: 'Show changes against the working tree',
    de: 'Änderungen gegenüber dem Arbeitsverzeichnis zeigen',
  },
  restore: { en: 'Restore', de: 'Wiederherstellen' },
  restoreTitle: {
    en: 'Restore this file from the selected commit',
    de: 'Diese Datei aus dem gewählten Commit wiederherstellen',
  },
  fileHistory: { en: 'File history', de: 'Dateiverlauf' },
  loading: { en: 'Loading file history…', de: 'Dateiverlauf wird geladen…' },
  loadingHint: {
    en: 'Reading commits that changed this file.',
    de: 'Die Commits, die diese Datei geändert haben, werden gelesen.',
  },
  failed: {
    en: 'File history could not be loaded.',
    de: 'Der Dateiverlauf konnte nicht geladen werden.',
  },
  empty: { en: 'No history found.', de: 'Kein Verlauf gefunden.' },
  emptyHint: {
    en: 'This file has no committed changes yet.',
    de: 'Diese Datei hat noch keine committeten Änderungen.',
  },
  closeFileHistory: { en: 'Close file history', de: 'Dateiverlauf schließen' },
  identicalToTheCurrent: {
    en: 'Identical to the current file',
    de: 'Identisch mit der aktuellen Datei',
  },
  currentVersion: { en: 'Current version', de: 'Aktueller Stand' },
});
