// Texts of WorkspaceDialog.
import { textTable } from '../table';

export const workspaceDialogText = textTable({
  editWorkspace: { en: 'Edit workspace', de: 'Workspace bearbeiten' },
  createWorkspace: { en: 'Create workspace', de: 'Workspace anlegen' },
  assignRepositoriesSelected: {
    en: 'Assign repositories · {ticked} selected',
    de: 'Repositories zuordnen · {ticked} ausgewählt',
  },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  close: { en: 'Close', de: 'Schließen' },
  save: { en: 'Save', de: 'Speichern' },
  create: { en: 'Create', de: 'Anlegen' },
  nameMissing: { en: 'Please enter a name.', de: 'Bitte einen Namen eingeben.' },
  nameTaken: { en: 'This workspace already exists.', de: 'Dieser Workspace existiert bereits.' },
});
