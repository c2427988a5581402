// Texts of the dialog that opens a pull or merge request.
import { type Language, pick } from './language';

const TEXTS = {
  createPr: ['Create pull request', 'Pull Request erstellen'],
  createMr: ['Create merge request', 'Merge Request erstellen'],
  creating: ['Creating…', 'Wird erstellt…'],
  retryAssignment: ['Retry assignment', 'Zuweisung erneut versuchen'],
  done: ['Done', 'Fertig'],
  cancel: ['Cancel', 'Abbrechen'],
  close: ['Close', 'Schließen'],
  retry: ['Retry', 'Erneut versuchen'],
  repository: ['Repository', 'Repository'],
  loadingRepositories: ['Loading repositories…', 'Repositories werden geladen…'],
  selectRepository: ['Select repository', 'Repository wählen'],
  searchRepositories: ['Search repositories…', 'Repositories durchsuchen…'],
  noMatchingRepositories: ['No matching repositories', 'Keine passenden Repositories'],
  noRepositories: [
    'No repositories found for this integration.',
    'Für diese Integration wurden keine Repositories gefunden.',
  ],
  private: ['Private', 'Privat'],
  sourceBranch: ['Source branch', 'Quell-Branch'],
  targetBranch: ['Target branch', 'Ziel-Branch'],
  loading: ['Loading…', 'Wird geladen…'],
  selectSource: ['Select source branch', 'Quell-Branch wählen'],
  selectTarget: ['Select target branch', 'Ziel-Branch wählen'],
  searchBranches: ['Search branches…', 'Branches durchsuchen…'],
  noBranchesFound: ['No branches found', 'Keine Branches gefunden'],
  defaultBranch: ['Default branch', 'Standardbranch'],
  noBranches: [
    'This repository has no branches yet.',
    'Dieses Repository hat noch keine Branches.',
  ],
  sameBranches: [
    'Source and target branches must be different.',
    'Quell- und Ziel-Branch müssen sich unterscheiden.',
  ],
  pushedHint: [
    'Both branches must already be pushed to this repository.',
    'Beide Branches müssen bereits in dieses Repository gepusht sein.',
  ],
  generate: ['Generate with AI', 'Mit KI erzeugen'],
  generating: ['Generating…', 'Wird erzeugt…'],
  generateNote: [
    'Creates a title and description from locally fetched remote branches. Fetch first.',
    'Erstellt Titel und Beschreibung aus lokal abgerufenen Remote-Branches. Zuerst Fetch ausführen.',
  ],
  title: ['Title', 'Titel'],
  titlePlaceholder: ['What is changing?', 'Was ändert sich?'],
  description: ['Description', 'Beschreibung'],
  descriptionPreview: ['Description preview', 'Vorschau der Beschreibung'],
  descriptionPlaceholder: ['Describe your changes…', 'Beschreibe deine Änderungen…'],
  reviewers: ['Reviewers', 'Reviewer'],
  reviewer: ['Reviewer', 'Reviewer'],
  loadingUsers: ['Loading users …', 'Benutzer werden geladen …'],
  selectRepositoryFirst: [
    'Select a repository/project first',
    'Zuerst ein Repository/Projekt wählen',
  ],
  selectUser: ['Select user …', 'Benutzer wählen …'],
  searchUsers: ['Search users …', 'Benutzer suchen …'],
  noAvailableUsers: ['No available users', 'Keine verfügbaren Benutzer'],
  noAssignableUsers: ['No assignable users found.', 'Keine zuweisbaren Benutzer gefunden.'],
  azureReviewers: [
    'Azure PRs use reviewers. Select from project teams.',
    'Azure-PRs verwenden Reviewer. Auswahl aus den Projektteams.',
  ],
} as const satisfies Record<string, readonly [string, string]>;

export type ReviewCreateTextKey = keyof typeof TEXTS;

export const reviewCreateText = (language: Language, key: ReviewCreateTextKey) =>
  pick(language, TEXTS[key][0], TEXTS[key][1]);

export const availableCount = (language: Language, n: number) =>
  pick(language, `${n} available`, `${n} verfügbar`);

export const removeUser = (language: Language, name: string) =>
  pick(language, `Remove: ${name}`, `Entfernen: ${name}`);

export const usersFailed = (language: Language, error: string) =>
  pick(
    language,
    `Could not load users. ${error}`,
    `Benutzer konnten nicht geladen werden. ${error}`,
  );
