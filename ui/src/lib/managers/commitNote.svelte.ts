// The shell's side of the commit note dialog: it loads the note and the
// remotes together, and saves, deletes, fetches and pushes notes under a busy
// flag of its own, reporting inside the dialog instead of the toast.
import type { Caller } from '../api/commands';
import type { CommitInfo, GitRemote } from '../api/types';
import { errorText } from '../logic/errors';
import { noteFailureText } from '../logic/notes';
import { commitNotePanelText } from '../texts/components/commitNotePanel';
import type { Language } from '../texts/language';
import type { Params } from '../texts/table';
import { recordUsage } from '../usage';
import type { CredentialStore } from './credentials.svelte';
import type { RepositoryState } from './repository.svelte';

export interface CommitNoteDeps {
  call: Caller;
  repository: RepositoryState;
  credentials: CredentialStore;
  syncRemote: () => string;
  waitForNotesFetch: (path: string) => Promise<void>;
  selectCommit: (commit: CommitInfo) => void;
  language: () => Language;
}

export class CommitNote {
  commit = $state.raw<CommitInfo | null>(null);
  path = $state('');
  note = $state('');
  remotes = $state.raw<GitRemote[]>([]);
  preferredRemote = $state('');
  loading = $state(false);
  busy = $state(false);
  error = $state('');
  status = $state('');
  #ticket = 0;
  readonly #deps: CommitNoteDeps;

  constructor(deps: CommitNoteDeps) {
    this.#deps = deps;
  }

  #text(key: Parameters<typeof commitNotePanelText>[0], params?: Params): string {
    return commitNotePanelText(key, params, this.#deps.language());
  }

  // The repository whose panel is open, for the background notes fetch.
  get openPath(): string {
    return this.commit ? this.path : '';
  }

  async open(commit: CommitInfo): Promise<void> {
    const { call, repository, selectCommit, syncRemote } = this.#deps;
    if (!repository.hasRepository || this.busy) return;
    selectCommit(commit);
    const ticket = ++this.#ticket;
    const path = repository.activePath;
    this.commit = commit;
    this.path = path;
    this.note = '';
    this.remotes = [];
    this.error = '';
    this.status = '';
    this.preferredRemote = syncRemote();
    this.loading = true;
    const [note, remotes] = await Promise.allSettled([
      call('get_commit_note', { path, commit: commit.hash }),
      call('list_remotes', { path }),
    ]);
    if (ticket !== this.#ticket) return;
    this.loading = false;
    if (note.status === 'fulfilled') this.note = note.value ?? '';
    if (remotes.status === 'fulfilled') this.remotes = remotes.value;
    const failure =
      note.status === 'rejected' ? note : remotes.status === 'rejected' ? remotes : null;
    if (failure) this.error = errorText(failure.reason);
    const names = this.remotes.map((remote) => remote.name);
    if (!names.includes(this.preferredRemote)) this.preferredRemote = names[0] ?? '';
  }

  close(): void {
    if (this.busy) return;
    this.#ticket++;
    this.commit = null;
    this.path = '';
    this.note = '';
    this.remotes = [];
    this.preferredRemote = '';
    this.loading = false;
    this.error = '';
    this.status = '';
  }

  // One write: waits for a background notes fetch, clears the messages and
  // holds the panel's busy flag until it ends.
  async #write(step: (path: string, commit: CommitInfo) => Promise<void>): Promise<void> {
    const commit = this.commit;
    if (!commit || this.busy) return;
    const path = this.path;
    const ticket = this.#ticket;
    this.busy = true;
    this.error = '';
    this.status = '';
    try {
      await this.#deps.waitForNotesFetch(path);
      await step(path, commit);
    } catch (failure) {
      if (ticket === this.#ticket)
        this.error = noteFailureText(errorText(failure), this.#deps.language());
    } finally {
      this.busy = false;
    }
  }

  #markNote(hash: string, hasNote: boolean): void {
    const { repository } = this.#deps;
    if (!repository.isActive(this.path)) return;
    repository.commits = repository.commits.map((entry) =>
      entry.hash === hash ? { ...entry, has_note: hasNote } : entry,
    );
  }

  async save(text: string): Promise<void> {
    if (text.trim() === '') return;
    await this.#write(async (path, commit) => {
      await this.#deps.call('set_commit_note', { path, commit: commit.hash, note: text });
      this.note = text;
      this.#markNote(commit.hash, true);
      this.status = this.#text('noteSaved');
      recordUsage('commit_note_saved');
    });
  }

  async delete(): Promise<void> {
    await this.#write(async (path, commit) => {
      await this.#deps.call('delete_commit_note', { path, commit: commit.hash });
      this.note = '';
      this.#markNote(commit.hash, false);
      this.status = this.#text('noteDeleted');
      recordUsage('commit_note_deleted');
    });
  }

  async #login(remote: string, push: boolean) {
    const entry = this.remotes.find((candidate) => candidate.name === remote);
    const url = entry ? (push ? entry.push_url || entry.fetch_url : entry.fetch_url) : '';
    const found = url ? (await this.#deps.credentials.forUrl(url)).credential : null;
    return { username: found?.username ?? null, password: found?.password ?? null };
  }

  async fetch(remote: string): Promise<void> {
    await this.#write(async (path, commit) => {
      const { call, repository } = this.#deps;
      await call('fetch_commit_notes', { path, remote, ...(await this.#login(remote, false)) });
      if (repository.isActive(path)) await repository.reloadFirstPage(path);
      this.note = (await call('get_commit_note', { path, commit: commit.hash })) ?? '';
      this.status = this.#text('notesFetched', { remote });
      recordUsage('commit_notes_fetched');
    });
  }

  async push(remote: string): Promise<void> {
    await this.#write(async (path) => {
      await this.#deps.call('push_commit_notes', {
        path,
        remote,
        ...(await this.#login(remote, true)),
      });
      this.status = this.#text('notesPushed', { remote });
      recordUsage('commit_notes_pushed');
    });
  }
}
