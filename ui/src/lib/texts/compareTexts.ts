// The compare selector's and compare dialog's own texts, English and
// German (they are not dictionary entries).
import { type TextPair, textTable } from './table';

const en = {
  'compare.title': 'Compare changes',
  'compare.restoreLines': 'Restore lines…',
  'compare.restoreFile': 'Restore file',
  'compare.close': 'Close comparison',
  'compare.identical': 'No differences - these versions are identical.',
  'compare.changedFiles': 'Changed files',
  'compare.selectFile': 'Select a file to see its changes.',
  'compare.noTextual': 'No textual changes for this file.',
  'compare.before': 'Before',
  'compare.after': 'After',
  'compare.workingTree': 'Working tree',
  'compare.overview': 'Change overview',
  'selector.title': 'Compare branches or commits',
  'selector.subtitle': 'Review two repository states side by side',
  'selector.heading': 'Comparison range',
  'selector.help': 'Choose the starting point and target for the comparison.',
  'selector.base': 'Base',
  'selector.target': 'Compare with',
  'selector.placeholder': 'Select a branch or commit',
  'selector.tooFew': 'At least two branches or commits are needed to compare.',
  'selector.same': 'Select two different branches or commits to compare.',
  'selector.hint':
    'The complete repository states are compared. Uncommitted working-tree changes are not included.',
  'selector.targets': '{count} targets available',
  'selector.cancel': 'Cancel',
  'selector.open': 'Open comparison',
  'selector.local': 'Local branches',
  'selector.remote': 'Remote branches',
  'selector.commits': 'Commits',
  'selector.current': ' (current)',
  'selector.close': 'Close',
};

export type CompareTextKey = keyof typeof en;

const de: Record<CompareTextKey, string> = {
  'compare.title': 'Änderungen vergleichen',
  'compare.restoreLines': 'Zeilen wiederherstellen …',
  'compare.restoreFile': 'Datei wiederherstellen',
  'compare.close': 'Vergleich schließen',
  'compare.identical': 'Keine Unterschiede - diese Versionen sind identisch.',
  'compare.changedFiles': 'Geänderte Dateien',
  'compare.selectFile': 'Wähle eine Datei, um ihre Änderungen zu sehen.',
  'compare.noTextual': 'Keine Textänderungen in dieser Datei.',
  'compare.before': 'Vorher',
  'compare.after': 'Nachher',
  'compare.workingTree': 'Arbeitsverzeichnis',
  'compare.overview': 'Änderungsübersicht',
  'selector.title': 'Branches oder Commits vergleichen',
  'selector.subtitle': 'Zwei Repository-Stände nebeneinander prüfen',
  'selector.heading': 'Vergleichsbereich',
  'selector.help': 'Wähle Ausgangspunkt und Ziel des Vergleichs.',
  'selector.base': 'Basis',
  'selector.target': 'Vergleichen mit',
  'selector.placeholder': 'Branch oder Commit wählen',
  'selector.tooFew': 'Zum Vergleichen braucht es mindestens zwei Branches oder Commits.',
  'selector.same': 'Wähle zwei verschiedene Branches oder Commits zum Vergleichen.',
  'selector.hint':
    'Verglichen werden die vollständigen Repository-Stände. Nicht committete Änderungen im Arbeitsverzeichnis sind nicht enthalten.',
  'selector.targets': '{count} Ziele verfügbar',
  'selector.cancel': 'Abbrechen',
  'selector.open': 'Vergleich öffnen',
  'selector.local': 'Lokale Branches',
  'selector.remote': 'Remote-Branches',
  'selector.commits': 'Commits',
  'selector.current': ' (aktuell)',
  'selector.close': 'Schließen',
};

// Read like every text table.
export const compareText = textTable(
  Object.fromEntries(
    (Object.keys(en) as CompareTextKey[]).map((key) => [key, { en: en[key], de: de[key] }]),
  ) as Record<CompareTextKey, TextPair>,
);
