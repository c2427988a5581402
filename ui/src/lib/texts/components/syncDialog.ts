// Texts of SyncDialog.
import { textTable } from '../table';

export const syncDialogText = textTable({
  createsAMergeCommit: {
    en: 'Creates a merge commit for diverged history. Safe and easy to follow.',
    de: 'Erstellt bei auseinandergelaufener Historie einen Merge-Commit. Sicher und leicht nachvollziehbar.',
  },
  replaysYourLocalCommits: {
    en: 'Replays your local commits on remote changes for a linear history.',
    de: 'Spielt deine lokalen Commits auf die Remote-Änderungen auf, für eine lineare Historie.',
  },
  stopsWhenAMerge: {
    en: 'Stops when a merge would be required. Never combines diverged history automatically.',
    de: 'Hält an, wenn ein Merge nötig wäre. Führt auseinandergelaufene Historie nie automatisch zusammen.',
  },
  chooseAutomatically: { en: 'Choose automatically', de: 'Automatisch wählen' },
  noUpstream: { en: 'No upstream', de: 'Kein Upstream' },
  removingRemote: { en: 'Removing remote “{name}” …', de: 'Remote „{name}“ wird entfernt …' },
  syncRemotes: { en: 'Sync & remotes', de: 'Synchronisierung & Remotes' },
  close: { en: 'Close', de: 'Schließen' },
  pullBehavior: { en: 'Pull behavior', de: 'Pull-Verhalten' },
  controlsHowRemoteChanges: {
    en: 'Controls how remote changes are integrated into your current branch.',
    de: 'Legt fest, wie Remote-Änderungen in deinen aktuellen Branch übernommen werden.',
  },
  remoteUsedForSync: { en: 'Remote used for sync', de: 'Remote für die Synchronisierung' },
  aRemoteIsA: {
    en: 'A remote is a saved connection to a repository on a server.',
    de: 'Ein Remote ist eine gespeicherte Verbindung zu einem Repository auf einem Server.',
  },
  upstreamFor: { en: 'Upstream for', de: 'Upstream für' },
  currentBranch: { en: 'current branch', de: 'aktuellen Branch' },
  upstream: { en: 'Upstream', de: 'Upstream' },
  theUpstreamIsThe: {
    en: 'The upstream is the remote branch used by Pull, Push, and Ahead/Behind.',
    de: 'Der Upstream ist der Remote-Branch, den Pull, Push und Voraus/Zurück verwenden.',
  },
  manageThisRepositoryS: {
    en: "Manage this repository's server connections.",
    de: 'Verwalte die Server-Verbindungen für dieses Repository.',
  },
  save: { en: 'Save', de: 'Speichern' },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  removeRemoteConnectionNow: {
    en: 'Remove remote connection now; local data is kept',
    de: 'Remote-Verbindung jetzt entfernen; lokale Daten bleiben erhalten',
  },
  remove: { en: 'Remove', de: 'Entfernen' },
  noRemoteConfiguredYet: { en: 'No remote configured yet.', de: 'Noch kein Remote eingerichtet.' },
  remoteCouldNotBe: {
    en: 'Remote could not be removed',
    de: 'Remote konnte nicht entfernt werden',
  },
  nameEGOrigin: { en: 'Name, e.g. origin', de: 'Name, z. B. origin' },
  remoteName: { en: 'Remote name', de: 'Remote-Name' },
  remoteUrl: { en: 'Remote URL', de: 'Remote-URL' },
  addRemote: { en: 'Add remote', de: 'Hinzufügen' },
  fetchPruneRemovesStale: {
    en: 'Fetch + Prune removes stale remote references. Force with lease is a protected force-push after a rebase.',
    de: 'Fetch + Prune entfernt veraltete Remote-Referenzen. Force with lease ist ein geschützter Force-Push nach einem Rebase.',
  },
  saveSettings: { en: 'Save settings', de: 'Einstellungen speichern' },
});
