// Texts of the command palette: its frame, group headings and items.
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
  'group.actions': { en: 'Actions', de: 'Aktionen' },
  'group.branches': { en: 'Branches', de: 'Branches' },
  'group.files': { en: 'Files', de: 'Dateien' },
  'group.commits': { en: 'Loaded commits', de: 'Geladene Commits' },
  'action.fetch': { en: 'Fetch', de: 'Fetch' },
  'action.fetch.subtitle': { en: 'Download remote changes', de: 'Remote-Änderungen herunterladen' },
  'action.pull': { en: 'Pull', de: 'Pull' },
  'action.pull.subtitle': {
    en: 'Download and integrate changes',
    de: 'Änderungen herunterladen und integrieren',
  },
  'action.push': { en: 'Push', de: 'Push' },
  'action.push.subtitle': { en: 'Publish local commits', de: 'Lokale Commits veröffentlichen' },
  'action.refresh': { en: 'Refresh repository', de: 'Repository aktualisieren' },
  'action.refresh.subtitle': {
    en: 'Reload status and history',
    de: 'Status und Verlauf neu laden',
  },
  'action.search': { en: 'Global code search', de: 'Globale Codesuche' },
  'action.search.subtitle': {
    en: 'Search code and file history',
    de: 'Code und Dateiverlauf durchsuchen',
  },
  'action.compare': { en: 'Compare branches or commits', de: 'Branches oder Commits vergleichen' },
  'action.compare.subtitle': {
    en: 'Diff two complete revisions',
    de: 'Zwei vollständige Stände vergleichen',
  },
  'action.reflog': { en: 'Reflog', de: 'Reflog' },
  'action.reflog.subtitle': {
    en: 'Find and recover lost commits',
    de: 'Verlorene Commits finden und wiederherstellen',
  },
  'action.rebase': { en: 'Interactive Rebase', de: 'Interactive Rebase' },
  'action.rebase.subtitle': { en: 'Edit commit history', de: 'Commit-Verlauf bearbeiten' },
  'action.bisect': { en: 'Git Bisect', de: 'Git Bisect' },
  'action.bisect.subtitle': {
    en: 'Find a bad commit step by step',
    de: 'Fehlerhaften Commit Schritt für Schritt finden',
  },
  'action.worktrees': { en: 'Worktrees', de: 'Worktrees' },
  'action.worktrees.subtitle': {
    en: 'Manage linked working trees',
    de: 'Verknüpfte Arbeitsverzeichnisse verwalten',
  },
  'action.sync': { en: 'Configure synchronization', de: 'Synchronisierung konfigurieren' },
  'action.sync.subtitle': {
    en: 'Remote, upstream and pull strategy',
    de: 'Remote, Upstream und Pull-Strategie',
  },
  'action.settings': { en: 'Settings', de: 'Einstellungen' },
  'action.settings.subtitle': {
    en: 'Appearance, language and behavior',
    de: 'Darstellung, Sprache und Verhalten',
  },
  'action.ai-settings': { en: 'AI Settings', de: 'AI Settings' },
  'action.ai-settings.subtitle': {
    en: 'Configure provider and model',
    de: 'Anbieter und Modell einrichten',
  },
  'action.help': { en: 'Open help', de: 'Hilfe öffnen' },
  'action.help.subtitle': {
    en: 'Git documentation and keyboard shortcuts',
    de: 'Git-Dokumentation und Tastenkürzel',
  },
  'branch.current': { en: 'Current branch', de: 'Aktueller Branch' },
  'branch.checkoutRemote': { en: 'Check out remote branch', de: 'Remote-Branch auschecken' },
  'branch.checkout': { en: 'Check out branch', de: 'Branch auschecken' },
  'branch.badge': { en: 'CURRENT', de: 'AKTUELL' },
  'commit.noMessage': { en: 'No commit message', de: 'Keine Commit-Nachricht' },
});
