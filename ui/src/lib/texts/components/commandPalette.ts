// Texts of CommandPalette.
import { textTable } from '../table';

export const commandPaletteText = textTable({
  commandPalette: { en: 'Command palette', de: 'Befehlspalette' },
  close: { en: 'Close', de: 'Schließen' },
  searchCommands: { en: 'Search commands', de: 'Befehle durchsuchen' },
  searchActionsBranchesFiles: {
    en: 'Search actions, branches, files, or commits…',
    de: 'Aktionen, Branches, Dateien oder Commits suchen…',
  },
  results: { en: 'Results', de: 'Ergebnisse' },
  noResults: { en: 'No results', de: 'Keine Ergebnisse' },
  tryADifferentSearch: {
    en: 'Try a different search term.',
    de: 'Versuche einen anderen Suchbegriff.',
  },
  navigate: { en: 'Navigate', de: 'Navigieren' },
  open: { en: 'Open', de: 'Öffnen' },
  loadedCommits: { en: 'loaded commits', de: 'geladene Commits' },
});
