// Texts of CommitPlanDialog.
import { textTable } from '../table';

export const commitPlanDialogText = textTable({
  label: { en: 'AI commit split', de: 'KI-Aufteilung in Commits' },
  stagedChanges: { en: 'Staged changes', de: 'Gestagte Änderungen' },
  title: { en: 'Split into logical commits', de: 'In logische Commits aufteilen' },
  close: { en: 'Close', de: 'Schließen' },
  commit: { en: 'Commit {number}', de: 'Commit {number}' },
  files: { en: '{count} files', de: '{count} Dateien' },
  filesOne: { en: '1 file', de: '1 Datei' },
  message: { en: 'Commit message', de: 'Commit-Nachricht' },
  generated: { en: 'AI-generated · editable', de: 'KI-erzeugt · bearbeitbar' },
  commitFor: { en: 'Commit for {file}', de: 'Commit für {file}' },
  needsFile: {
    en: 'Every commit needs at least one file.',
    de: 'Jeder Commit braucht mindestens eine Datei.',
  },
  needsMessage: { en: 'Every commit needs a message.', de: 'Jeder Commit braucht eine Nachricht.' },
  ready: {
    en: 'Messages are generated automatically. All commits are created in this order.',
    de: 'Die Nachrichten werden automatisch erzeugt. Alle Commits entstehen in dieser Reihenfolge.',
  },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  commitAll: { en: 'Commit all ({count})', de: 'Alle committen ({count})' },
});
