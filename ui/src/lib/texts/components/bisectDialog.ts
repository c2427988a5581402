// Texts of BisectDialog.
import { textTable } from '../table';

export const bisectDialogText = textTable({
  guidedBisect: { en: 'Guided Git bisect', de: 'Geführtes Git Bisect' },
  hintGood: { en: 'Bug is absent', de: 'Fehler tritt nicht auf' },
  hintBad: { en: 'Bug occurs', de: 'Fehler tritt auf' },
  hintSkip: { en: 'Cannot test', de: 'Nicht testbar' },
  findTheRegression: { en: 'Find the regression', de: 'Fehlerursache eingrenzen' },
  close: { en: 'Close', de: 'Schließen' },
  loadingBisectStatus: { en: 'Loading bisect status …', de: 'Bisect-Status wird geladen …' },
  whichCommitIntroducedThe: {
    en: 'Which commit introduced the bug?',
    de: 'Welcher Commit hat den Fehler eingeführt?',
  },
  quarnChecksOutEarlier: {
    en: 'Quarn checks out earlier commits step by step. Mark each tested version as Good, Bad, or Skip.',
    de: 'Quarn checkt schrittweise frühere Commits aus. Markiere jede getestete Version als Good, Bad oder Skip.',
  },
  searchRange: { en: 'Search range', de: 'Suchbereich' },
  fromWorkingToBroken: { en: 'From working to broken', de: 'Von funktionierend bis fehlerhaft' },
  knownGoodCommit: { en: 'Known good commit', de: 'Bekannt guter Commit' },
  eGV14: { en: 'e.g. v1.4.0 or commit hash', de: 'z. B. v1.4.0 oder Commit-Hash' },
  theBugDidNot: { en: 'The bug did not occur here.', de: 'Hier trat der Fehler noch nicht auf.' },
  knownBadCommit: { en: 'Known bad commit', de: 'Bekannt fehlerhafter Commit' },
  usuallyHeadTheCurrent: {
    en: 'Usually HEAD, the current commit.',
    de: 'Meist HEAD, der aktuelle Commit.',
  },
  theWorkingTreeMust: {
    en: 'The working tree must be clean. Quarn temporarily switches between commits during the bisect.',
    de: 'Das Arbeitsverzeichnis muss sauber sein. Quarn wechselt während des Bisects vorübergehend zwischen Commits.',
  },
  firstBadCommitFound: { en: 'First bad commit found', de: 'Erster fehlerhafter Commit gefunden' },
  finishTheBisectTo: {
    en: 'Finish the bisect to return to the original branch and working state.',
    de: 'Beende den Bisect, um zum ursprünglichen Branch und Arbeitsstand zurückzukehren.',
  },
  currentTestCommit: { en: 'Current test commit', de: 'Aktueller Test-Commit' },
  aboutStepsRemaining: {
    en: 'About {remaining_steps} steps remaining',
    de: 'Noch ungefähr {remaining_steps} Schritte',
  },
  doesTheBugOccur: {
    en: 'Does the bug occur at this commit?',
    de: 'Tritt der Fehler bei diesem Commit auf?',
  },
  testTheApplicationOr: {
    en: 'Test the application or run your checks before choosing a verdict.',
    de: 'Teste die Anwendung oder führe deine Prüfungen aus, bevor du eine Bewertung wählst.',
  },
  finishBisect: { en: 'Finish bisect', de: 'Bisect beenden' },
  abortBisect: { en: 'Abort bisect', de: 'Bisect abbrechen' },
  continueLater: { en: 'Continue later', de: 'Später fortsetzen' },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  startBisect: { en: 'Start bisect', de: 'Bisect starten' },
});
