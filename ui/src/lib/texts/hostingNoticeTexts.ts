// Errors and notices of the hosting views (issues, boards, reviews and the
// branch badges): what went wrong talking to a service, or what it
// confirmed. "{error}" is the service's own message.
import { textTable } from './table';

const TEXTS = {
  noToken: { en: 'No token stored.', de: 'Kein Token gespeichert.' },
  noTokenForIntegration: {
    en: 'No token stored for this integration.',
    de: 'Kein Token für diese Integration gespeichert.',
  },
  noIntegrationToken: {
    en: 'No integration token stored.',
    de: 'Kein Integrationstoken gespeichert.',
  },
  noIntegration: {
    en: 'No matching integration configured.',
    de: 'Keine passende Integration eingerichtet.',
  },
  noIntegrationForRemote: {
    en: 'No matching integration for this remote.',
    de: 'Keine passende Integration für das Remote gefunden.',
  },
  keychainSilent: {
    en: 'The system keychain did not respond.',
    de: 'Der System-Schlüsselbund hat nicht geantwortet.',
  },
  serviceSilent: { en: '{label} did not respond.', de: '{label} hat nicht geantwortet.' },
  loadTimedOut: { en: 'Loading timed out.', de: 'Zeitüberschreitung beim Laden.' },
  statesFailed: {
    en: 'Could not load states. {error}',
    de: 'Status konnten nicht geladen werden. {error}',
  },
  stateChangeFailed: {
    en: 'Could not change state. Check write permissions and transition rules. {error}',
    de: 'Status konnte nicht geändert werden. Bitte Schreibrechte und Übergangsregeln prüfen. {error}',
  },
  openLocalFirst: {
    en: 'Open the matching local repository and fetch it first.',
    de: 'Öffne zuerst das passende lokale Repository und führe Fetch aus.',
  },
  localMismatch: {
    en: 'The open local repository does not match the selected PR repository.',
    de: 'Das offene lokale Repository passt nicht zum ausgewählten PR-Repository.',
  },
  boardTimedOut: {
    en: 'The board did not respond in time.',
    de: 'Das Board hat nicht rechtzeitig geantwortet.',
  },
  boardOtherIntegration: {
    en: 'The board link must belong to the selected integration.',
    de: 'Der Board-Link muss zur ausgewählten Integration gehören.',
  },
  moveNotConfirmed: {
    en: 'Move not confirmed. Refresh and check write access. {error}',
    de: 'Verschieben nicht bestätigt. Bitte aktualisieren und Schreibrechte prüfen. {error}',
  },
  commentPosted: { en: 'Comment posted.', de: 'Kommentar gesendet.' },
  commentNotConfirmed: {
    en: 'Delivery not confirmed. Refresh comments before resending. {error}',
    de: 'Versand nicht bestätigt. Vor erneutem Senden bitte die Kommentare aktualisieren. {error}',
  },
};

export type HostingNoticeKey = keyof typeof TEXTS;

export const hostingNoticeText = textTable(TEXTS);
