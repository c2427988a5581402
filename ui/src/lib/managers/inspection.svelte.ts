// What the shell does for the reflog, blame, file history and global search
// dialogs. File history and code search are the two requests the backend
// can cancel; an answer to a superseded request is never shown.
import type { Caller, CommandName } from '../api/commands';
import type {
  BlameLine,
  CommitComparison,
  FileHistoryEntry,
  ReflogEntry,
  SearchMatch,
} from '../api/types';
import type { ConfirmRequest } from '../logic/confirm';
import { errorText } from '../logic/errors';
import { searchId } from '../logic/inspection';
import { GLOBAL_SEARCH_ERROR } from '../logic/messages';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { RepositoryState } from './repository.svelte';

export const PREVIEWING_REFLOG = 'Previewing reflog entry';
export const RESTORING_REFLOG = 'Restoring reflog entry';
export const SEARCH_CANCELLED = 'Search was cancelled.';
export const REQUESTING_CANCELLATION = 'Requesting cancellation...';
const REFLOG_LIMIT = 300;
const FILE_HISTORY_LIMIT = 100;

export interface InspectionDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  ask: (request: ConfirmRequest) => Promise<boolean>;
  // The explorer's selection, which the file history follows.
  selection: () => { path: string; kind: 'file' | 'folder' } | null;
  // The compare dialog.
  showComparison: (result: CommitComparison, from: string, to: string, selected: string) => void;
  showWorkingTreeComparison: (
    result: CommitComparison,
    commit: string,
    file: string,
    highlight: string,
  ) => void;
  restoreRequest: (path: string, hash: string, folder: boolean) => ConfirmRequest;
  // Lets go of what the command client keeps of a command's last long answer.
  forget?: (command: CommandName) => void;
  // A large view has closed: the page may give its memory back.
  released?: () => void;
  now?: () => number;
}

const isCancellation = (message: string) => message.includes('cancelled');

export class InspectionState {
  // Reflog.
  reflogOpen = $state(false);
  reflogEntries = $state.raw<ReflogEntry[]>([]);
  reflogLoading = $state(false);
  reflogError = $state('');
  #reflogTicket = 0;

  // Blame.
  blamePath = $state('');
  blameLines = $state.raw<BlameLine[]>([]);
  blameLoading = $state(false);
  blameError = $state('');
  #blameTicket = 0;

  // File history.
  historyOpen = $state(false);
  historyEntries = $state.raw<FileHistoryEntry[]>([]);
  historyLoading = $state(false);
  historyError = $state('');
  #historyCounter = 0;
  #historyId = '';

  // Global search.
  searchOpen = $state(false);
  searching = $state(false);
  searchError = $state('');
  searchResults = $state.raw<SearchMatch[]>([]);
  lastSearchQuery = $state('');
  #searchId = '';

  #deps: InspectionDeps;

  constructor(deps: InspectionDeps) {
    this.#deps = deps;
  }

