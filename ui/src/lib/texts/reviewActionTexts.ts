// Texts of what the Review Center does to a request: its questions before
// closing, reopening or merging, what it reports afterwards, and the steps
// of resolving a request's conflict in the local repository.
import { textTable } from './table';

export const reviewActionText = textTable({
  closeTitle: { en: 'Close request #{number}?', de: 'Request #{number} schließen?' },
  closeMessage: {
    en: 'The request is closed without being merged.',
    de: 'Der Request wird geschlossen, ohne zusammengeführt zu werden.',
  },
  closeAction: { en: 'Close request', de: 'Request schließen' },
  reopenTitle: { en: 'Reopen request #{number}?', de: 'Request #{number} wieder öffnen?' },
  reopenMessage: {
    en: 'The request is reopened in the connected service.',
    de: 'Der Request wird im verbundenen Dienst wieder geöffnet.',
  },
  reopenAction: { en: 'Reopen request', de: 'Request wieder öffnen' },
  mergeTitle: { en: 'Merge request #{number}?', de: 'Request #{number} zusammenführen?' },
  mergeMessage: {
    en: 'The request is merged in the connected service.',
    de: 'Der Request wird im verbundenen Dienst zusammengeführt.',
  },
  deleteSource: {
    en: 'Delete source branch remotely and locally',
    de: 'Quellbranch remote und lokal löschen',
  },
  deleteSourceNote: {
    en: 'After merging, switch to “{targetBranch}” and delete “{sourceBranch}”. Open the matching local repository with a clean working tree first.',
    de: 'Nach dem Zusammenführen zu „{targetBranch}“ wechseln und „{sourceBranch}“ löschen. Öffne zuerst das passende lokale Repository mit sauberem Arbeitsbaum.',
  },
  mergeMethod: { en: 'Merge method', de: 'Merge-Methode' },
  noMergeMethod: {
    en: 'No supported merge method is enabled for this repository.',
    de: 'Für dieses Repository ist keine unterstützte Merge-Methode freigegeben.',
  },
  openLocalBeforeDelete: {
    en: 'Open the matching local repository before deleting the source branch remotely and locally.',
    de: 'Öffne das passende lokale Repository, bevor der Quellbranch remote und lokal gelöscht wird.',
  },
  cleanupIncomplete: {
    en: 'Merge accepted by the provider, branch cleanup incomplete: {partial}',
    de: 'Merge vom Anbieter angenommen, Branch-Aufräumen nicht abgeschlossen: {partial}',
  },
  mergedAndCleaned: {
    en: 'PR merged. Switched to “{targetBranch}” and deleted “{sourceBranch}” remotely and locally.',
    de: 'PR zusammengeführt. Zu „{targetBranch}“ gewechselt und „{sourceBranch}“ remote und lokal gelöscht.',
  },
  branchPushed: {
    en: 'Branch pushed. Checking the merge status …',
    de: 'Branch wurde gepusht. Der Merge-Status wird geprüft …',
  },
  conflictResolved: {
    en: 'The conflict is resolved. The request can now be merged.',
    de: 'Der Konflikt ist gelöst. Der Request kann jetzt zusammengeführt werden.',
  },
  stillChecking: {
    en: 'The provider is still checking the updated branch. Refresh the status again in a few seconds.',
    de: 'Der Anbieter prüft den aktualisierten Branch noch. Aktualisiere den Status in ein paar Sekunden erneut.',
  },
});

