// Texts of BranchFromCommitDialog.
import { textTable } from '../table';

export const branchFromCommitDialogText = textTable({
  label: { en: 'Create branch from commit', de: 'Branch aus Commit erstellen' },
  newBranch: { en: 'New branch', de: 'Neuer Branch' },
  fromCommit: { en: 'From commit', de: 'Aus Commit' },
  branchName: { en: 'Branch name', de: 'Branch-Name' },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  createBranch: { en: 'Create branch', de: 'Branch erstellen' },
});
