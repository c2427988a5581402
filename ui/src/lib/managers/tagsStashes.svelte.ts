// The shell's side of the tags and stash panels: create, delete and push
// tags; save, apply, pop and drop stashes. Every step runs as the one busy
// operation; deleting a tag and dropping a stash ask first. Stash actions
// send the entry's commit along, so an entry that moved since the list was
// shown is refused instead of hitting its neighbour.
import type { Caller } from '../api/commands';
import type { GitStash, GitTag, RepoStatus } from '../api/types';
import type { ConfirmRequest } from '../logic/confirm';
import { authDetail, authFailed, errorText } from '../logic/errors';
import type { DictionaryKey, Params } from '../texts/dictionary';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';
import type { CredentialStore } from './credentials.svelte';
import type { RepositoryState } from './repository.svelte';

export interface TagsStashesDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  credentials: CredentialStore;
  askYesNo: (request: ConfirmRequest) => Promise<boolean>;
  // The remote chosen for sync; empty for the backend's choice.
  syncRemote: () => string;
  text: (key: DictionaryKey, params?: Params) => string;
}

const AFTER_STASH = { branches: false, tags: false, stashes: true, commits: false, files: true };

export class TagsStashes {
  tagFormOpen = $state(false);
  stashRowOpen = $state(false);
  readonly #deps: TagsStashesDeps;

  constructor(deps: TagsStashesDeps) {
    this.#deps = deps;
  }

  get #path(): string {
    return this.#deps.repository.activePath;
  }

  async createTag(name: string, message: string): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const trimmed = name.trim();
    if (!repository.hasRepository || trimmed === '') return;
    const path = this.#path;
    const annotated = message.trim() !== '';
    await busy.run(`Creating tag ${trimmed}`, async () => {
      const tags = await call('create_tag', { path, name: trimmed, message });
      if (repository.isActive(path)) repository.tags = tags;
      recordUsage('tag_created', { annotated: annotated ? 1 : 0 });
      // The history rows carry the tag names too.
      await repository.reloadFirstPage(path);
    });
  }

  async deleteTag(tag: GitTag): Promise<void> {
    const { askYesNo, busy, call, repository, text } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const confirmed = await askYesNo({
      title: text('confirm.tagDelete.title', { name: tag.name }),
      message: text('confirm.tagDelete.message'),
      note: text('confirm.tagDelete.note'),
      noteReassures: true,
      confirmLabel: text('common.delete'),
      cancelLabel: text('common.cancel'),
    });
    if (!confirmed) return;
    const path = this.#path;
    await busy.run(`Deleting tag ${tag.name}`, async () => {
      const tags = await call('delete_tag', { path, name: tag.name });
      if (repository.isActive(path)) repository.tags = tags;
      recordUsage('tag_deleted');
      await repository.reloadFirstPage(path);
    });
  }

  // Uses what the keyring holds for the push address as it is, also when it
  // was refused before; it never asks.
  async pushTag(tag: GitTag): Promise<void> {
    const { busy, call, credentials, repository, syncRemote } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const path = this.#path;
    const remote = syncRemote();
    let username: string | null = null;
    let password: string | null = null;
    try {
      const url = await call('get_remote_url', { path, remote: remote || null, push: true });
      const found = url ? (await credentials.forUrl(url)).credential : null;
      username = found?.username ?? null;
      password = found?.password ?? null;
    } catch {
      // Without an address the push reports the problem itself.
    }
    await busy.run(`Pushing tag ${tag.name}`, async () => {
      try {
        await call('push_tag', { path, name: tag.name, username, password });
      } catch (failure) {
        const message = errorText(failure);
        if (authFailed(message)) {
          throw new Error(
            `Sign in via the Push button first, then retry pushing tag '${tag.name}'.`,
          );
        }
        throw new Error(authDetail(message));
      }
      recordUsage('tag_pushed');
    });
  }

  async #stashStep(label: string, path: string, step: () => Promise<RepoStatus>): Promise<boolean> {
    const { busy, repository } = this.#deps;
    let done = false;
    await busy.run(label, async () => {
      const status = await step();
      if (!repository.isActive(path)) return;
      repository.apply(status);
      await repository.refresh(path, AFTER_STASH);
      done = true;
    });
    return done;
  }

  async pushStash(message: string, includeUntracked: boolean): Promise<void> {
    const { busy, call, repository } = this.#deps;
    const changed = repository.status?.files.length ?? 0;
    if (!repository.hasRepository || busy.busy || changed === 0) return;
    const path = this.#path;
    const done = await this.#stashStep('Stashing changes', path, () =>
      call('stash_push', { path, message, includeUntracked, paths: null }),
    );
    if (done) {
      recordUsage('stash_saved', {
        include_untracked: includeUntracked ? 1 : 0,
        changed_files: changed,
        scoped: 0,
      });
    }
  }

  async applyStash(stash: GitStash): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const path = this.#path;
    const entry = { path, selector: stash.selector, hash: stash.hash };
    if (await this.#stashStep(`Applying ${stash.selector}`, path, () => call('stash_apply', entry)))
      recordUsage('stash_applied');
  }

  async popStash(stash: GitStash): Promise<void> {
    const { busy, call, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const path = this.#path;
    const entry = { path, selector: stash.selector, hash: stash.hash };
    if (await this.#stashStep(`Popping ${stash.selector}`, path, () => call('stash_pop', entry)))
      recordUsage('stash_popped');
  }

  async dropStash(stash: GitStash): Promise<void> {
    const { askYesNo, busy, call, repository, text } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    const confirmed = await askYesNo({
      title: text('confirm.stashDrop.title', { name: stash.selector }),
      message: text('confirm.stashDrop.message'),
      items: [stash.message.trim() === '' ? stash.selector : stash.message],
      note: text('confirm.stashDrop.note'),
      confirmLabel: text('common.delete'),
      cancelLabel: text('common.cancel'),
    });
    if (!confirmed) return;
    const path = this.#path;
    await busy.run(`Dropping ${stash.selector}`, async () => {
      const status = await call('stash_drop', { path, selector: stash.selector, hash: stash.hash });
      if (!repository.isActive(path)) return;
      repository.apply(status);
      await repository.refresh(path, {
        branches: false,
        tags: false,
        stashes: true,
        commits: false,
        files: false,
      });
      recordUsage('stash_dropped');
    });
  }
}
