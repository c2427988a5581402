// Texts of the project board of the issues view.
import { type Language, pick } from './language';

const TEXTS = {
  board: ['Kanban board', 'Kanban-Board'],
  selectBoard: ['Select board', 'Board wählen'],
  findBoards: ['Find boards', 'Boards suchen'],
  finding: ['Finding boards in background …', 'Boards werden im Hintergrund gesucht …'],
  openOriginal: ['Open original', 'Original öffnen'],
  refreshBoard: ['Refresh board', 'Board aktualisieren'],
  filterRepository: ['Filter repository', 'Repository filtern'],
  allRepositories: ['All repositories', 'Alle Repositories'],
  searchBoard: ['Search board', 'Board durchsuchen'],
  searchCards: ['Search cards …', 'Karten durchsuchen …'],
  loadingBoard: ['Loading board in background', 'Board wird im Hintergrund geladen'],
  loadBoard: ['Load your existing board', 'Lade dein bestehendes Board'],
  loadBoardNote: [
    'Boards are discovered automatically from the integration. Select a board above to load its columns and cards.',
    'Boards werden automatisch über die Integration gefunden. Wähle oben ein Board, um seine Spalten und Karten zu laden.',
  ],
  giteaNote: [
    'Gitea requires a server version with the Projects/Columns API.',
    'Gitea benötigt eine Server-Version mit der Projects-/Columns-API.',
  ],
  lastBoardRemains: [
    'The last loaded board remains visible.',
    'Das zuletzt geladene Board bleibt sichtbar.',
  ],
  noColumns: ['This board has no columns.', 'Dieses Board hat keine Spalten.'],
  noCards: ['No cards', 'Keine Karten'],
  cardDetails: ['Card details', 'Kartendetails'],
  card: ['Card', 'Karte'],
  openInProvider: ['Open in provider', 'Beim Anbieter öffnen'],
  closeCardDetails: ['Close card details', 'Kartendetails schließen'],
  description: ['Description', 'Beschreibung'],
  moreDetails: ['More details in the original board.', 'Weitere Details im Original-Board.'],
  openInBrowser: ['Open in browser', 'Im Browser öffnen'],
  moveToColumn: ['Move to column', 'In Spalte verschieben'],
  moveCard: ['Move card', 'Karte verschieben'],
  assignees: ['Assignees', 'Zugewiesen'],
  labels: ['Labels', 'Labels'],
  noLabels: ['No labels', 'Keine Labels'],
  repository: ['Repository', 'Repository'],
  swimlane: ['Swimlane', 'Swimlane'],
  unassigned: ['Unassigned', 'Nicht zugewiesen'],
} as const satisfies Record<string, readonly [string, string]>;

export type BoardTextKey = keyof typeof TEXTS;

export const boardText = (language: Language, key: BoardTextKey) =>
  pick(language, TEXTS[key][0], TEXTS[key][1]);

export const boardCount = (n: number) => `${n} Boards`;

export const noticesTitle = (language: Language, n: number) =>
  pick(language, `Board discovery notices (${n})`, `Hinweise der Board-Suche (${n})`);

export const wipLimit = (limit: number) => `· WIP ${limit}`;
