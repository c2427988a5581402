// Texts of ResolveDialog beyond the shared dictionary.
import { textTable } from '../table';

export const resolveDialogText = textTable({
  loading: { en: 'Loading the conflict…', de: 'Konflikt wird geladen…' },
});
