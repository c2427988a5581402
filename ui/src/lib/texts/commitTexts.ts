// Texts of the commit panel, in the interface's current language.
import { textTable } from './table';

export const commitText = textTable({
  eyebrow: { en: 'Create revision', de: 'Revision erstellen' },
  title: { en: 'Commit', de: 'Commit' },
  staged: { en: '{count} staged', de: '{count} gestagt' },
  split: { en: 'Split', de: 'Aufteilen' },
  splitTitle: {
    en: 'Suggest logical commits for the staged files',
    de: 'Logische Commits für die gestagten Dateien vorschlagen',
  },
  review: { en: 'Review', de: 'Prüfen' },
  reviewTitle: {
    en: 'Review staged changes for bugs and risks',
    de: 'Gestagte Änderungen auf Fehler und Risiken prüfen',
  },
  generate: { en: 'Generate', de: 'Erzeugen' },
  generateTitle: {
    en: 'Generate commit message with AI from the staged diff',
    de: 'Commit-Nachricht mit KI aus den gestagten Änderungen erzeugen',
  },
  stageFirst: { en: 'Stage changes first', de: 'Zuerst Änderungen stagen' },
  aiSettings: { en: 'AI settings', de: 'KI-Einstellungen' },
  message: { en: 'Commit message', de: 'Commit-Nachricht' },
  amendToggle: { en: 'Amend last commit', de: 'Letzten Commit ergänzen' },
  undo: { en: 'Undo last commit', de: 'Letzten Commit rückgängig machen' },
  undoTitle: {
    en: 'Undo the last commit — its changes come back as uncommitted changes (not pushed yet, so safe)',
    de: 'Letzten Commit rückgängig machen – seine Änderungen kommen als nicht committete Änderungen zurück (noch nicht gepusht, daher sicher)',
  },
  amendTitle: { en: 'Amend the last commit', de: 'Letzten Commit ergänzen' },
  commitTitle: { en: 'Commit staged changes', de: 'Gestagte Änderungen committen' },
  amend: { en: 'Amend', de: 'Ergänzen' },
  commit: { en: 'Commit', de: 'Commit' },
  blockRebase: {
    en: 'A rebase is in progress. Resolve conflicts and use Rebase continue or abort the rebase.',
    de: 'Ein Rebase läuft. Löse die Konflikte und setze den Rebase fort oder brich ihn ab.',
  },
  blockCherryPick: {
    en: 'A cherry-pick is in progress. Resolve conflicts and use Cherry-pick continue or abort it.',
    de: 'Ein Cherry-Pick läuft. Löse die Konflikte und setze den Cherry-Pick fort oder brich ihn ab.',
  },
  blockConflictsOne: {
    en: '1 conflict must be resolved before committing.',
    de: '1 Konflikt muss vor dem Commit gelöst werden.',
  },
  blockConflicts: {
    en: '{count} conflicts must be resolved before committing.',
    de: '{count} Konflikte müssen vor dem Commit gelöst werden.',
  },
  refuseConflicts: {
    en: 'Resolve all conflicts before committing.',
    de: 'Löse vor dem Commit alle Konflikte.',
  },
  refuseRebase: {
    en: 'A rebase is in progress. Use Rebase continue or abort the rebase.',
    de: 'Ein Rebase läuft. Setze den Rebase fort oder brich ihn ab.',
  },
  refuseCherryPick: {
    en: 'A cherry-pick is in progress. Use Cherry-pick continue or abort it.',
    de: 'Ein Cherry-Pick läuft. Setze den Cherry-Pick fort oder brich ihn ab.',
  },
  stagedSetChanged: {
    en: 'The staged files changed after the plan was created. Generate a new split plan.',
    de: 'Die gestagten Dateien haben sich seit dem Plan geändert. Erzeuge einen neuen Plan für die Aufteilung.',
  },
  partlyStaged: {
    en: 'A file now has both staged and unstaged changes. Stage or discard the remaining changes first.',
    de: 'Eine Datei hat jetzt gestagte und nicht gestagte Änderungen. Stage oder verwirf zuerst die übrigen Änderungen.',
  },
  splitFailure: {
    en: '{made} of {total} commits were created. Remaining changes are preserved and can be staged again. {message}',
    de: '{made} von {total} Commits wurden erstellt. Die übrigen Änderungen bleiben erhalten und können erneut gestagt werden. {message}',
  },
});
