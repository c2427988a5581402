// Texts of CredentialDialog.
import { textTable } from '../table';

export const credentialDialogText = textTable({
  wordSubmodule: { en: 'Submodule', de: 'Submodul' },
  wordPush: { en: 'Push', de: 'Push' },
  wordFetch: { en: 'Fetch', de: 'Fetch' },
  wordClone: { en: 'Clone', de: 'Klonen' },
  wordRename: { en: 'Rename', de: 'Umbenennen' },
  wordDelete: { en: 'Delete', de: 'Löschen' },
  wordPull: { en: 'Pull', de: 'Pull' },
  eyebrow: { en: '{word} Remote', de: 'Remote · {word}' },
  titleSubmodule: { en: 'Authenticate submodule', de: 'Submodul authentifizieren' },
  titlePush: { en: 'Authenticate push', de: 'Push authentifizieren' },
  titleRename: {
    en: 'Authenticate remote rename',
    de: 'Umbenennen auf dem Remote authentifizieren',
  },
  titleDelete: {
    en: 'Authenticate remote deletion',
    de: 'Löschen auf dem Remote authentifizieren',
  },
  titleFetch: { en: 'Authenticate fetch', de: 'Fetch authentifizieren' },
  titleClone: { en: 'Authenticate clone', de: 'Klonen authentifizieren' },
  titlePull: { en: 'Authenticate pull', de: 'Pull authentifizieren' },
  needsWrite: {
    en: 'The remote needs write access. Use a password or a token with the appropriate repository permissions.',
    de: 'Das Remote verlangt Schreibzugriff. Verwende ein Passwort oder ein Token mit den passenden Repository-Berechtigungen.',
  },
  needsCloneAccess: {
    en: 'The repository needs access before it can be cloned. Use your Git credentials or a personal access token.',
    de: 'Das Repository verlangt eine Anmeldung, bevor es geklont werden kann. Verwende deine Git-Zugangsdaten oder ein persönliches Zugangstoken.',
  },
  needsAccess: {
    en: 'The remote needs access to the repository. Use your Git credentials or a personal access token.',
    de: 'Das Remote verlangt eine Anmeldung für das Repository. Verwende deine Git-Zugangsdaten oder ein persönliches Zugangstoken.',
  },
  signInMethod: { en: 'Sign-in method', de: 'Anmeldeverfahren' },
  modeCredentials: { en: 'Username + password', de: 'Benutzername + Passwort' },
  modeToken: { en: 'Access token', de: 'Zugangstoken' },
  username: { en: 'Username', de: 'Benutzername' },
  usernamePlaceholder: { en: 'Your account username', de: 'Benutzername deines Kontos' },
  token: { en: 'Token', de: 'Token' },
  password: { en: 'Password', de: 'Passwort' },
  tokenPlaceholder: {
    en: 'ghp_… or another access token',
    de: 'ghp_… oder ein anderes Zugangstoken',
  },
  passwordPlaceholder: {
    en: 'Password or personal access token',
    de: 'Passwort oder persönliches Zugangstoken',
  },
  hide: { en: 'Hide', de: 'Verbergen' },
  show: { en: 'Show', de: 'Anzeigen' },
  tokenNote: {
    en: 'Use your normal account username. The access token is sent as the password, as required by Gitea and most Git providers.',
    de: 'Verwende deinen üblichen Benutzernamen. Das Zugangstoken wird als Passwort gesendet, wie es Gitea und die meisten Git-Anbieter verlangen.',
  },
  keychainNote: {
    en: "When saved, the credentials are stored encrypted in the operating system's keychain — never in plain text.",
    de: 'Gespeicherte Zugangsdaten liegen verschlüsselt im Schlüsselbund des Betriebssystems – nie im Klartext.',
  },
  saveInKeychain: { en: 'Save in keychain', de: 'Im Schlüsselbund speichern' },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
});
