// Texts of CommitNotePanel.
import { textTable } from '../table';

export const commitNotePanelText = textTable({
  commitNote: { en: 'Commit note', de: 'Commit-Notiz' },
  internalGitNote: { en: 'Internal Git note', de: 'Interne Git-Notiz' },
  close: { en: 'Close', de: 'Schließen' },
  theNoteIsStored: {
    en: 'The note is stored separately under refs/notes/commits. The commit hash and history stay unchanged.',
    de: 'Die Notiz wird separat unter refs/notes/commits gespeichert. Hash und Commit-Historie bleiben unverändert.',
  },
  note: { en: 'Note', de: 'Notiz' },
  characters: { en: 'characters', de: 'Zeichen' },
  loadingNote: { en: 'Loading note…', de: 'Notiz wird geladen …' },
  forExampleReviewFindings: {
    en: 'For example review findings, ticket context, a build ID, or approval status…',
    de: 'Zum Beispiel Review-Hinweise, Ticket-Kontext, Build-ID oder Freigabestatus …',
  },
  syncWithARemote: { en: 'Sync with a remote', de: 'Mit Remote synchronisieren' },
  gitNotesDoNot: {
    en: 'Git Notes do not travel with branches automatically. Fetch them explicitly from a remote or push your local notes there.',
    de: 'Git Notes reisen nicht automatisch mit Branches. Lade sie gezielt vom Remote oder sende deine lokalen Notizen dorthin.',
  },
  noRemoteIsConfigured: {
    en: 'No remote is configured for this repository.',
    de: 'Für dieses Repository ist kein Remote eingerichtet.',
  },
  fetchFromRemote: { en: 'Fetch from remote', de: 'Vom Remote laden' },
  pushToRemote: { en: 'Push to remote', de: 'Zum Remote senden' },
  deleteThisNote: { en: 'Delete this note?', de: 'Diese Notiz löschen?' },
  yesDelete: { en: 'Yes, delete', de: 'Ja, löschen' },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  deleteNote: { en: 'Delete note', de: 'Notiz löschen' },
  saveNote: { en: 'Save note', de: 'Notiz speichern' },
  noteSaved: {
    en: 'Note saved. The commit hash is unchanged.',
    de: 'Notiz gespeichert. Der Commit-Hash ist unverändert.',
  },
  noteDeleted: { en: 'Note deleted.', de: 'Notiz gelöscht.' },
  notesFetched: {
    en: 'Notes fetched from {remote} and merged.',
    de: 'Notizen von {remote} geladen und zusammengeführt.',
  },
  notesPushed: { en: 'Notes pushed to {remote}.', de: 'Notizen zu {remote} gesendet.' },
  signInFailed: { en: 'Sign-in failed.', de: 'Anmeldung fehlgeschlagen.' },
  signInFirst: {
    en: '{line} Sign in to this remote using Pull or Push first.',
    de: '{line} Bitte zuerst über Pull oder Push bei diesem Remote anmelden.',
  },
});
