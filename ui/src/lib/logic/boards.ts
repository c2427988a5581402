// Project boards: which board addresses may receive the account's token,
// the remembered board directory, board labels, card filters, and the card
// move as a reducer that changes the board at once and can put it back.
import type { BoardCard, BoardColumn, DiscoveredBoard, IntegrationBoard } from '../api/types';
import { distinctSorted, textMatches } from './issues';
import type { IntegrationProvider } from './integrations';
import { isGitLab } from './reviewCreate';

function parse(url: string): URL | null {
  try {
    return new URL(url.trim());
  } catch {
    return null;
  }
}

// A board address receives the account's token only on the origin
// (scheme, host, port) of the account's base URL, and never when it carries
// a user name or password. Opaque origins ("null") never match.
export function sameOrigin(address: string, baseUrl: string): boolean {
  const board = parse(address);
  const base = parse(baseUrl);
  if (!board || !base) return false;
  if (board.username !== '' || board.password !== '') return false;
  if (board.origin === 'null') return false;
  return board.origin === base.origin;
}

const isText = (value: unknown): value is string => typeof value === 'string';

// The stored directory as far as it can be used: entries with text fields
// whose address passes the origin rule.
export function usableDirectory(entries: unknown, baseUrl: string): DiscoveredBoard[] {
  if (!Array.isArray(entries)) return [];
  const result: DiscoveredBoard[] = [];
  for (const entry of entries as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { title, webUrl, scope } = entry as Record<string, unknown>;
    if (!isText(title) || !isText(webUrl) || !isText(scope)) continue;
    if (!sameOrigin(webUrl, baseUrl)) continue;
    result.push({ title, webUrl, scope });
  }
  return result;
}

// Adds an acceptable entry at the end, dropping an earlier one with the same
// address; an unacceptable entry leaves the directory as it is.
export function addToDirectory(
  directory: DiscoveredBoard[],
  entry: DiscoveredBoard,
  baseUrl: string,
): DiscoveredBoard[] {
  if (!sameOrigin(entry.webUrl, baseUrl)) return directory;
  return [...directory.filter((board) => board.webUrl !== entry.webUrl), entry];
}

export const hasBoard = (directory: DiscoveredBoard[], address: string) =>
  directory.some((board) => board.webUrl === address);

