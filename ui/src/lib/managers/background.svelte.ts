// Background refresh: a quick status check of the shown repository, status
// passes over the other known repositories, fetch passes, the fetch at start
// and after each opening, and the commit-notes fetches that go with them.
// Background work never asks and never shows anything: every failure is
// swallowed, fetches send no credentials, and an answer is applied only
// while its repository is still the active one (else it only refreshes that
// repository's cached summary).
import type { Caller } from '../api/commands';
import type { RepoStatus } from '../api/types';
import { storedRefusal } from '../logic/credentials';
import { authFailed, errorText } from '../logic/errors';
import {
  FETCH_AFTER_OPEN_MS,
  FETCH_PASS_MS,
  FETCH_PASS_SIZE,
  notesAttempt,
  notesRemote,
  passCandidates,
  QUICK_CHECK_MS,
  rotate,
  STATUS_PASS_MS,
  STATUS_PASS_SIZE,
  type StoredLogin,
} from '../logic/refresh';
import { reloadLimit } from '../logic/paging';
import { normalizePath } from '../logic/storage';
import { uniquePaths } from '../logic/repositoryLists';
import { mark } from '../logic/tasks';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { CredentialStore } from './credentials.svelte';
import { type RepositoryState, statusFingerprint } from './repository.svelte';
import type { RepositoryLists } from './repositoryLists.svelte';

export interface Timers {
  every(ms: number, run: () => void): () => void;
}

export const realTimers: Timers = {
  every(ms, run) {
    const handle = setInterval(run, ms);
    return () => clearInterval(handle);
  },
};

export interface BackgroundDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  lists: RepositoryLists;
  suspended: () => boolean;
  autoRefresh: () => boolean;
  // A dialog is shown that the quick check must not reload under.
  quickCheckBlocked: () => boolean;
  // The repository whose commit-note panel is open, or "".
  notePanelPath: () => string;
  syncRemote: () => string;
  credentialKey: (url: string) => string | null;
  // The stored credential for a remote's key, never asking.
  storedCredential: (key: string, url: string) => Promise<StoredLogin | null>;
  // The keys remotes have refused and what they said, shared with the
  // user's remote actions.
  credentials: () => Pick<CredentialStore, 'rejectedCredentialKeys' | 'reject' | 'accept'>;
  now?: () => number;
  timers?: Timers;
}

export class BackgroundRefresh {
  quickRunning = false;
  statusRunning = false;
  backgroundRunning = false;
  rotation = 0;
  // Openings of the start sequence leave their fetch to the start-up fetch,
  // which covers every open repository (else it would find a background
  // pass running and never run).
  #starting = true;
  // Not shown anywhere, so not reactive.
  // eslint-disable-next-line svelte/prefer-svelte-reactivity
  #notes = new Map<string, Promise<boolean>>();
  #stops: (() => void)[] = [];
  #deps: BackgroundDeps;

  constructor(deps: BackgroundDeps) {
    this.#deps = deps;
  }

  get #now(): number {
    return (this.#deps.now ?? Date.now)();
  }

