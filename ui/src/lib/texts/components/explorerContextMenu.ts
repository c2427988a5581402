// Texts of ExplorerContextMenu.
import { textTable } from '../table';

export const explorerContextMenuText = textTable({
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
