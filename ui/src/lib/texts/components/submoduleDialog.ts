// Texts of SubmoduleDialog.
import { textTable } from '../table';

export const submoduleDialogText = textTable({
  stateConflict: { en: 'Conflict', de: 'Konflikt' },
  stateUninitialized: { en: 'Not initialized', de: 'Nicht initialisiert' },
  stateDirty: { en: 'Local changes', de: 'Lokale Änderungen' },
  stateDifferent: { en: 'Different commit', de: 'Anderer Commit' },
  stateClean: { en: 'Clean', de: 'Sauber' },
  noticeConflict: {
    en: 'Resolve the submodule conflict in the parent repository first.',
    de: 'Löse zuerst den Submodule-Konflikt im übergeordneten Repository.',
  },
  noticeUninitialized: {
    en: 'Initialize downloads the commit recorded in the parent repository.',
    de: 'Initialisieren lädt den im übergeordneten Repository festgehaltenen Commit.',
  },
  noticeDirty: {
    en: 'This submodule contains local changes. Open it to commit or stash them.',
    de: 'Dieses Submodule enthält lokale Änderungen. Öffne es, um sie zu committen oder zu stashen.',
  },
  noticeDifferent: {
    en: 'The local commit differs from the recorded reference. Check out the recorded commit or stage the local reference in the parent repository.',
    de: 'Der lokale Commit weicht von der festgehaltenen Referenz ab. Checke den festgehaltenen Commit aus oder stage die lokale Referenz im übergeordneten Repository.',
  },
  noticeClean: {
    en: 'The local state matches the recorded commit.',
    de: 'Der lokale Stand entspricht dem festgehaltenen Commit.',
  },
  selectDestinationInsideRepository: {
    en: 'Select destination inside repository',
    de: 'Ziel im Repository wählen',
  },
  chooseAFolderInside: {
    en: 'Choose a folder inside the parent repository.',
    de: 'Wähle einen Ordner im übergeordneten Repository.',
  },
  submodules: { en: 'Submodules', de: 'Submodule' },
  embeddedRepositories: { en: 'Embedded repositories', de: 'Eingebundene Repositories' },
  close: { en: 'Close', de: 'Schließen' },
  includeNested: { en: 'Include nested', de: 'Verschachtelte einschließen' },
  refresh: { en: 'Refresh', de: 'Aktualisieren' },
  addSubmodule: { en: 'Add submodule', de: 'Hinzufügen' },
  addSubmodule2: { en: 'Add submodule', de: 'Submodule hinzufügen' },
  repositoryUrl: { en: 'Repository URL', de: 'Repository-URL' },
  destinationFolderRelativeTo: {
    en: 'Destination folder · relative to repository',
    de: 'Zielordner · relativ zum Repository',
  },
  repositoryRootOrLibs: {
    en: '. (repository root) or libs',
    de: '. (Repository-Wurzel) oder libs',
  },
  browse: { en: 'Browse', de: 'Durchsuchen' },
  folderName: { en: 'Folder name', de: 'Ordnername' },
  takenFromTheRepository: {
    en: 'Taken from the repository URL',
    de: 'Aus der Repository-URL übernommen',
  },
  trackingBranchOptional: { en: 'Tracking branch · optional', de: 'Verfolgter Branch · optional' },
  defaultBranch: { en: 'Default branch', de: 'Standard-Branch' },
  destination: { en: 'Destination', de: 'Ziel' },
  enterARelativeDestination: {
    en: 'Enter a relative destination folder and a valid folder name.',
    de: 'Gib einen relativen Zielordner und einen gültigen Ordnernamen an.',
  },
  theGitmodulesFileAnd: {
    en: 'The .gitmodules file and new reference will be staged for commit.',
    de: 'Die Datei .gitmodules und die neue Referenz werden zum Commit vorgemerkt.',
  },
  cancel: { en: 'Cancel', de: 'Abbrechen' },
  loadingSubmodules: { en: 'Loading submodules…', de: 'Submodule werden geladen…' },
  noSubmodulesYet: { en: 'No submodules yet', de: 'Noch keine Submodule' },
  embedAnotherRepositoryIn: {
    en: 'Embed another repository in its own directory.',
    de: 'Binde ein anderes Repository in einem eigenen Ordner ein.',
  },
  repository: { en: 'Repository', de: 'Repository' },
  commitInParentRepository: {
    en: 'Commit in parent repository index',
    de: 'Commit, den das übergeordnete Repository im Index führt',
  },
  checkedOutLocally: { en: 'Checked out locally', de: 'Lokal ausgecheckt' },
  notInitialized: { en: 'Not initialized', de: 'Nicht initialisiert' },
  checkOutRecordedCommit: {
    en: 'Check out recorded commit',
    de: 'Festgehaltenen Commit auschecken',
  },
  initialize: { en: 'Initialize', de: 'Initialisieren' },
  stageReference: { en: 'Stage reference', de: 'Referenz stagen' },
  openAsRepository: { en: 'Open as repository', de: 'Als Repository öffnen' },
  syncUrl: { en: 'Sync URL', de: 'URL synchronisieren' },
  changeCommitOrTag: { en: 'Change commit or tag', de: 'Commit oder Tag wechseln' },
  fetchTagsCommits: { en: 'Fetch tags & commits', de: 'Tags & Commits abrufen' },
  selection: { en: 'Selection', de: 'Auswahl' },
  loadingTags: { en: 'Loading tags…', de: 'Tags werden geladen…' },
  selectTag: { en: 'Select tag', de: 'Tag wählen' },
  noLocalTags: { en: 'No local tags', de: 'Keine lokalen Tags' },
  commitHash: { en: 'Commit hash', de: 'Commit-Hash' },
  checkOutSelectedRevision: {
    en: 'Check out selected revision',
    de: 'Gewählte Revision auschecken',
  },
  thenStageTheNew: {
    en: 'Then stage the new reference and commit it in the parent repository.',
    de: 'Stage danach die neue Referenz und committe sie im übergeordneten Repository.',
  },
  submodulesArePinnedTo: {
    en: 'Submodules are pinned to a commit. Commit reference changes in the parent repository afterwards.',
    de: 'Submodule sind auf einen Commit festgelegt. Committe Referenzänderungen danach im übergeordneten Repository.',
  },
  updating: { en: 'Updating submodules', de: 'Submodule aktualisieren' },
  initializing: { en: 'Initializing submodules', de: 'Submodule initialisieren' },
  signInCancelled: { en: 'Submodule sign-in cancelled.', de: 'Submodule-Anmeldung abgebrochen.' },
});
