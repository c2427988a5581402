// Texts of AiReviewPanel.
import { textTable } from '../table';

export const aiReviewPanelText = textTable({
  title: { en: 'AI pre-commit review', de: 'KI-Prüfung vor dem Commit' },
  stagedChanges: { en: 'Staged changes', de: 'Gestagte Änderungen' },
  customEndpoint: { en: 'Custom endpoint', de: 'Eigener Endpunkt' },
  closeReview: { en: 'Close review', de: 'Prüfung schließen' },
  noIssues: { en: 'No actionable issues found', de: 'Keine Probleme gefunden' },
  findings: { en: '{count} review findings', de: '{count} Befunde' },
  findingsOne: { en: '1 review finding', de: '1 Befund' },
  riskLow: { en: 'low risk', de: 'geringes Risiko' },
  riskMedium: { en: 'medium risk', de: 'mittleres Risiko' },
  riskHigh: { en: 'high risk', de: 'hohes Risiko' },
  risk: { en: '{risk} risk', de: 'Risiko: {risk}' },
  looksReady: {
    en: 'The staged diff looks ready for human verification.',
    de: 'Der gestagte Diff scheint bereit für die Prüfung durch einen Menschen.',
  },
  mayMiss: {
    en: 'AI reviews can miss issues. Run the relevant tests before committing.',
    de: 'KI-Prüfungen können Probleme übersehen. Führe vor dem Commit die passenden Tests aus.',
  },
  severityCritical: { en: 'critical', de: 'kritisch' },
  severityWarning: { en: 'warning', de: 'Warnung' },
  severityInfo: { en: 'info', de: 'Hinweis' },
  repositoryWide: { en: 'Repository-wide', de: 'Ganzes Repository' },
  nextStep: { en: 'Suggested next step', de: 'Vorgeschlagener nächster Schritt' },
  advisory: {
    en: 'Review suggestions are advisory and never modify files automatically.',
    de: 'Die Vorschläge sind nur Hinweise und ändern nie automatisch Dateien.',
  },
  reviewAgain: { en: 'Review again', de: 'Erneut prüfen' },
  done: { en: 'Done', de: 'Fertig' },
});
