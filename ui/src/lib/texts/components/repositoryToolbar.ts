// Texts of RepositoryToolbar.
import { textTable } from '../table';

export const repositoryToolbarText = textTable({
  removeStaleRemoteBranches: {
    en: 'Remove stale remote branches',
    de: 'Veraltete Remote-Branches entfernen',
  },
  safePushAfterRebase: { en: 'Safe push after rebase', de: 'Sicheres Pushen nach Rebase' },
  remotesStrategies: { en: 'Remotes & strategies', de: 'Remotes & Strategien' },
  manageUpstreamPullAnd: {
    en: 'Manage upstream, pull and remotes',
    de: 'Upstream, Pull und Remote verwalten',
  },
  manageLargeFilesAnd: {
    en: 'Manage large files and LFS installation',
    de: 'Große Dateien und LFS-Installation verwalten',
  },
  localReferenceMovements: { en: 'Local reference movements', de: 'Lokale Referenzbewegungen' },
  interactiveRebase: { en: 'Interactive rebase', de: 'Interaktiver Rebase' },
  reorderAndCombineCommits: {
    en: 'Reorder and combine commits',
    de: 'Commits ordnen und zusammenfassen',
  },
  findABadCommit: {
    en: 'Find a bad commit step by step',
    de: 'Fehlerhaften Commit schrittweise finden',
  },
  repositoryActions: { en: 'Repository actions', de: 'Repository-Aktionen' },
  thisBranchExistsOnly: {
    en: 'This branch exists only locally. Publish creates the remote branch and configures tracking.',
    de: 'Dieser Branch existiert nur lokal. Veröffentlichen erstellt den Remote-Branch und richtet das Tracking ein.',
  },
  publish: { en: 'Publish', de: 'Veröffentlichen' },
  local: { en: 'LOCAL', de: 'NUR LOKAL' },
  syncOptions: { en: 'Sync options', de: 'Sync-Optionen' },
  globalSearch: { en: 'Global search', de: 'Globale Suche' },
  search: { en: 'Search', de: 'Suchen' },
  compareBranchesOrCommits: {
    en: 'Compare branches or commits',
    de: 'Branches oder Commits vergleichen',
  },
  compare: { en: 'Compare', de: 'Vergleichen' },
  historyAndRebase: { en: 'History and rebase', de: 'Verlauf und Rebase' },
  history: { en: 'History', de: 'Verlauf' },
  submodules: { en: 'Submodules', de: 'Submodule' },
  openRepositoryIn: {
    en: 'Open repository in {editorName}',
    de: 'Repository in {editorName} öffnen',
  },
  openInRepository: {
    en: 'Open {terminalName} in repository',
    de: '{terminalName} im Repository öffnen',
  },
  openRepositoryIn2: {
    en: 'Open repository in {fileManagerName}',
    de: 'Repository in {fileManagerName} öffnen',
  },
  refreshNow: { en: 'Refresh now', de: 'Manuell aktualisieren' },
  refresh: { en: 'Refresh', de: 'Aktualisieren' },
  pullBehind: { en: 'Pull, {count} commits behind', de: 'Pull, {count} Remote-Commits voraus' },
  pullBehindOne: { en: 'Pull, 1 commit behind', de: 'Pull, 1 Remote-Commit voraus' },
  pushAhead: { en: 'Push, {count} commits ahead', de: 'Push, {count} lokale Commits voraus' },
  pushAheadOne: { en: 'Push, 1 commit ahead', de: 'Push, 1 lokaler Commit voraus' },
  manageSubmodules: { en: 'Manage submodules', de: 'Submodule verwalten' },
  manageSubmodulesUninitialized: {
    en: 'Manage submodules – {count} not initialized',
    de: 'Submodule verwalten – {count} nicht initialisiert',
  },
});
