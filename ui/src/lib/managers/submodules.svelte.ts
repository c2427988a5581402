// The submodule dialog's and the post-pull prompt's requests. Downloads that
// may need a sign-in go through the submodule credential flow; every other
// failure stays in the dialog (or the prompt), never as a toast.
import type { Caller } from '../api/commands';
import type { GitSubmodule, GitTag, SubmoduleAction } from '../api/types';
import { errorText } from '../logic/errors';
import { notDownloaded } from '../logic/submodules';
import { submoduleDialogText } from '../texts/components/submoduleDialog';
import type { Language } from '../texts/language';
import type { Params } from '../texts/table';
import type { BusyState } from './busy.svelte';
import type { RemoteActions } from './remoteActions.svelte';
import type { RepositoryState } from './repository.svelte';
import type { SubmoduleCredentials } from './submoduleCredentials.svelte';

export interface SubmoduleDeps {
  call: Caller;
  busy: BusyState;
  repository: RepositoryState;
  remote: RemoteActions;
  credentials: SubmoduleCredentials;
  language: () => Language;
  openTab: (path: string) => Promise<void>;
}

type Work = (path: string) => Promise<unknown>;

export class SubmoduleActions {
  open = $state(false);
  modules = $state.raw<GitSubmodule[]>([]);
  loading = $state(false);
  error = $state('');
  // Kept while the program runs.
  recursive = $state(true);
  promptError = $state('');
  #counter = 0;
  readonly #deps: SubmoduleDeps;

  constructor(deps: SubmoduleDeps) {
    this.#deps = deps;
  }

  get prompt() {
    return this.#deps.remote.submodulePrompt;
  }

  #text(key: Parameters<typeof submoduleDialogText>[0], params?: Params): string {
    return submoduleDialogText(key, params, this.#deps.language());
  }

  async openDialog(): Promise<void> {
    const { busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy) return;
    this.open = true;
    await this.load();
  }

  async load(): Promise<void> {
    const { call, repository } = this.#deps;
    if (!repository.hasRepository) return;
    const path = repository.activePath;
    const recursive = this.recursive;
    const ticket = ++this.#counter;
    this.loading = true;
    this.error = '';
    try {
      const modules = await call('list_submodules', { path, recursive });
      if (ticket !== this.#counter || !repository.isActive(path)) return;
      this.modules = modules;
      if (recursive) repository.submoduleCount = notDownloaded(modules).length;
    } catch (failure) {
      if (ticket === this.#counter) this.error = errorText(failure);
    } finally {
      if (ticket === this.#counter) this.loading = false;
    }
  }

  setRecursive(checked: boolean): Promise<void> {
    this.recursive = checked;
    return this.load();
  }

  resetForRepository(): void {
    this.open = false;
    this.modules = [];
    this.error = '';
  }

  close(): void {
    if (this.#deps.busy.busy || this.loading) return;
    this.open = false;
    this.error = '';
  }

  async openModule(module: GitSubmodule): Promise<void> {
    if (this.#deps.busy.busy || this.loading || !module.local_commit) return;
    this.open = false;
    await this.#deps.openTab(module.full_path);
  }

  loadTags(module: GitSubmodule): Promise<GitTag[]> {
    return this.#deps.call('list_tags', { path: module.full_path });
  }

  action(module: GitSubmodule, action: SubmoduleAction): Promise<boolean> {
    const { call, credentials } = this.#deps;
    const args = (path: string, username: string | null, password: string | null) => ({
      path,
      modulePath: module.path,
      action,
      recursive: this.recursive,
      username,
      password,
    });
    if (action === 'update' || action === 'fetch')
      return this.#step((path) =>
        credentials.runWithSubmoduleCredentials(module.url, async (username, password) => {
          await call('submodule_action', args(path, username, password));
        }),
      );
    return this.#step((path) => call('submodule_action', args(path, null, null)));
  }

  checkout(module: GitSubmodule, revision: string, kind: 'tag' | 'commit'): Promise<boolean> {
    return this.#step((path) =>
      this.#deps.call('checkout_submodule_revision', {
        path,
        modulePath: module.path,
        revision,
        kind,
      }),
    );
  }

  add(url: string, destination: string, branch: string): Promise<boolean> {
    const { call, credentials } = this.#deps;
    return this.#step((path) =>
      credentials.runWithSubmoduleCredentials(url, async (username, password) => {
        await call('add_submodule', {
          path,
          url,
          destination,
          branch: branch || null,
          username,
          password,
        });
      }),
    );
  }

  // The one step every dialog action runs through; the list and the
  // repository are reloaded whatever happened.
  async #step(work: Work): Promise<boolean> {
    const { busy, repository } = this.#deps;
    if (!repository.hasRepository || busy.busy || this.loading) return false;
    const path = repository.activePath;
    busy.operation = this.#text('updating');
    this.error = '';
    let kept = '';
    try {
      await work(path);
    } catch (failure) {
      kept = errorText(failure);
    }
    try {
      await this.load();
      await repository.reload(path);
    } catch (failure) {
      if (kept === '') kept = errorText(failure);
    } finally {
      busy.operation = '';
    }
    if (kept !== '') this.error = kept;
    return kept === '' && this.error === '';
  }

  later(): void {
    if (this.#deps.busy.busy) return;
    this.#deps.remote.submodulePrompt = null;
    this.promptError = '';
  }

  async initialize(): Promise<void> {
    const { busy, call, credentials, remote, repository } = this.#deps;
    const prompt = remote.submodulePrompt;
    if (!prompt || busy.busy || !repository.isActive(prompt.path)) return;
    busy.operation = this.#text('initializing');
    this.promptError = '';
    try {
      let failed = false;
      for (const module of prompt.submodules) {
        try {
          await credentials.runWithSubmoduleCredentials(module.url, async (username, password) => {
            await call('submodule_action', {
              path: prompt.path,
              modulePath: module.path,
              action: 'initialize',
              recursive: true,
              username,
              password,
            });
          });
        } catch (failure) {
          this.promptError = errorText(failure);
          failed = true;
          break;
        }
      }
      if (!failed) remote.submodulePrompt = null;
      const listed = await call('list_submodules', { path: prompt.path, recursive: true }).catch(
        () => null,
      );
      if (listed) {
        if (repository.isActive(prompt.path))
          repository.submoduleCount = notDownloaded(listed).length;
        const current = remote.submodulePrompt;
        if (current) {
          const waiting = notDownloaded(listed).map((module) => module.path);
          const left = current.submodules.filter((module) => waiting.includes(module.path));
          remote.submodulePrompt = left.length > 0 ? { ...current, submodules: left } : null;
        }
      }
      await repository.reload(prompt.path).catch((failure: unknown) => {
        busy.showError(errorText(failure));
      });
    } finally {
      busy.operation = '';
    }
  }
}
