// Which branches the history graph shows, per repository: read once when
// the repository key changes, written back on every change, and pruned of
// branches that no longer exist, but only against branch lists loaded for
// that same repository.
import { type GraphMode, pruneCustom, toggleBranch } from '../logic/graph';
import { setOf } from '../logic/sets';
import { graphVisibility } from '../logic/storage';

export class GraphVisibility {
  key = $state('');
  mode = $state<GraphMode>('focus');
  custom = $state.raw<string[]>([]);
  #loaded = false;

  get customSet(): ReadonlySet<string> {
    return setOf(this.custom);
  }

  // Called whenever the active repository key changes.
  load(key: string): void {
    if (key === this.key && this.#loaded) return;
    this.key = key;
    this.#loaded = true;
    if (key === '') {
      this.mode = 'focus';
      this.custom = [];
      return;
    }
    const stored = graphVisibility(key).read();
    this.mode = stored.mode;
    this.custom = stored.branches;
  }

  #store(): void {
    if (this.key === '') return;
    graphVisibility(this.key).write({ mode: this.mode, branches: this.custom });
  }

  // `listsKey` names the repository the branch lists were loaded for.
  prune(listsKey: string, known: readonly string[]): void {
    if (listsKey === '' || listsKey !== this.key) return;
    const kept = pruneCustom(this.custom, known);
    if (kept === null) return;
    this.custom = kept;
    this.#store();
  }

  toggle(branch: string, selected: readonly string[]): void {
    const next = toggleBranch({ mode: this.mode, custom: this.custom }, selected, branch);
    this.mode = next.mode;
    this.custom = next.custom;
    this.#store();
  }

  setMode(mode: GraphMode): void {
    this.mode = mode;
    this.#store();
  }

  hideAll(): void {
    this.custom = [];
    this.mode = 'custom';
    this.#store();
  }
}
