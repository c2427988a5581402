// Texts of HelpOverlay.
import { textTable } from '../table';

export const helpOverlayText = textTable({
  quarnHelp: { en: 'Quarn Help', de: 'Quarn Hilfe' },
  appGuidanceAndGit: {
    en: 'App guidance and Git knowledge in one place',
    de: 'App-Anleitung und Git-Wissen an einem Ort',
  },
  searchHelpAndGit: {
    en: 'Search help and Git commands …',
    de: 'Hilfe und Git-Befehle durchsuchen …',
  },
  searchHelp: { en: 'Search help', de: 'Hilfe durchsuchen' },
  closeHelp: { en: 'Close help', de: 'Hilfe schließen' },
  helpTopics: { en: 'Help topics', de: 'Hilfethemen' },
  topics: { en: 'Topics', de: 'Themen' },
  tryCommandsSuchAs: { en: 'Try commands such as', de: 'Probier Befehle wie' },
  or: { en: 'or', de: 'oder' },
  searchResults: { en: 'Search results', de: 'Suchergebnisse' },
  resultFor: { en: 'result for', de: 'Treffer für' },
  resultsFor: { en: 'results for', de: 'Treffer für' },
  clearSearch: { en: 'Clear search', de: 'Suche löschen' },
  quarnHandbook: { en: 'Quarn handbook', de: 'Quarn-Handbuch' },
  copyCommand: { en: 'Copy command', de: 'Befehl kopieren' },
  copyCommand2: { en: 'Copy command: ', de: 'Befehl kopieren: ' },
  copied: { en: 'Copied', de: 'Kopiert' },
  copy: { en: 'Copy', de: 'Kopieren' },
  noHelpTopicFound: { en: 'No help topic found', de: 'Kein Hilfethema gefunden' },
  tryABroaderTerm: {
    en: 'Try a broader term such as “commit”, “branch”, “remote”, or “conflict”.',
    de: 'Versuche einen allgemeineren Begriff wie „commit“, „branch“, „remote“ oder „conflict“.',
  },
  showAllTopics: { en: 'Show all topics', de: 'Alle Themen anzeigen' },
  openHelp: { en: 'open help', de: 'Hilfe öffnen' },
  close: { en: 'close', de: 'schließen' },
});
