// Texts of pull, push and force push: their questions and the errors they
// end with.
import { textTable } from './table';

export const remoteText = textTable({
  forcePushTitle: { en: 'Force push?', de: 'Force-Push ausführen?' },
  forcePushMessage: {
    en: 'The current branch is pushed with --force-with-lease, overwriting the remote branch with your history.',
    de: 'Der aktuelle Branch wird mit --force-with-lease gepusht und überschreibt den Remote-Branch mit deiner Historie.',
  },
  forcePushNote: {
    en: 'Intended for a branch whose history you rebased. Commits others pushed in the meantime can be lost.',
    de: 'Gedacht für einen Branch, dessen Historie du per Rebase geändert hast. Commits, die andere inzwischen gepusht haben, können verloren gehen.',
  },
  forcePushAction: { en: 'Force push', de: 'Force-Push' },
  unrelatedRebase: {
    en: 'The local and remote repositories have unrelated histories. Choose the Merge strategy in Sync settings to combine them.',
    de: 'Lokales und entferntes Repository haben unabhängige Historien. Wähle in den Sync-Einstellungen die Merge-Strategie, um sie zusammenzuführen.',
  },
  unrelatedTitle: { en: 'Merge separate histories?', de: 'Getrennte Historien zusammenführen?' },
  unrelatedMessage: {
    en: 'The local and the remote repository have separate commit histories.',
    de: 'Das lokale und das entfernte Repository haben getrennte Commit-Historien.',
  },
  unrelatedNote: {
    en: 'Merging them anyway may produce merge conflicts.',
    de: 'Sie trotzdem zusammenzuführen kann Merge-Konflikte erzeugen.',
  },
  unrelatedAction: { en: 'Merge anyway', de: 'Trotzdem zusammenführen' },
  unrelatedCancelled: {
    en: 'Pull cancelled: the separate histories were left unchanged.',
    de: 'Pull abgebrochen: Die getrennten Historien wurden nicht verändert.',
  },
  mergingHistories: { en: 'Merging histories', de: 'Historien zusammenführen' },
  submoduleStatusUnread: {
    en: 'Pull succeeded, but submodule status could not be read.',
    de: 'Pull erfolgreich, aber der Submodule-Status konnte nicht gelesen werden.',
  },
  pullFirstTitle: { en: 'Pull first?', de: 'Zuerst pullen?' },
  pullFirstMessage: {
    en: 'The remote has newer commits, so the push was rejected.',
    de: 'Das Remote hat neuere Commits, daher wurde der Push abgelehnt.',
  },
  pullFirstNote: {
    en: 'Run Pull/Merge now and push again afterwards?',
    de: 'Jetzt Pull/Merge ausführen und danach erneut pushen?',
  },
  pullFirstAction: { en: 'Pull and push', de: 'Pullen und pushen' },
  pushRejected: {
    en: 'Push rejected: the remote has newer commits. Pull first, then push again.',
    de: 'Push abgelehnt: Das Remote hat neuere Commits. Zuerst pullen, dann erneut pushen.',
  },
  pullConflicts: {
    en: 'Pull produced merge conflicts. Resolve the conflicts, commit the merge, and then push again.',
    de: 'Der Pull hat Merge-Konflikte erzeugt. Löse die Konflikte, committe den Merge und pushe dann erneut.',
  },
});
