// Texts of HistoryPanel.
import { textTable } from '../table';

export const historyPanelText = textTable({
  kindMerge: { en: 'merge', de: 'Merge' },
  kindRoot: { en: 'root', de: 'Wurzel' },
  kindCommit: { en: 'commit', de: 'Commit' },
  noCommitsHint: {
    en: 'The first commit on this branch will show here.',
    de: 'Der erste Commit auf diesem Branch erscheint hier.',
  },
});
