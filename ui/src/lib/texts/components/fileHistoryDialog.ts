// Texts of FileHistoryDialog.
import { textTable } from '../table';

export const fileHistoryDialogText = textTable({
  closeFileHistory: { en: 'Close file history', de: 'Dateiverlauf schließen' },
  identicalToTheCurrent: {
    en: 'Identical to the current file',
    de: 'Identisch mit der aktuellen Datei',
  },
  currentVersion: { en: 'Current version', de: 'Aktueller Stand' },
});
