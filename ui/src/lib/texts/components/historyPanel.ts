// Texts of HistoryPanel.
import { textTable } from '../table';

export const historyPanelText = textTable({
  kindMerge: { en: 'merge', de: 'Merge' },
  kindRoot: { en: 'root', de: 'Wurzel' },
  kindCommit: { en: 'commit', de: 'Commit' },
});
