// Texts of AnalyticsNotice.
import { textTable } from '../table';

export const analyticsNoticeText = textTable({
  label: { en: 'Analytics notice', de: 'Hinweis zur Nutzungsanalyse' },
  privacy: { en: 'Privacy', de: 'Datenschutz' },
  title: { en: 'Anonymous usage analytics', de: 'Anonyme Nutzungsanalyse' },
  what: {
    en: 'Quarn can send anonymous usage events and technical error logs to a usage-analytics service and to a self-hosted telemetry service. This makes crashes, rough edges and commonly used workflows easier to find and improve.',
    de: 'Quarn kann anonyme Nutzungsereignisse und technische Fehlerprotokolle an einen Analysedienst und an einen selbst betriebenen Telemetriedienst senden. So lassen sich Abstürze, Schwachstellen und häufig genutzte Workflows leichter finden und verbessern.',
  },
  never: {
    en: 'Telemetry does not include repository paths, remote URLs, branch names, commit messages, diffs, file names, credentials, or source code.',
    de: 'Die Telemetrie enthält keine Repository-Pfade, Remote-URLs, Branch-Namen, Commit-Nachrichten, Diffs, Dateinamen, Zugangsdaten oder Quellcode.',
  },
  allow: { en: 'Allow anonymous analytics', de: 'Anonyme Nutzungsanalyse erlauben' },
  later: {
    en: 'You can change this later in Settings.',
    de: 'Das lässt sich später in den Einstellungen ändern.',
  },
  footer: {
    en: 'Privacy-friendly, optional, and limited to product usage and technical errors.',
    de: 'Datenschutzfreundlich, freiwillig und beschränkt auf Produktnutzung und technische Fehler.',
  },
  continue: { en: 'Continue', de: 'Weiter' },
});
