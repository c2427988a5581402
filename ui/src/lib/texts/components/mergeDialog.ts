// Texts of MergeDialog.
import { textTable } from '../table';

export const mergeDialogText = textTable({
  default: { en: 'Default', de: 'Standard' },
  gitChoosesFastForward: {
    en: 'Git chooses fast-forward or creates a merge commit.',
    de: 'Git wählt Fast-forward oder erstellt einen Merge-Commit.',
  },
  combinesAllChangesInto: {
    en: 'Combines all changes into one new commit.',
    de: 'Fasst alle Änderungen zu einem neuen Commit zusammen.',
  },
  stopsIfAMerge: {
    en: 'Stops if a merge commit would be required.',
    de: 'Bricht ab, wenn ein Merge-Commit erforderlich wäre.',
  },
  alwaysCreatesADedicated: {
    en: 'Always creates a dedicated merge commit.',
    de: 'Erstellt immer einen eigenen Merge-Commit.',
  },
  configureMerge: { en: 'Configure merge', de: 'Merge konfigurieren' },
  combineBranches: { en: 'Combine branches', de: 'Branches zusammenführen' },
  close: { en: 'Close', de: 'Schließen' },
  sourceBranch: { en: 'Source branch', de: 'Quell-Branch' },
  intoCurrentBranch: { en: 'Into current branch', de: 'In aktuellen Branch' },
  mergeStrategy: { en: 'Merge strategy', de: 'Merge-Strategie' },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  mergeBranch: { en: 'Merge branch', de: 'Branch mergen' },
});
