// Texts of the commit panel, in the interface's current language.
import { fillPlaceholders, type Params } from './dictionary';
import { currentLanguage } from './i18n.svelte';
import { pick } from './language';

const TEXTS = {
  eyebrow: ['Create revision', 'Revision erstellen'],
  title: ['Commit', 'Commit'],
  staged: ['{count} staged', '{count} gestagt'],
  split: ['Split', 'Aufteilen'],
  splitTitle: [
    'Suggest logical commits for the staged files',
    'Logische Commits für die gestagten Dateien vorschlagen',
  ],
  review: ['Review', 'Prüfen'],
  reviewTitle: [
    'Review staged changes for bugs and risks',
    'Gestagte Änderungen auf Fehler und Risiken prüfen',
  ],
  generate: ['Generate', 'Erzeugen'],
  generateTitle: [
    'Generate commit message with AI from the staged diff',
    'Commit-Nachricht mit KI aus den gestagten Änderungen erzeugen',
  ],
  stageFirst: ['Stage changes first', 'Zuerst Änderungen stagen'],
  aiSettings: ['AI settings', 'KI-Einstellungen'],
  message: ['Commit message', 'Commit-Nachricht'],
  amendToggle: ['Amend last commit', 'Letzten Commit ergänzen'],
  undo: ['Undo last commit', 'Letzten Commit rückgängig machen'],
  undoTitle: [
    'Undo the last commit — its changes come back as uncommitted changes (not pushed yet, so safe)',
    'Letzten Commit rückgängig machen – seine Änderungen kommen als nicht committete Änderungen zurück (noch nicht gepusht, daher sicher)',
  ],
  amendTitle: ['Amend the last commit', 'Letzten Commit ergänzen'],
  commitTitle: ['Commit staged changes', 'Gestagte Änderungen committen'],
  amend: ['Amend', 'Ergänzen'],
  commit: ['Commit', 'Commit'],
} as const satisfies Record<string, readonly [string, string]>;

export type CommitTextKey = keyof typeof TEXTS;

export function commitText(key: CommitTextKey, params?: Params): string {
  const [english, german] = TEXTS[key];
  return fillPlaceholders(pick(currentLanguage(), english, german), params);
}
