// The text a failed note write shows inside the note dialog: a refused
// sign-in names git's own "remote:" line and points to Pull or Push, whose
// dialogs store credentials.
import { authDetail, authFailed, remoteLine } from './errors';
import { pick } from '../texts/language';

export function noteFailureText(message: string, language: string): string {
  if (!authFailed(message)) return message;
  const line =
    remoteLine(authDetail(message)) ||
    pick(language, 'Sign-in failed.', 'Anmeldung fehlgeschlagen.');
  return (
    line +
    pick(
      language,
      ' Sign in to this remote using Pull or Push first.',
      ' Bitte zuerst über Pull oder Push bei diesem Remote anmelden.',
    )
  );
}
