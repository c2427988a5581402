// The board mode of the issues view for one hosting account: the directory
// of boards (discovered, and every board the user opened), one board with
// its filters, card details, and card moves that show at once and are put
// back when the service does not confirm them. A board address receives the
// account's token only when it lies on the origin of the account's base URL.
import type { Caller } from '../api/commands';
import type { DiscoveredBoard, IntegrationBoard } from '../api/types';
import {
  addToDirectory,
  boardLabel,
  boardNotice,
  boardReducer,
  canMoveCard,
  cardRepositories,
  columnOfCard,
  filterBoard,
  findColumn,
  hasBoard,
  movable,
  sameOrigin,
  type BoardFilters,
  type BoardView,
  type CardMove,
} from '../logic/boards';
import { errorText } from '../logic/errors';
import type { IntegrationSource } from '../logic/integrations';
import { boardDirectory, boardFilters, boardKey, lastBoard } from '../logic/storage';
import { withTimeLimit, type TimeLimit } from '../logic/timeLimit';
import { hostingNoticeText } from '../texts/hostingNoticeTexts';
import type { Language } from '../texts/language';
import { realTimers, type Timers } from './background.svelte';
import { accountArgs, type LoadCredential } from './hostingAccount';
import { boardMemory } from './hostingMemory';

export const DISCOVERY_LIMIT_MS = 75_000;
export const BOARD_LOAD_LIMIT_MS = 70_000;
export const BOARD_RELOAD_MS = 180_000;

const NO_BOARD_FILTERS: BoardFilters = { repositoryFilter: '', query: '' };

export interface ProjectBoardDeps {
  call: Caller;
  loadCredential: LoadCredential;
  source: IntegrationSource;
  language: () => Language;
  limit?: TimeLimit;
  timers?: Timers;
}

export class ProjectBoardState {
  directory = $state.raw<DiscoveredBoard[]>([]);
  discovering = $state(false);
  notices = $state.raw<string[]>([]);
  address = $state('');
  board = $state.raw<IntegrationBoard | null>(null);
  loading = $state(false);
  error = $state('');
  filters = $state.raw<BoardFilters>(NO_BOARD_FILTERS);
  selectedCardId = $state<string | null>(null);
  selectedColumnId = $state<string | null>(null);
  dragCard = $state.raw<{ cardId: string; columnId: string } | null>(null);
  dragOverColumnId = $state<string | null>(null);
  moving = $state(false);
  #generation = 0;
  #alive = true;
  #stopTimer: (() => void) | null = null;
  readonly #deps: ProjectBoardDeps;
  readonly #base: string;

  constructor(deps: ProjectBoardDeps) {
    this.#deps = deps;
    this.#base = boardKey(deps.source.id, deps.source.baseUrl);
  }

