// Texts of ExplorerContextMenu.
import { textTable } from '../table';

export const explorerContextMenuText = textTable({
  historyTitle: {
    en: 'Show the commit history for this file',
    de: 'Commit-Verlauf dieser Datei anzeigen',
  },
  historyUntracked: {
    en: 'File history is only available for tracked files',
    de: 'Den Dateiverlauf gibt es nur für versionierte Dateien',
  },
  revealTitle: { en: 'Reveal this file in Explorer', de: 'Diese Datei im Explorer zeigen' },
  revealDeleted: {
    en: 'Deleted files cannot be revealed in Explorer',
    de: 'Gelöschte Dateien lassen sich nicht im Explorer zeigen',
  },
  blameTitle: { en: 'Show blame for this file', de: 'Blame dieser Datei anzeigen' },
  blameUntracked: {
    en: 'Blame is only available for tracked files',
    de: 'Blame gibt es nur für versionierte Dateien',
  },
  stopTrackingTitle: {
    en: 'Keep the working-tree content and remove it from the Git index',
    de: 'Den Inhalt im Arbeitsverzeichnis behalten und aus dem Git-Index entfernen',
  },
  ignoreFileTitle: { en: 'Add /{path} to .gitignore', de: '/{path} zu .gitignore hinzufügen' },
  ignoreExtension: {
    en: 'Ignore all *.{extension} files',
    de: 'Alle *.{extension}-Dateien ignorieren',
  },
  ignoreExtensionTitle: {
    en: 'Add *.{extension} to .gitignore',
    de: '*.{extension} zu .gitignore hinzufügen',
  },
  ignoreFolderTitle: {
    en: 'Add /{path}/ to .gitignore',
    de: '/{path}/ zu .gitignore hinzufügen',
  },
  stopTrackingFile: { en: 'Stop tracking file', de: 'Datei nicht mehr tracken' },
  stopTrackingFolder: { en: 'Stop tracking folder', de: 'Ordner nicht mehr tracken' },
  fileHistory: { en: 'File history', de: 'Dateiverlauf' },
  openInExplorer: { en: 'Open in Explorer', de: 'Im Explorer öffnen' },
  ignoreFile: { en: 'Ignore file', de: 'Datei ignorieren' },
  ignoreFolder: { en: 'Ignore folder', de: 'Ordner ignorieren' },
  actionsFor: { en: 'Actions for {path}', de: 'Aktionen für {path}' },
  openIn: { en: 'Open in {editorName}', de: 'In {editorName} öffnen' },
  compareWithHeadIn: {
    en: 'Compare with HEAD in {diffName}',
    de: 'Mit HEAD in {diffName} vergleichen',
  },
});
