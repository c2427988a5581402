// Texts of the confirmations that abort a merge, rebase or cherry-pick. Their
// cancel button must not read like the abort itself (German "Abbrechen").
import { textTable } from '../table';

export const abortConfirmText = textTable({
  keep: { en: 'Go back', de: 'Zurück' },
});
