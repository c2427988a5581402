// Texts of RenameBranchDialog.
import { textTable } from '../table';

export const renameBranchDialogText = textTable({
  renameRemoteBranch: { en: 'Rename remote branch', de: 'Remote-Branch umbenennen' },
  renameBranch: { en: 'Rename branch', de: 'Branch umbenennen' },
  close: { en: 'Close', de: 'Schließen' },
  branchName: { en: 'Branch name', de: 'Branch-Name' },
  newName: { en: 'new-name', de: 'neuer-name' },
  atomicNote: {
    en: 'Quarn creates {target} and removes {old} in one atomic push. The operation stops if the remote changed in the meantime.',
    de: 'Quarn legt {target} an und entfernt {old} in einem einzigen atomaren Push. Hat sich das Remote inzwischen geändert, bricht der Vorgang ab.',
  },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  renameOnRemote: { en: 'Rename on remote', de: 'Auf dem Remote umbenennen' },
  rename: { en: 'Rename', de: 'Umbenennen' },
});
