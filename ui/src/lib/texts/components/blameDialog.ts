// Texts of BlameDialog.
import { textTable } from '../table';

export const blameDialogText = textTable({
  ofLines: { en: '{rows} of {lines} lines', de: '{rows} von {lines} Zeilen' },
  lines: { en: '{lines} lines', de: '{lines} Zeilen' },
  lineOne: { en: '1 line', de: '1 Zeile' },
  notCommittedYet: { en: 'Not committed yet', de: 'Noch nicht committet' },
  noCommitMessage: { en: 'No commit message', de: 'Keine Commit-Nachricht' },
});