function decoded(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

interface AzureBoardPath {
  project: string;
  team: string;
  board: string;
}

// ".../{project}/_boards/board/t/{team}/{board}" with at least one segment
// before "_boards".
export function azureBoardPath(address: string): AzureBoardPath | null {
  const url = parse(address);
  if (!url) return null;
  const segments = url.pathname
    .split('/')
    .filter((segment) => segment !== '')
    .map(decoded);
  for (let index = 1; index < segments.length; index += 1) {
    if (segments[index] !== '_boards') continue;
    if (segments[index + 1] !== 'board' || segments[index + 2] !== 't') continue;
    const team = segments[index + 3];
    const board = segments[index + 4];
    if (team === undefined || board === undefined) continue;
    return { project: segments[index - 1], team, board };
  }
  return null;
}

export function boardLabel(entry: DiscoveredBoard, provider: IntegrationProvider): string {
  const azure = provider === 'azure-devops' ? azureBoardPath(entry.webUrl) : null;
  if (azure) {
    const { project, team, board } = azure;
    const teamShown = team !== project && team !== `${project} Team`;
    return `${project}${teamShown ? ` / ${team}` : ''} · ${board}`;
  }
  return entry.scope !== '' ? `${entry.scope} · ${entry.title}` : entry.title;
}

const GITEA_NO_API = 'publishes no Projects/Columns API';
const GITEA_404 = 'Gitea returned 404';

// Discovery notices and board load errors in the view's language; only the
// two Gitea notices have a German form.
export function boardNotice(text: string, language: string): string {
  if (language !== 'de') return text;
  if (text.includes(GITEA_NO_API)) {
    return 'Dieser Gitea-Server bietet keine Projects-/Columns-API an. Boards sind im Browser verfügbar, können aber mit dem API-Token weder automatisch gefunden noch importiert werden. Bitte das Original-Board öffnen.';
  }
  if (text.includes(GITEA_404)) {
    return 'Gitea meldet 404. Bitte Board-Link und Token-Zugriff prüfen. Möglicherweise unterstützt der Server die Projects-/Columns-API nicht.';
  }
  return text;
}

export interface BoardFilters {
  repositoryFilter: string;
  query: string;
}

export function cardMatches(card: BoardCard, filters: BoardFilters): boolean {
  if (filters.repositoryFilter !== '' && card.repository !== filters.repositoryFilter) return false;
  return textMatches(filters.query, [
    card.title,
    String(card.number),
    card.repository,
    card.labels.join(' '),
    card.assignees.join(' '),
    card.lane,
  ]);
}

// The columns with only their shown cards; columns stay when empty.
export function filterBoard(board: IntegrationBoard, filters: BoardFilters): BoardColumn[] {
  return board.columns.map((column) => ({
    ...column,
    cards: column.cards.filter((card) => cardMatches(card, filters)),
  }));
}

export const cardRepositories = (board: IntegrationBoard | null) =>
  distinctSorted(
    (board?.columns ?? [])
      .flatMap((column) => column.cards.map((card) => card.repository))
      .filter((repository) => repository !== ''),
  );

export const movable = (column: BoardColumn | undefined) =>
  column !== undefined && column.moveTarget !== null && column.moveTarget !== undefined;

export function findColumn(board: IntegrationBoard | null, id: string): BoardColumn | undefined {
  return board?.columns.find((column) => column.id === id);
}

// The column that holds the card: the given one when it does, else the
// first that does.
export function columnOfCard(
  board: IntegrationBoard | null,
  cardId: string,
  preferred: string | null,
): BoardColumn | undefined {
  const first = preferred === null ? undefined : findColumn(board, preferred);
  if (first?.cards.some((card) => card.id === cardId)) return first;
  return board?.columns.find((column) => column.cards.some((card) => card.id === cardId));
}

// ------------------------------------------------------------ the move reducer

export interface BoardView {
  board: IntegrationBoard | null;
  selectedCardId: string | null;
  selectedColumnId: string | null;
}

export interface CardMove {
  cardId: string;
  sourceColumnId: string;
  targetColumnId: string;
}

export type BoardAction =
  | { type: 'move'; move: CardMove; provider: IntegrationProvider }
  | { type: 'rollback'; to: BoardView };

// A move starts only between two columns, into one that takes cards, with
// the card still in its source column.
export function canMoveCard(board: IntegrationBoard | null, move: CardMove): boolean {
  if (move.sourceColumnId === move.targetColumnId) return false;
  if (!movable(findColumn(board, move.targetColumnId))) return false;
  const source = findColumn(board, move.sourceColumnId);
  return source?.cards.some((card) => card.id === move.cardId) ?? false;
}

function moved(board: IntegrationBoard, move: CardMove, provider: IntegrationProvider) {
  const source = findColumn(board, move.sourceColumnId);
  const card = source?.cards.find((entry) => entry.id === move.cardId);
  if (!card) return board;
  // A GitLab issue closed or reopened leaves every list column at once.
  const everywhere =
    isGitLab(provider) && (move.targetColumnId === 'open' || move.targetColumnId === 'closed');
  const columns = board.columns.map((column) => {
    let cards = column.cards;
    if (everywhere || column.id === move.sourceColumnId) {
      cards = cards.filter((entry) => entry.id !== move.cardId);
    }
    if (column.id === move.targetColumnId && !cards.some((entry) => entry.id === move.cardId)) {
      cards = [...cards, card];
    }
    return cards === column.cards ? column : { ...column, cards };
  });
  return { ...board, columns };
}

// "move" changes the board at once (a refused move returns the same view);
// "rollback" puts back the view remembered before the move.
export function boardReducer(view: BoardView, action: BoardAction): BoardView {
  if (action.type === 'rollback') return action.to;
  const { move, provider } = action;
  if (!view.board || !canMoveCard(view.board, move)) return view;
  return {
    board: moved(view.board, move, provider),
    selectedCardId: view.selectedCardId,
    selectedColumnId:
      view.selectedCardId === move.cardId ? move.targetColumnId : view.selectedColumnId,
  };
}
