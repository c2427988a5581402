// Texts of InitRepositoryDialog.
import { textTable } from '../table';

export const initRepositoryDialogText = textTable({
  selectFolderForThe: {
    en: 'Select folder for the new repository',
    de: 'Ordner für das neue Repository auswählen',
  },
  initializeRepository: { en: 'Initialize repository', de: 'Repository initialisieren' },
  newRepository: { en: 'New repository', de: 'Neues Repository' },
  quarnWillCreateA: {
    en: 'Quarn will create a new Git repository in this folder. Existing files will remain unchanged.',
    de: 'Quarn richtet in diesem Ordner ein neues Git-Repository ein. Vorhandene Dateien bleiben unverändert.',
  },
  close: { en: 'Close', de: 'Schließen' },
  repositoryFolder: { en: 'Repository folder', de: 'Repository-Ordner' },
  browse: { en: 'Browse…', de: 'Durchsuchen…' },
  theFolderWillBe: {
    en: 'The folder will be created if it does not exist.',
    de: 'Der Ordner wird angelegt, falls er noch nicht existiert.',
  },
  initialBranchName: { en: 'Initial branch name', de: 'Name des ersten Branches' },
  youCanRenameThe: {
    en: 'You can rename the branch at any time.',
    de: 'Du kannst den Branch jederzeit umbenennen.',
  },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  createRepository: { en: 'Create repository', de: 'Repository erstellen' },
});
