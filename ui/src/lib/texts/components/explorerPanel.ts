// Texts of ExplorerPanel.
import { textTable } from '../table';

export const explorerPanelText = textTable({
  files: { en: 'Files', de: 'Dateien' },
  expandFileExplorer: { en: 'Expand file explorer', de: 'Datei-Explorer aufklappen' },
  collapseFileExplorer: { en: 'Collapse file explorer', de: 'Datei-Explorer zuklappen' },
  expandAllFolders: { en: 'Expand all folders', de: 'Alle Ordner aufklappen' },
  collapseAllFolders: { en: 'Collapse all folders', de: 'Alle Ordner zuklappen' },
  openARepositoryTo: {
    en: 'Open a repository to browse files.',
    de: 'Öffne ein Repository, um Dateien zu sehen.',
  },
  noFilesReturned: { en: 'No files returned.', de: 'Keine Dateien geliefert.' },
  repositoryFiles: { en: 'Repository files', de: 'Dateien im Repository' },
  collapseFolder: { en: 'Collapse folder', de: 'Ordner zuklappen' },
  expandFolder: { en: 'Expand folder', de: 'Ordner aufklappen' },
  openSelectedFileIn: {
    en: 'Open selected file in {editorName}',
    de: 'Ausgewählte Datei in {editorName} öffnen',
  },
  compareSelectedFileWith: {
    en: 'Compare selected file with HEAD in {diffName}',
    de: 'Ausgewählte Datei mit HEAD in {diffName} vergleichen',
  },
  select: { en: 'Select {path}', de: '{path} auswählen' },
});
