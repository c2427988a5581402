// The text a failed note write shows inside the note dialog: a refused
// sign-in names git's own "remote:" line and points to Pull or Push, whose
// dialogs store credentials.
import { authDetail, authFailed, remoteLine } from './errors';
import { commitNotePanelText as t } from '../texts/components/commitNotePanel';
import type { Language } from '../texts/language';

export function noteFailureText(message: string, language: Language): string {
  if (!authFailed(message)) return message;
  const line = remoteLine(authDetail(message)) || t('signInFailed', undefined, language);
  return t('signInFirst', { line }, language);
}
