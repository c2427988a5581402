// The command palette and the help overlay as the shell holds them: whether
// each is shown, the shortcuts that open them, and the palette's own
// handlers for files and commits.
import type { Caller } from '../api/commands';
import type { CommitInfo, RepositoryFileEntry } from '../api/types';
import { errorText } from '../logic/errors';
import { recordUsage } from '../usage';

interface PaletteDeps {
  call: Caller;
  activePath: () => string;
  showError: (message: string) => void;
  selectCommit: (commit: CommitInfo) => void;
  // Selects the file in the explorer, unfolding its folders; absent until
  // the explorer takes selections.
  revealInExplorer?: (path: string) => void;
}

type KeyLike = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'repeat'>;

// Ctrl+K or Cmd+K in either case.
export const isPaletteKey = (event: KeyLike) =>
  (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'k';

// Ctrl+/ or Cmd+/, whichever keys the layout needs to type the slash.
export const isHelpKey = (event: KeyLike) =>
  (event.ctrlKey || event.metaKey) &&
  !event.altKey &&
  (event.key === '/' || event.code === 'NumpadDivide');

export class ShellOverlays {
  paletteOpen = $state(false);
  helpOpen = $state(false);
  #deps: PaletteDeps;

  constructor(deps: PaletteDeps) {
    this.#deps = deps;
  }

  togglePalette(): void {
    this.paletteOpen = !this.paletteOpen;
  }

  openHelp(): void {
    this.helpOpen = true;
    recordUsage('help_opened');
  }

  // The shell's part of a shortcut: true when the key was one of ours.
  handleKey(event: KeyLike & { preventDefault: () => void }): boolean {
    if (isPaletteKey(event)) {
      event.preventDefault();
      if (!event.repeat) this.togglePalette();
      return true;
    }
    if (isHelpKey(event)) {
      event.preventDefault();
      this.openHelp();
      return true;
    }
    return false;
  }

  async openFile(file: RepositoryFileEntry): Promise<void> {
    const path = this.#deps.activePath();
    if (path === '') return;
    this.#deps.revealInExplorer?.(file.path);
    recordUsage('explorer_file_opened', {
      source: 'command_palette',
      tracked: file.tracked ? 1 : 0,
    });
    try {
      await this.#deps.call('open_repository_file', { path, file: file.path });
    } catch (failure) {
      this.#deps.showError(errorText(failure));
    }
  }

  selectCommit(commit: CommitInfo): void {
    this.#deps.selectCommit(commit);
    recordUsage('commit_selected', { source: 'command_palette' });
  }
}
