// Texts of Dashboard.
import { textTable } from '../table';

export const dashboardText = textTable({
  statusNotLoaded: { en: 'Status not loaded', de: 'Status nicht geladen' },
  change: { en: '{changed} change', de: '{changed} Änderung' },
  changes: { en: '{changed} changes', de: '{changed} Änderungen' },
  clean: { en: 'Clean', de: 'Sauber' },
  unknownBranch: { en: 'Unknown branch', de: 'Branch unbekannt' },
  commitsAhead: { en: '{ahead} commits ahead', de: '{ahead} Commits voraus' },
  commitsBehind: { en: '{behind} commits behind', de: '{behind} Commits zurück' },
  toggleFavorite: { en: '{name}: Toggle favorite', de: '{name}: Favorit umschalten' },
  closeRepository: { en: 'Close repository', de: 'Repository schließen' },
  removeFromRecent: { en: 'Remove from recent', de: 'Aus Recent entfernen' },
  repositoryManagement: { en: 'Repository management', de: 'Repository-Verwaltung' },
  repositoriesWithChangesOne: {
    en: '{total} Repository · {withChanges} with changes',
    de: '{total} Repository · {withChanges} mit Änderungen',
  },
  repositoriesWithChanges: {
    en: '{total} Repositories · {withChanges} with changes',
    de: '{total} Repositories · {withChanges} mit Änderungen',
  },
  clone: { en: 'Clone', de: 'Klonen' },
  initialize: { en: 'Initialize', de: 'Initialisieren' },
  searchRepositories: { en: 'Search repositories …', de: 'Repositories suchen …' },
  repositoryView: { en: 'Repository view', de: 'Repository-Ansicht' },
  listView: { en: 'List view', de: 'Listenansicht' },
  cardView: { en: 'Card view', de: 'Kachelansicht' },
  selectWorkspace: { en: 'Select workspace', de: 'Workspace auswählen' },
  edit: { en: 'Edit', de: 'Bearbeiten' },
  deleteWorkspace: { en: 'Delete workspace', de: 'Workspace löschen' },
  deleteSelectedWorkspace: {
    en: 'Delete selected workspace',
    de: 'Ausgewählten Workspace löschen',
  },
  noRepositoriesInThis: {
    en: 'No repositories in this category.',
    de: 'Keine Repositories in dieser Kategorie.',
  },
  localRepositoriesOne: { en: '{total} local repository', de: '{total} lokales Repository' },
  localRepositories: { en: '{total} local repositories', de: '{total} lokale Repositories' },
  badgeLoading: {
    en: 'Loading open pull requests',
    de: 'Offene Pull Requests werden geladen',
  },
  badgeCount: { en: '{count} open pull requests', de: '{count} offene Pull Requests' },
  badgeLastKnown: {
    en: '{text} (Last known status: {message})',
    de: '{text} (Letzter bekannter Stand: {message})',
  },
  allRepositories: { en: 'All repositories', de: 'Alle Repositories' },
  favorites: { en: 'Favorites', de: 'Favoriten' },
  otherRepositories: { en: 'Other repositories', de: 'Weitere Repositories' },
  welcomeTitle: { en: 'Welcome to Quarn', de: 'Willkommen bei Quarn' },
  welcomeHint: {
    en: 'Add a Git repository from this computer, clone one from a server or initialize a new one.',
    de: 'Füge ein Git-Repository von diesem Rechner hinzu, klone eines von einem Server oder initialisiere ein neues.',
  },
  welcomeOpen: { en: 'Open repository…', de: 'Repository öffnen…' },
});