  get #path(): string {
    return this.#deps.repository.activePath;
  }
  #now(): number {
    return this.#deps.now?.() ?? Date.now();
  }

  // ------------------------------------------------------------ reflog

  async openReflog(): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const path = this.#path;
    const ticket = ++this.#reflogTicket;
    this.reflogOpen = true;
    this.reflogEntries = [];
    this.reflogError = '';
    this.reflogLoading = true;
    try {
      const entries = await call('list_reflog', { path, limit: REFLOG_LIMIT });
      if (ticket !== this.#reflogTicket || !repository.isActive(path)) return;
      this.reflogEntries = entries;
      recordUsage('reflog_opened', { entries: entries.length });
    } catch (failure) {
      if (ticket === this.#reflogTicket) this.reflogError = errorText(failure);
    } finally {
      if (ticket === this.#reflogTicket) this.reflogLoading = false;
    }
  }

  async previewReflogEntry(entry: ReflogEntry): Promise<void> {
    const { busy, call, repository, showComparison } = this.#deps;
    if (busy.busy) return;
    const path = this.#path;
    await busy.run(PREVIEWING_REFLOG, async () => {
      const result = await call('compare_commits', { path, from: entry.hash, to: 'HEAD' });
      if (!repository.isActive(path)) return;
      showComparison(result, entry.selector, 'HEAD', result.files[0]?.path ?? '');
      this.closeReflog(true);
      recordUsage('reflog_previewed', { files: result.files.length });
    });
  }

  async restoreReflogEntry(entry: ReflogEntry, branchName: string): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const branch = branchName.trim();
    if (branch === '' || busy.busy) return;
    this.reflogError = '';
    const path = this.#path;
    let restored = false;
    await busy.run(RESTORING_REFLOG, async () => {
      repository.apply(await call('restore_reflog_entry', { path, commit: entry.hash, branch }));
      restored = true;
      this.closeReflog(true);
      await repository.refresh(path);
      recordUsage('reflog_recovered');
    });
    if (!restored && this.reflogOpen) this.reflogError = busy.errorMessage;
  }

  closeReflog(force = false): void {
    if (!force && this.#deps.busy.busy) return;
    this.#reflogTicket++;
    this.reflogOpen = false;
    this.reflogLoading = false;
  }

  // ------------------------------------------------------------- blame

  async openBlame(file: string): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || file === '') return;
    const path = this.#path;
    const ticket = ++this.#blameTicket;
    this.blamePath = file;
    this.blameLines = [];
    this.blameError = '';
    this.blameLoading = true;
    try {
      const blame = await call('get_file_blame', { path, file });
      if (ticket !== this.#blameTicket || !repository.isActive(path)) return;
      this.blameLines = blame.lines;
      recordUsage('blame_opened', { lines: blame.lines.length });
    } catch (failure) {
      if (ticket !== this.#blameTicket) return;
      this.blameError = errorText(failure);
      busy.showError(this.blameError);
    } finally {
      if (ticket === this.#blameTicket) this.blameLoading = false;
    }
  }

  closeBlame(force = false): void {
    if (!force && this.#deps.busy.busy) return;
    this.#blameTicket++;
    // A blame of a long file is megabytes of lines: nothing keeps them once
    // the dialog is closed.
    const open = this.blamePath !== '';
    if (open) this.#deps.forget?.('get_file_blame');
    this.blamePath = '';
    this.blameLines = [];
    this.blameError = '';
    this.blameLoading = false;
    if (open) this.#deps.released?.();
  }

  // ------------------------------------------------------ file history

  #cancelHistoryRequest(): void {
    const running = this.#historyId;
    this.#historyId = '';
    if (running !== '')
      this.#deps.call('cancel_file_history', { requestId: running }).catch(() => undefined);
  }

  // Loads the selected file's history. Unless forced, only while the file
  // history dialog or the global search is open.
  async loadFileHistory(forced = false): Promise<void> {
    if (!forced && !this.historyOpen && !this.searchOpen) return;
    const { call, busy, repository } = this.#deps;
    const counter = ++this.#historyCounter;
    this.#cancelHistoryRequest();
    const path = this.#path;
    const file = this.#deps.selection()?.path ?? '';
    if (!repository.hasRepository || path === '' || file === '') {
      this.historyLoading = false;
      this.historyEntries = [];
      return;
    }
    const id = `file-history-${counter}-${this.#now()}`;
    this.#historyId = id;
    this.historyLoading = true;
    this.historyError = '';
    this.historyEntries = [];
    const current = () =>
      counter === this.#historyCounter && this.#historyId === id && repository.isActive(path);
    try {
      const entries = await call('list_file_history', {
        path,
        file,
        limit: FILE_HISTORY_LIMIT,
        requestId: id,
      });
      if (current()) this.historyEntries = entries;
    } catch (failure) {
      if (!current()) return;
      this.historyEntries = [];
      const message = errorText(failure);
      if (!isCancellation(message)) {
        this.historyError = message;
        if (!this.historyOpen) busy.showError(message);
      }
    } finally {
      if (current()) {
        this.#historyId = '';
        this.historyLoading = false;
      }
    }
  }

  async openFileHistory(): Promise<void> {
    this.historyOpen = true;
    this.historyError = '';
    await this.loadFileHistory(true);
  }

  closeFileHistory(force = false): void {
    if (!force && this.#deps.busy.busy) return;
    this.#historyCounter++;
    this.#cancelHistoryRequest();
    this.historyLoading = false;
    this.historyError = '';
    this.historyEntries = [];
    this.historyOpen = false;
  }

  async fileHistoryDiff(entry: FileHistoryEntry, source = 'file_history'): Promise<void> {
    const { busy, call, repository, showWorkingTreeComparison } = this.#deps;
    const file = this.#deps.selection()?.path ?? '';
    if (file === '' || busy.busy) return;
    const path = this.#path;
    await busy.run(`Diffing ${file}`, async () => {
      const result = await call('diff_file_against_working_tree', {
        path,
        commit: entry.hash,
        file,
      });
      if (!repository.isActive(path)) return;
      showWorkingTreeComparison(result, entry.hash, result.files[0]?.path ?? file, '');
      recordUsage('diff_opened', { source, files: result.files.length });
    });
  }

  async fileHistoryRestore(entry: FileHistoryEntry): Promise<void> {
    const { ask, busy, call, repository, restoreRequest } = this.#deps;
    const selection = this.#deps.selection();
    if (!selection || busy.busy) return;
    const folder = selection.kind === 'folder';
    const confirmed = await ask(restoreRequest(selection.path, entry.short_hash, folder));
    if (!confirmed) return;
    const path = this.#path;
    await busy.run(`Restoring ${selection.path}`, async () => {
      repository.apply(
        await call('restore_file_from_commit', { path, commit: entry.hash, file: selection.path }),
      );
      // The reloaded file list reloads the file history.
      await repository.refresh(path, { branches: false, commits: false });
      recordUsage('selected_file_restored_from_commit', { kind: selection.kind });
    });
  }

  // ----------------------------------------------------- global search

  openSearch(): void {
    if (!this.#deps.repository.hasRepository) return;
    this.searchOpen = true;
    // The search's history pane shows the file chosen in the explorer: its
    // history loads with the dialog, unless the file history dialog, open
    // on the same file, holds it already.
    if (!this.historyOpen && this.#deps.selection()?.kind === 'file') void this.loadFileHistory();
  }

  // The search's error clears itself after 6 s, unless a newer one took its
  // place.
  #showSearchError(message: string): void {
    this.searchError = message;
    this.#deps.busy.timers.set(GLOBAL_SEARCH_ERROR, message, (shown) => {
      if (this.searchError === shown) this.searchError = '';
    });
  }

  async search(query: string, caseSensitive: boolean, limit: number): Promise<void> {
    const { call, repository } = this.#deps;
    if (!repository.hasRepository || this.searching) return;
    const id = searchId(this.#now());
    const path = this.#path;
    this.#searchId = id;
    this.lastSearchQuery = query;
    this.searching = true;
    this.#showSearchError('');
    this.searchResults = [];
    try {
      const results = await call('search_code_introductions', {
        path,
        query,
        caseSensitive,
        limit,
        searchId: id,
      });
      if (this.#searchId !== id) return;
      this.searchResults = results;
      recordUsage('global_search_completed', {
        results: results.length,
        case_sensitive: caseSensitive ? 1 : 0,
      });
    } catch (failure) {
      if (this.#searchId !== id) return;
      const message = errorText(failure);
      this.#showSearchError(isCancellation(message) ? SEARCH_CANCELLED : message);
    } finally {
      if (this.#searchId === id) {
        this.#searchId = '';
        this.searching = false;
      }
    }
  }

  async cancelSearch(): Promise<void> {
    const id = this.#searchId;
    if (id === '') return;
    this.#showSearchError(REQUESTING_CANCELLATION);
    try {
      await this.#deps.call('cancel_code_search', { searchId: id });
    } catch (failure) {
      if (this.#searchId === id) this.#showSearchError(errorText(failure));
    }
  }

  closeSearch(): void {
    if (this.#searchId !== '') void this.cancelSearch();
    if (this.searchOpen) this.#deps.released?.();
    this.searchOpen = false;
  }

  // A new repository: nothing of the old one stays shown or running.
  resetForRepository(): void {
    this.closeReflog(true);
    this.closeBlame(true);
    this.closeFileHistory(true);
    if (this.#searchId !== '') void this.cancelSearch();
    this.#searchId = '';
    this.searching = false;
    this.#showSearchError('');
    this.searchResults = [];
    this.searchOpen = false;
  }

  async searchDiff(hit: SearchMatch): Promise<void> {
    const { busy, call, repository, showWorkingTreeComparison } = this.#deps;
    if (busy.busy) return;
    const path = this.#path;
    const highlight = this.lastSearchQuery;
    await busy.run(`Diffing ${hit.file}`, async () => {
      const result = await call('diff_file_against_working_tree', {
        path,
        commit: hit.commit_hash,
        file: hit.file,
      });
      if (!repository.isActive(path)) return;
      showWorkingTreeComparison(
        result,
        hit.commit_hash,
        result.files[0]?.path ?? hit.file,
        highlight,
      );
      recordUsage('diff_opened', { source: 'search_hit', files: result.files.length });
    });
  }
}