  get #enabled(): boolean {
    return !this.#deps.suspended() && this.#deps.autoRefresh();
  }

  #shownPath(): string {
    const { repository } = this.#deps;
    return repository.view === 'repository' ? repository.activePath : '';
  }

  start(): void {
    if (this.#deps.suspended() || this.#stops.length > 0) return;
    const timers = this.#deps.timers ?? realTimers;
    this.#stops = [
      timers.every(QUICK_CHECK_MS, () => void this.quickCheck()),
      timers.every(STATUS_PASS_MS, () => void this.statusPass(STATUS_PASS_SIZE, false)),
      timers.every(FETCH_PASS_MS, () => void this.fetchPass()),
    ];
  }

  stop(): void {
    for (const stop of this.#stops) stop();
    this.#stops = [];
  }

  async quickCheck(): Promise<void> {
    const { repository, busy, call } = this.#deps;
    const path = repository.activePath;
    if (
      !this.#enabled ||
      repository.view !== 'repository' ||
      path === '' ||
      busy.busy ||
      this.quickRunning ||
      this.#deps.quickCheckBlocked()
    )
      return;
    this.quickRunning = true;
    const ticket = repository.openTicket;
    try {
      const status = await call('get_status', { path });
      if (!this.#current(path, ticket)) return;
      if (statusFingerprint(status) === repository.fingerprint && repository.filesCurrent) return;
      const limit = reloadLimit(repository.commits.length);
      const before = repository.fingerprint;
      mark('refresh: reading');
      const bundle = await repository.loadBundle(path, limit);
      // A user action that ran meanwhile applied a newer state; this bundle
      // was read before it and would put older files and commits back.
      if (!this.#current(path, ticket) || busy.busy || repository.fingerprint !== before) return;
      await repository.applyBundleInSteps(
        path,
        bundle,
        limit,
        () => this.#current(path, ticket) && !busy.busy,
      );
    } catch {
      // Background work shows nothing.
    } finally {
      this.quickRunning = false;
    }
  }

  async statusPass(count: number, fetch: boolean): Promise<void> {
    const { lists, call } = this.#deps;
    if (!this.#enabled || this.statusRunning) return;
    const candidates = passCandidates(
      lists.tabs.map((tab) => tab.path),
      lists.recent,
      lists.favorites,
      this.#shownPath(),
    );
    if (candidates.length === 0) return;
    this.statusRunning = true;
    try {
      for (let step = 0; step < Math.min(count, candidates.length); step++) {
        if (this.#deps.suspended()) break;
        const next = rotate(candidates, this.rotation, 1);
        this.rotation = next.index;
        const path = next.picked[0];
        try {
          const status = fetch ? await this.#fetch(path) : await call('get_status', { path });
          lists.updateCachedSummary(path, status);
        } catch {
          // Skipped silently; the next pass tries again.
        }
      }
    } finally {
      this.statusRunning = false;
    }
  }

  async fetchPass(): Promise<void> {
    if (!this.#enabled) return;
    const { repository, busy } = this.#deps;
    const path = repository.activePath;
    if (
      repository.view === 'repository' &&
      path !== '' &&
      !this.backgroundRunning &&
      !busy.busy &&
      this.#now - repository.openedAt >= FETCH_AFTER_OPEN_MS
    ) {
      this.backgroundRunning = true;
      const ticket = repository.openTicket;
      try {
        const status = await this.#fetch(path).catch(() => null);
        const notes = await this.notesFetch(path);
        if (this.#current(path, ticket)) {
          if (status) {
            repository.apply(status);
            await repository.lightRefresh(path);
          } else if (notes) await repository.reloadFirstPage(path);
        }
      } catch {
        // Background work shows nothing.
      } finally {
        this.backgroundRunning = false;
      }
    }
    await this.statusPass(FETCH_PASS_SIZE, true);
  }

  // Once at start, whatever the automatic-refresh setting.
  async startupFetch(): Promise<void> {
    this.#starting = false;
    const { lists, repository, call } = this.#deps;
    const paths = uniquePaths(lists.tabs.map((tab) => tab.path));
    if (paths.length === 0 || this.backgroundRunning) return;
    this.backgroundRunning = true;
    recordUsage('startup_open_repositories_fetch_started', { open_repositories: paths.length });
    let fetched = 0;
    let failed = 0;
    try {
      for (const path of paths) {
        if (this.#deps.suspended()) break;
        const ticket = repository.openTicket;
        try {
          const status = await this.#fetch(path);
          fetched++;
          if (this.#current(path, ticket)) repository.apply(status);
          else lists.updateCachedSummary(path, status);
        } catch {
          failed++;
          try {
            lists.updateCachedSummary(path, await call('get_status', { path }));
          } catch {
            // Nothing known about it this time.
          }
        }
        if ((await this.notesFetch(path)) && this.#current(path, ticket))
          await repository.reloadFirstPage(path).catch(() => undefined);
      }
    } finally {
      this.backgroundRunning = false;
      recordUsage('startup_open_repositories_fetch_finished', {
        open_repositories: paths.length,
        fetched_repositories: fetched,
        failed_repositories: failed,
      });
    }
  }

  // Called after each opening, without being waited for.
  afterOpen(path: string): void {
    if (this.#starting) return;
    if (this.backgroundRunning) void this.#notesAfterOpen(path);
    else void this.#fetchAfterOpen(path);
  }

  async #notesAfterOpen(path: string): Promise<void> {
    const ticket = this.#deps.repository.openTicket;
    if ((await this.notesFetch(path)) && this.#current(path, ticket))
      await this.#deps.repository.reloadFirstPage(path).catch(() => undefined);
  }

  async #fetchAfterOpen(path: string): Promise<void> {
    const { repository, lists } = this.#deps;
    if (!this.#enabled || path === '' || this.backgroundRunning) return;
    this.backgroundRunning = true;
    const ticket = repository.openTicket;
    try {
      const status = await this.#fetch(path).catch(() => null);
      const notes = await this.notesFetch(path);
      if (status) {
        if (this.#current(path, ticket)) {
          repository.apply(status);
          await repository.lightRefresh(path);
        } else lists.updateCachedSummary(path, status);
      } else if (notes && this.#current(path, ticket)) await repository.reloadFirstPage(path);
    } catch {
      // Background work shows nothing.
    } finally {
      this.backgroundRunning = false;
    }
  }

  // At most one per repository: a second request shares the running one.
  notesFetch(path: string): Promise<boolean> {
    const { notePanelPath } = this.#deps;
    if (!this.#enabled || path.trim() === '') return Promise.resolve(false);
    const panel = notePanelPath();
    if (panel !== '' && normalizePath(panel) === normalizePath(path)) return Promise.resolve(false);
    const key = normalizePath(path);
    const running = this.#notes.get(key);
    if (running) return running;
    const run = this.#runNotesFetch(path).finally(() => this.#notes.delete(key));
    this.#notes.set(key, run);
    return run;
  }

  // The commit-note actions wait for a running background notes fetch.
  async waitForNotesFetch(path: string): Promise<void> {
    await this.#notes.get(normalizePath(path));
  }

  async #runNotesFetch(path: string): Promise<boolean> {
    const { call } = this.#deps;
    const credentials = this.#deps.credentials();
    const rejectedKeys = credentials.rejectedCredentialKeys;
    let key: string | null = null;
    let stored: StoredLogin | null = null;
    try {
      const remote = notesRemote(await call('list_remotes', { path }), this.#deps.syncRemote());
      if (!remote) return false;
      key = this.#deps.credentialKey(remote.fetch_url);
      if (key !== null && rejectedKeys.has(key)) return false;
      stored = key === null ? null : await this.#deps.storedCredential(key, remote.fetch_url);
      const login = notesAttempt(remote.fetch_url, key, rejectedKeys, stored);
      if (!login) return false;
      await call('fetch_commit_notes', { path, remote: remote.name, ...login });
      credentials.accept(key);
      recordUsage('commit_notes_background_fetched');
      return true;
    } catch (failure) {
      const text = errorText(failure);
      if (key !== null && authFailed(text))
        credentials.reject(key, stored ? storedRefusal(text) : '');
      return false;
    }
  }

  #fetch(path: string): Promise<RepoStatus> {
    return this.#deps.call('fetch', {
      path,
      username: null,
      password: null,
      prune: false,
      remote: null,
    });
  }

  // Still the same opening of the same repository as when the work began.
  #current(path: string, ticket: number): boolean {
    const { repository } = this.#deps;
    return repository.isActive(path) && repository.openTicket === ticket;
  }
}