export const resolutionText = textTable({
  preparing: {
    en: 'Preparing the local repository and branches …',
    de: 'Lokales Repository und Branches werden vorbereitet …',
  },
  noLocalRepository: {
    en: 'No matching local repository was found. Open or clone the repository from the dashboard first.',
    de: 'Kein passendes lokales Repository gefunden. Öffne oder klone das Repository zuerst im Dashboard.',
  },
  openFailed: {
    en: 'The local repository could not be opened.',
    de: 'Das lokale Repository konnte nicht geöffnet werden.',
  },
  mergeInProgress: {
    en: 'A merge is already in progress in this repository. Complete or abort it first.',
    de: 'In diesem Repository läuft bereits ein Merge. Schließe ihn zuerst ab oder brich ihn ab.',
  },
  dirtyTree: {
    en: 'The working tree contains changes. Commit or stash them before resolving the PR conflict.',
    de: 'Der Arbeitsbaum enthält Änderungen. Committe oder stashe sie, bevor der PR-Konflikt gelöst wird.',
  },
  integrationGone: {
    en: 'The integration is no longer available.',
    de: 'Die Integration ist nicht mehr verfügbar.',
  },
  preparingOperation: {
    en: 'Preparing PR conflict resolution',
    de: 'PR-Konflikt wird vorbereitet',
  },
  sourceMissing: {
    en: 'The source branch “{sourceBranch}” was not found locally or on {remote}.',
    de: 'Der Quellbranch „{sourceBranch}“ wurde lokal und auf {remote} nicht gefunden.',
  },
  chooseVersions: {
    en: 'Choose the version to keep for each conflict.',
    de: 'Wähle für jeden Konflikt die Version, die bleiben soll.',
  },
  mergedClean: {
    en: 'The target branch was merged without file conflicts. The source branch is ready to push.',
    de: 'Der Zielbranch wurde ohne Dateikonflikte zusammengeführt. Der Quellbranch ist bereit zum Pushen.',
  },
  allResolved: {
    en: 'All files are resolved. Complete the local merge now.',
    de: 'Alle Dateien sind gelöst. Schließe jetzt den lokalen Merge ab.',
  },
  creatingCommit: { en: 'Creating the merge commit …', de: 'Der Merge-Commit wird erstellt …' },
  mergeComplete: {
    en: 'The merge is complete. Push the source branch to update the pull request.',
    de: 'Der Merge ist abgeschlossen. Pushe den Quellbranch, um den Pull Request zu aktualisieren.',
  },
  commitFailed: {
    en: 'The merge commit could not be created: {error}',
    de: 'Der Merge-Commit konnte nicht erstellt werden: {error}',
  },
  pushed: {
    en: 'The resolved branch was pushed. The provider is checking the merge status again.',
    de: 'Der gelöste Branch wurde gepusht. Der Anbieter prüft den Merge-Status erneut.',
  },
});

// Texts of the Review Center's list and of creating an issue or request.
export const reviewListText = textTable({
  justNow: { en: 'just now', de: 'gerade eben' },
  minutesAgo: { en: '{count}m ago', de: 'vor {count} Min.' },
  hoursAgo: { en: '{count}h ago', de: 'vor {count} Std.' },
  daysAgo: { en: '{count}d ago', de: 'vor {count} T.' },
  checkingStatus: { en: 'Checking status', de: 'Status wird geprüft' },
  resolveConflict: { en: 'Resolve conflict', de: 'Konflikt lösen' },
  reopen: { en: 'Reopen', de: 'Wieder öffnen' },
  allRepositories: { en: 'All repositories', de: 'Alle Repositories' },
  restartForBackend: {
    en: 'Restart Quarn to load the Review Center backend.',
    de: 'Starte Quarn neu, um das Review-Center-Backend zu laden.',
  },
  integrationFailed: {
    en: 'The selected integration could not be loaded.',
    de: 'Die gewählte Integration konnte nicht geladen werden.',
  },
  actionFailed: {
    en: 'The action could not be completed.',
    de: 'Die Aktion konnte nicht abgeschlossen werden.',
  },
  'succeeded.merge': { en: 'Merge succeeded.', de: 'Zusammenführen erfolgreich.' },
  'succeeded.approve': { en: 'Approve succeeded.', de: 'Freigeben erfolgreich.' },
  'succeeded.close': { en: 'Close request succeeded.', de: 'Request schließen erfolgreich.' },
  'succeeded.reopen': { en: 'Reopen request succeeded.', de: 'Request wieder öffnen erfolgreich.' },
  timedOut: {
    en: '{label} did not respond within {seconds} seconds.',
    de: '{label} hat nach {seconds} Sekunden nicht geantwortet.',
  },
  missingToken: {
    en: 'No token is stored for this integration.',
    de: 'Kein Token für diese Integration gespeichert.',
  },
  issueUnconfirmed: {
    en: 'Issue creation could not be confirmed. {error}',
    de: 'Issue konnte nicht bestätigt werden. {error}',
  },
  issuePartlySaved: {
    en: 'Issue created, but assignment or labels could not be fully saved. Retry saves only the remaining details. {error}',
    de: 'Issue wurde erstellt, aber Zuweisung oder Labels konnten nicht vollständig gespeichert werden. Erneut versuchen speichert nur die ausstehenden Angaben. {error}',
  },
  reviewAssignmentUnconfirmed: {
    en: 'PR created, but assignment could not be confirmed. Retry the assignment or continue with Done. {error}',
    de: 'PR wurde erstellt, aber die Zuweisung konnte nicht bestätigt werden. Du kannst nur die Zuweisung erneut versuchen oder mit Fertig fortfahren. {error}',
  },
});