  get #baseUrl(): string {
    return this.#deps.source.baseUrl;
  }

  #language(): Language {
    return this.#deps.language();
  }

  #memoryKey(address: string): string {
    return `${this.#base}:${address}`;
  }

  // ------------------------------------------------------------ derived

  get columns() {
    return this.board ? filterBoard(this.board, this.filters) : [];
  }

  get repositoryOptions() {
    return cardRepositories(this.board);
  }

  get shownNotices() {
    return this.notices.map((notice) => boardNotice(notice, this.#language()));
  }

  // The load error; `keepsLastBoard` says the view adds that the last
  // loaded board remains visible.
  get keepsLastBoard(): boolean {
    return this.error !== '' && this.board !== null;
  }

  label(entry: DiscoveredBoard): string {
    return boardLabel(entry, this.#deps.source.provider);
  }

  get title(): string {
    const entry = this.directory.find((board) => board.webUrl === this.address);
    return entry ? this.label(entry) : (this.board?.title ?? '');
  }

  get selectedCard() {
    const column = this.detailColumn;
    return column?.cards.find((card) => card.id === this.selectedCardId) ?? null;
  }

  // The selected card's column: the remembered one while it holds the card.
  get detailColumn() {
    if (this.selectedCardId === null) return undefined;
    return columnOfCard(this.board, this.selectedCardId, this.selectedColumnId);
  }

  get moveTargets() {
    return (this.board?.columns ?? []).filter((column) => movable(column));
  }

  // "Move to column" in the card details.
  get canMoveFromDetails(): boolean {
    return this.moveTargets.length > 0 && movable(this.detailColumn);
  }

  // ------------------------------------------------------------ lifecycle

  // Reads the stored directory and last board, discovers, loads that board
  // and reloads it every 180 s. Returns the function that leaves the view.
  start(): () => void {
    const { source } = this.#deps;
    this.directory = boardDirectory(source.id, this.#baseUrl).read();
    const stored = lastBoard(source.id, this.#baseUrl).read() ?? '';
    const usable = stored !== '' && sameOrigin(stored, this.#baseUrl);
    if (usable) this.#remember({ title: stored, webUrl: stored, scope: '' }, false);
    void this.discover();
    if (usable) void this.load(stored);
    const timers = this.#deps.timers ?? realTimers;
    this.#stopTimer = timers.every(BOARD_RELOAD_MS, () => this.tick());
    return () => this.leave();
  }

  leave(): void {
    this.#alive = false;
    this.#generation++;
    this.#stopTimer?.();
    this.#stopTimer = null;
  }

  tick(): void {
    if (this.address !== '' && !this.loading && !this.moving) void this.load(this.address);
  }

  // Adds an entry (only when missing, unless `replace`) and stores the
  // directory.
  #remember(entry: DiscoveredBoard, replace = true): void {
    if (!replace && hasBoard(this.directory, entry.webUrl)) return;
    const next = addToDirectory(this.directory, entry, this.#baseUrl);
    if (next === this.directory) return;
    this.directory = next;
    boardDirectory(this.#deps.source.id, this.#baseUrl).write(next);
  }

  #timedOut(): string {
    return hostingNoticeText('boardTimedOut', undefined, this.#language());
  }

  #limit<T>(work: Promise<T>, ms: number): Promise<T> {
    return (this.#deps.limit ?? withTimeLimit)(work, ms, this.#timedOut());
  }

  #account(missing: string) {
    return accountArgs(
      {
        loadCredential: this.#deps.loadCredential,
        limit: this.#deps.limit ?? withTimeLimit,
        timedOut: this.#timedOut(),
      },
      this.#deps.source,
      missing,
    );
  }

  // "Find boards".
  async discover(): Promise<void> {
    if (this.discovering) return;
    this.discovering = true;
    this.notices = [];
    try {
      const account = await this.#account(
        hostingNoticeText('noToken', undefined, this.#language()),
      );
      const found = await this.#limit(
        this.#deps.call('list_integration_boards', account),
        DISCOVERY_LIMIT_MS,
      );
      if (!this.#alive) return;
      for (const board of found.boards) this.#remember(board);
      this.notices = found.warnings;
    } catch (failure) {
      if (this.#alive) this.notices = [errorText(failure)];
    } finally {
      this.discovering = false;
    }
  }

  async load(address: string): Promise<void> {
    if (this.moving || address.trim() === '') return;
    const generation = ++this.#generation;
    const { source, call } = this.#deps;
    if (address !== this.address) {
      this.deselect();
      this.filters = boardFilters(source.id, this.#baseUrl, address).read();
      this.board = boardMemory.get(this.#memoryKey(address)) ?? null;
    }
    this.address = address;
    this.loading = true;
    this.error = '';
    try {
      if (!sameOrigin(address, this.#baseUrl)) {
        throw new Error(hostingNoticeText('boardOtherIntegration', undefined, this.#language()));
      }
      this.#remember({ title: address, webUrl: address, scope: '' }, false);
      const account = await this.#account(
        hostingNoticeText('noTokenForIntegration', undefined, this.#language()),
      );
      const board = await this.#limit(
        call('get_integration_board', { ...account, boardUrl: address }),
        BOARD_LOAD_LIMIT_MS,
      );
      if (generation !== this.#generation) return;
      this.board = board;
      this.#updateEntry(address, board.title);
      boardMemory.set(this.#memoryKey(address), board);
      const kept = this.selectedCardId === null ? undefined : this.detailColumn;
      if (kept) this.selectedColumnId = kept.id;
      else this.deselect();
      lastBoard(source.id, this.#baseUrl).write(address);
    } catch (failure) {
      if (generation === this.#generation) {
        this.error = boardNotice(errorText(failure), this.#language());
      }
    } finally {
      if (generation === this.#generation) this.loading = false;
    }
  }

  // The loaded board's title replaces the entry's title in its place.
  #updateEntry(address: string, title: string): void {
    const next = this.directory.map((entry) =>
      entry.webUrl === address ? { title, webUrl: address, scope: entry.scope } : entry,
    );
    this.directory = next;
    boardDirectory(this.#deps.source.id, this.#baseUrl).write(next);
  }

  // ------------------------------------------------------------ filters

  setFilters(change: Partial<BoardFilters>): void {
    this.filters = { ...this.filters, ...change };
    if (change.repositoryFilter !== undefined) this.deselect();
    if (this.address !== '') {
      boardFilters(this.#deps.source.id, this.#baseUrl, this.address).write(this.filters);
    }
  }

  selectCard(cardId: string, columnId: string): void {
    this.selectedCardId = cardId;
    this.selectedColumnId = columnId;
  }

  deselect(): void {
    this.selectedCardId = null;
    this.selectedColumnId = null;
  }

  // ------------------------------------------------------------ drag and drop

  #idle(): boolean {
    return !this.loading && !this.moving;
  }

  canDrag(columnId: string): boolean {
    return this.#idle() && movable(findColumn(this.board, columnId));
  }

  dragStart(cardId: string, columnId: string): boolean {
    if (!this.canDrag(columnId)) return false;
    this.dragCard = { cardId, columnId };
    return true;
  }

  canDrop(columnId: string): boolean {
    const drag = this.dragCard;
    if (!drag || !this.#idle() || drag.columnId === columnId) return false;
    return movable(findColumn(this.board, columnId));
  }

  dragOver(columnId: string): boolean {
    if (!this.canDrop(columnId)) return false;
    this.dragOverColumnId = columnId;
    return true;
  }

  dragLeave(columnId: string): void {
    if (this.dragOverColumnId === columnId) this.dragOverColumnId = null;
  }

  dragEnd(): void {
    this.dragCard = null;
    this.dragOverColumnId = null;
  }

  async drop(columnId: string): Promise<void> {
    const drag = this.dragCard;
    const accepted = this.canDrop(columnId);
    this.dragEnd();
    if (drag && accepted)
      await this.move({ ...drag, sourceColumnId: drag.columnId, targetColumnId: columnId });
  }

  // ------------------------------------------------------------ moves

  async move(move: CardMove): Promise<void> {
    if (this.moving || this.loading || !canMoveCard(this.board, move)) return;
    const address = this.address;
    // The token goes only to the account's origin, whatever the board shows.
    if (!sameOrigin(address, this.#baseUrl)) return;
    const before: BoardView = {
      board: this.board,
      selectedCardId: this.selectedCardId,
      selectedColumnId: this.selectedColumnId,
    };
    this.#show(boardReducer(before, { type: 'move', move, provider: this.#deps.source.provider }));
    this.moving = true;
    this.dragEnd();
    this.error = '';
    try {
      const account = await this.#account(
        hostingNoticeText('noToken', undefined, this.#language()),
      );
      await this.#deps.call('move_integration_board_card', {
        ...account,
        boardUrl: address,
        cardId: move.cardId,
        sourceColumnId: move.sourceColumnId,
        targetColumnId: move.targetColumnId,
      });
      boardMemory.delete(this.#memoryKey(address));
      if (!this.#alive) return;
      if (this.board) boardMemory.set(this.#memoryKey(address), this.board);
      this.moving = false;
      void this.load(address);
    } catch (failure) {
      if (!this.#alive) return;
      this.#show(boardReducer(this.#view(), { type: 'rollback', to: before }));
      this.error = hostingNoticeText(
        'moveNotConfirmed',
        { error: errorText(failure) },
        this.#language(),
      );
    } finally {
      this.moving = false;
    }
  }

  // The card details' "Move card" select.
  moveSelected(targetColumnId: string): Promise<void> {
    const column = this.detailColumn;
    const cardId = this.selectedCardId;
    if (!column || cardId === null) return Promise.resolve();
    return this.move({ cardId, sourceColumnId: column.id, targetColumnId });
  }

  #view(): BoardView {
    return {
      board: this.board,
      selectedCardId: this.selectedCardId,
      selectedColumnId: this.selectedColumnId,
    };
  }

  #show(view: BoardView): void {
    this.board = view.board;
    this.selectedCardId = view.selectedCardId;
    this.selectedColumnId = view.selectedColumnId;
  }

  async openInBrowser(url: string): Promise<void> {
    try {
      await this.#deps.call('open_in_browser', { url });
    } catch (failure) {
      this.error = errorText(failure);
    }
  }
}
