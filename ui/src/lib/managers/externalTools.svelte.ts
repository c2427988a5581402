// The configured external programs and what detection found, and the shell's
// launch calls for the repository toolbar and the panels that open a file in
// the editor. Detection at start is applied; the tools page's "Detect again"
// only refreshes the lists.
import type { Caller } from '../api/commands';
import type { DetectedExternalTool } from '../api/types';
import { errorText } from '../logic/errors';
import { readRaw, STORAGE } from '../logic/storage';
import {
  applyDetection,
  copyConfig,
  displayName,
  type ExternalToolConfig,
  loadToolConfig,
  type ToolKind,
  toolLaunch,
  type ToolSettings,
  toolSettings,
} from '../logic/tools';
import { currentLanguage } from '../texts/i18n.svelte';
import { toolName } from '../texts/toolTexts';
import { recordUsage } from '../usage';
import type { BusyState } from './busy.svelte';

export interface ExternalToolDeps {
  call: Caller;
  busy: BusyState;
  activePath: () => string;
  hasRepository: () => boolean;
}

export class ExternalTools {
  config = $state.raw<ExternalToolConfig>(loadToolConfig(undefined));
  userSaved = $state(false);
  detected = $state.raw<DetectedExternalTool[]>([]);
  detecting = $state(false);
  detectionFailed = $state(false);
  #deps: ExternalToolDeps;
  #ticket = 0;

  constructor(deps: ExternalToolDeps) {
    this.#deps = deps;
  }

  load(): void {
    this.userSaved = readRaw(STORAGE.externalTools.key) !== null;
    this.config = loadToolConfig(STORAGE.externalTools.read());
  }

  // The lists show the latest detection; the one at start is applied even
  // when "Detect again" overtook it. Storage is never written here.
  async detect(apply: boolean): Promise<void> {
    const ticket = ++this.#ticket;
    this.detecting = true;
    try {
      const found = await this.#deps.call('detect_external_tools');
      if (apply) this.config = applyDetection(this.config, this.userSaved, found);
      if (ticket !== this.#ticket) return;
      this.detected = found;
      this.detectionFailed = false;
    } catch {
      if (ticket !== this.#ticket) return;
      this.detected = [];
      this.detectionFailed = true;
    } finally {
      if (ticket === this.#ticket) this.detecting = false;
    }
  }

  // The settings dialog was saved (it writes the storage itself).
  adopt(config: ExternalToolConfig): void {
    this.config = copyConfig(config);
    this.userSaved = true;
  }

  get settings(): ToolSettings {
    return toolSettings(this.config, this.detected);
  }

  nameOf(kind: ToolKind): string {
    return toolName(currentLanguage(), displayName(kind, this.config[kind], this.detected));
  }

  // The toolbar's three buttons and the explorer's editor button.
  openRepositoryInEditor(): Promise<void> {
    return this.#launch('editor', null, () =>
      recordUsage('external_tool_opened', { kind: 'editor', scope: 'repository' }),
    );
  }

  openFileInEditor(file: string): Promise<void> {
    return this.#launch('editor', file, () =>
      recordUsage('external_tool_opened', { kind: 'editor', scope: 'file' }),
    );
  }

  openTerminal(): Promise<void> {
    return this.#launch('terminal', null, () =>
      recordUsage('external_tool_opened', { kind: 'terminal' }),
    );
  }

  // A file manager that cannot start hands over to the desktop's default;
  // only a failure of that is shown.
  async openFileManager(): Promise<void> {
    const { busy, call } = this.#deps;
    const path = this.#target();
    if (path === null) return;
    try {
      await call('launch_external_tool', {
        path,
        file: null,
        command: toolLaunch(this.config.fileManager),
      });
      recordUsage('external_tool_opened', { kind: 'file_manager' });
    } catch {
      try {
        await call('open_repo_in_explorer', { path });
        recordUsage('repository_opened_in_explorer');
      } catch (failure) {
        busy.showError(errorText(failure));
      }
    }
  }

  #target(): string | null {
    const { busy, activePath, hasRepository } = this.#deps;
    if (!hasRepository() || busy.busy) return null;
    const path = activePath();
    return path === '' ? null : path;
  }

  async #launch(kind: ToolKind, file: string | null, done: () => void): Promise<void> {
    const { busy, call } = this.#deps;
    const path = this.#target();
    if (path === null) return;
    try {
      await call('launch_external_tool', { path, file, command: toolLaunch(this.config[kind]) });
      done();
    } catch (failure) {
      busy.showError(errorText(failure));
    }
  }
}
