// The external programs the user hands work to: the catalogue of known
// programs per kind with their argument lists, the stored configuration and
// how it is read back, the defaults that detection yields, display names,
// availability, and the tools page's editing rules. The backend expands the
// placeholders and starts the program without a shell; arguments stay a list
// from here to there.
import type { DetectedExternalTool, ExternalToolCommand } from '../api/types';

export const TOOL_KINDS = ['editor', 'diff', 'merge', 'terminal', 'fileManager'] as const;
export type ToolKind = (typeof TOOL_KINDS)[number];

export type OpenMode = 'quarn' | 'external';

export interface ToolPreset {
  id: string;
  label: string;
  program: string;
  args: readonly string[];
  builtIn?: boolean;
}

export interface ToolConfig {
  preset: string;
  program: string;
  args: string[];
}

export type ExternalToolConfig = Record<ToolKind, ToolConfig> & {
  diffOpenMode: OpenMode;
  mergeOpenMode: OpenMode;
};

export const CUSTOM = 'custom';
export const ARGUMENT_LIMIT = 64;

export const PLACEHOLDERS = [
  '{repo}',
  '{file}',
  '{parent}',
  '{left}',
  '{right}',
  '{base}',
  '{ours}',
  '{theirs}',
  '{result}',
] as const;

const split = (text: string): string[] => (text === '' ? [] : text.split(' '));

interface Program {
  id: string;
  label: string;
  program: string;
}

const program = (id: string, label: string, name: string): Program => ({
  id,
  label,
  program: name,
});

const VSCODE_FAMILY = [
  program('vscode', 'Visual Studio Code', 'code'),
  program('vscode-insiders', 'Visual Studio Code Insiders', 'code-insiders'),
  program('cursor', 'Cursor', 'cursor'),
  program('windsurf', 'Windsurf', 'windsurf'),
  program('vscodium', 'VSCodium', 'codium'),
];
// The systems-language IDE of the family is RustRover, launched as `rustrover`
// like its siblings.
const JETBRAINS_FAMILY = [
  program('intellij-idea', 'IntelliJ IDEA', 'idea'),
  program('webstorm', 'WebStorm', 'webstorm'),
  program('pycharm', 'PyCharm', 'pycharm'),
  program('phpstorm', 'PhpStorm', 'phpstorm'),
  program('rider', 'JetBrains Rider', 'rider'),
  program('clion', 'CLion', 'clion'),
  program('rustrover', 'RustRover', 'rustrover'),
  program('goland', 'GoLand', 'goland'),
];
const ZED = program('zed', 'Zed', 'zed');
const BEYOND_COMPARE = program('beyond-compare', 'Beyond Compare', 'bcompare');
const MELD = program('meld', 'Meld', 'meld');
const KDIFF3 = program('kdiff3', 'KDiff3', 'kdiff3');
const P4MERGE = program('p4merge', 'P4Merge', 'p4merge');

const presets = (family: Program[], args: string): ToolPreset[] =>
  family.map((entry) => ({ ...entry, args: split(args) }));
const preset = (entry: Program, args: string): ToolPreset => ({ ...entry, args: split(args) });

// Changed from the programs' published forms where a program would refuse
// them: meld has no `--wait` (it blocks until its window closes anyway), the
// Linux build of Beyond Compare takes its switches with "-" only (a leading
// "/" reads as a file name), and zed returns at once unless told to wait, which
// would remove the compared files from under it.
export const CATALOGUE: Record<ToolKind, readonly ToolPreset[]> = {
  editor: [
    ...presets(VSCODE_FAMILY, '--new-window {file}'),
    preset(ZED, '--new {file}'),
    preset(program('sublime-text', 'Sublime Text', 'subl'), '--new-window {file}'),
    ...presets(JETBRAINS_FAMILY, '{file}'),
    preset(program('neovim', 'Neovim', 'nvim'), '{file}'),
    preset(program('vim', 'Vim', 'gvim'), '{file}'),
    preset(program('emacs', 'Emacs', 'emacs'), '{file}'),
    preset(program('lapce', 'Lapce', 'lapce'), '{file}'),
    preset(program('kate', 'Kate', 'kate'), '--new {file}'),
    preset(program('gedit', 'GNOME Text Editor', 'gnome-text-editor'), '{file}'),
    preset(program('geany', 'Geany', 'geany'), '--new-instance {file}'),
    preset(program('helix', 'Helix', 'hx'), '{file}'),
  ],
  diff: [
    preset(BEYOND_COMPARE, '-solo {left} {right}'),
    preset(MELD, '{left} {right}'),
    preset(KDIFF3, '{left} {right}'),
    preset(P4MERGE, '{left} {right}'),
    preset(program('kompare', 'Kompare', 'kompare'), '{left} {right}'),
    ...presets(VSCODE_FAMILY, '--new-window --wait --diff {left} {right}'),
    preset(ZED, '--wait --new --diff {left} {right}'),
    ...presets(JETBRAINS_FAMILY, 'diff {left} {right}'),
  ],
  merge: [
    preset(BEYOND_COMPARE, '-solo {ours} {theirs} {base} -mergeoutput={result}'),
    preset(MELD, '--auto-merge {ours} {base} {theirs} --output={result}'),
    preset(KDIFF3, '{base} {ours} {theirs} -o {result}'),
    preset(P4MERGE, '{base} {theirs} {ours} {result}'),
    ...presets(VSCODE_FAMILY, '--new-window --wait --merge {ours} {theirs} {base} {result}'),
    ...presets(JETBRAINS_FAMILY, 'merge {ours} {theirs} {base} {result}'),
  ],
  terminal: [
    preset(
      program('x-terminal', 'System terminal', 'x-terminal-emulator'),
      '--working-directory={repo}',
    ),
    preset(
      program('gnome-terminal', 'GNOME Terminal', 'gnome-terminal'),
      '--working-directory={repo}',
    ),
    preset(program('konsole', 'Konsole', 'konsole'), '--workdir {repo}'),
    preset(program('kitty-terminal', 'kitty', 'kitty'), '--directory {repo}'),
    preset(program('wezterm', 'WezTerm', 'wezterm'), 'start --cwd {repo}'),
    preset(program('alacritty', 'Alacritty', 'alacritty'), '--working-directory {repo}'),
    preset(
      program('xfce-terminal', 'Xfce Terminal', 'xfce4-terminal'),
      '--working-directory={repo}',
    ),
    preset(program('tilix', 'Tilix', 'tilix'), '--working-directory={repo}'),
  ],
  fileManager: [
    {
      ...preset(program('system-file-manager', 'System file manager', 'xdg-open'), '{repo}'),
      builtIn: true,
    },
    preset(program('nautilus', 'GNOME Files', 'nautilus'), '{repo}'),
    preset(program('dolphin', 'Dolphin', 'dolphin'), '{repo}'),
    preset(program('thunar', 'Thunar', 'thunar'), '{repo}'),
    preset(program('nemo', 'Nemo', 'nemo'), '{repo}'),
    preset(program('pcmanfm', 'PCManFM', 'pcmanfm'), '{repo}'),
    preset(program('double-commander', 'Double Commander', 'doublecmd'), '{repo}'),
  ],
};

export function catalogueEntry(kind: ToolKind, id: string): ToolPreset | undefined {
  return CATALOGUE[kind].find((entry) => entry.id === id);
}

export function detectedFor(
  detected: readonly DetectedExternalTool[],
  kind: ToolKind,
  id: string,
): DetectedExternalTool | undefined {
  return detected.find((tool) => tool.id === id && tool.kinds.includes(kind));
}

function fromPreset(
  kind: ToolKind,
  entry: ToolPreset,
  detected: readonly DetectedExternalTool[],
): ToolConfig {
  return {
    preset: entry.id,
    program: detectedFor(detected, kind, entry.id)?.program ?? entry.program,
    args: [...entry.args],
  };
}

export function defaultToolConfig(detected: readonly DetectedExternalTool[]): ExternalToolConfig {
  const pick = (kind: ToolKind): ToolConfig => {
    const list = CATALOGUE[kind];
    const chosen =
      list.find((entry) => entry.builtIn || detectedFor(detected, kind, entry.id)) ?? list[0];
    return fromPreset(kind, chosen, detected);
  };
  return {
    editor: pick('editor'),
    diff: pick('diff'),
    merge: pick('merge'),
    terminal: pick('terminal'),
    fileManager: pick('fileManager'),
    diffOpenMode: 'quarn',
    mergeOpenMode: 'quarn',
  };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const modeOf = (value: unknown): OpenMode => (value === 'external' ? 'external' : 'quarn');

function loadEntry(kind: ToolKind, stored: unknown, fallback: ToolConfig): ToolConfig {
  if (!isRecord(stored)) return { ...fallback, args: [...fallback.args] };
  const program =
    typeof stored.program === 'string' && stored.program.trim() !== ''
      ? stored.program
      : fallback.program;
  const preset =
    typeof stored.preset === 'string' && stored.preset !== '' ? stored.preset : fallback.preset;
  const entry = catalogueEntry(kind, preset);
  let args: string[];
  if (entry) args = [...entry.args];
  else if (Array.isArray(stored.args))
    args = stored.args
      .filter((arg): arg is string => typeof arg === 'string')
      .slice(0, ARGUMENT_LIMIT);
  else args = [...fallback.args];
  return { preset, program, args };
}

// The stored configuration as read at start: a catalogue preset always takes
// the catalogue's arguments again, a custom or unknown preset keeps its own.
export function loadToolConfig(stored: unknown): ExternalToolConfig {
  const fallback = defaultToolConfig([]);
  if (!isRecord(stored)) return fallback;
  return {
    editor: loadEntry('editor', stored.editor, fallback.editor),
    diff: loadEntry('diff', stored.diff, fallback.diff),
    merge: loadEntry('merge', stored.merge, fallback.merge),
    terminal: loadEntry('terminal', stored.terminal, fallback.terminal),
    fileManager: loadEntry('fileManager', stored.fileManager, fallback.fileManager),
    diffOpenMode: modeOf(stored.diffOpenMode),
    mergeOpenMode: modeOf(stored.mergeOpenMode),
  };
}

// A detection at start: a saved configuration only takes the detected paths
// of its detected presets; an unsaved one becomes the detected defaults.
export function applyDetection(
  config: ExternalToolConfig,
  userSaved: boolean,
  detected: readonly DetectedExternalTool[],
): ExternalToolConfig {
  if (!userSaved) return defaultToolConfig(detected);
  const next = copyConfig(config);
  for (const kind of TOOL_KINDS) {
    const tool = next[kind];
    if (tool.preset === CUSTOM) continue;
    const found = detectedFor(detected, kind, tool.preset);
    if (found) next[kind] = { ...tool, program: found.program };
  }
  return next;
}

export function copyConfig(config: ExternalToolConfig): ExternalToolConfig {
  const copy = { ...config };
  for (const kind of TOOL_KINDS) copy[kind] = { ...config[kind], args: [...config[kind].args] };
  return copy;
}

export function isAvailable(
  kind: ToolKind,
  tool: ToolConfig,
  detected: readonly DetectedExternalTool[],
): boolean {
  if (tool.preset === CUSTOM) return tool.program.trim() !== '';
  const entry = catalogueEntry(kind, tool.preset);
  if (!entry) return false;
  return entry.builtIn === true || detectedFor(detected, kind, entry.id) !== undefined;
}

function lastComponent(path: string): string {
  return path.split(/[/\\]/).pop() ?? '';
}

// The name busy labels and the toolbar show.
export function displayName(
  kind: ToolKind,
  tool: ToolConfig,
  detected: readonly DetectedExternalTool[],
): string {
  if (tool.preset === CUSTOM) return lastComponent(tool.program) || tool.program;
  return (
    detectedFor(detected, kind, tool.preset)?.label ??
    catalogueEntry(kind, tool.preset)?.label ??
    tool.program
  );
}

// The name the tools page shows; null for a custom tool without a program,
// which the page names in its own language.
export function pageName(kind: ToolKind, tool: ToolConfig): string | null {
  if (tool.preset === CUSTOM) return lastComponent(tool.program) || null;
  return catalogueEntry(kind, tool.preset)?.label ?? tool.program;
}

export type ToolStatus = 'manual' | 'missing' | 'available' | 'undetected';

export function toolStatus(
  kind: ToolKind,
  tool: ToolConfig,
  detected: readonly DetectedExternalTool[],
): ToolStatus {
  if (tool.preset === CUSTOM) return tool.program.trim() === '' ? 'missing' : 'manual';
  return isAvailable(kind, tool, detected) ? 'available' : 'undetected';
}

// The select's two groups: available presets first, then the others.
export function presetGroups(
  kind: ToolKind,
  detected: readonly DetectedExternalTool[],
): { installed: ToolPreset[]; others: ToolPreset[] } {
  const installed: ToolPreset[] = [];
  const others: ToolPreset[] = [];
  for (const entry of CATALOGUE[kind]) {
    const tool = { preset: entry.id, program: entry.program, args: [] };
    (isAvailable(kind, tool, detected) ? installed : others).push(entry);
  }
  return { installed, others };
}

// Editing rules of the tools page.
export function choosePreset(
  kind: ToolKind,
  tool: ToolConfig,
  id: string,
  detected: readonly DetectedExternalTool[],
): ToolConfig {
  if (id === CUSTOM) return { ...tool, preset: CUSTOM };
  const entry = catalogueEntry(kind, id);
  return entry ? fromPreset(kind, entry, detected) : tool;
}

export function withProgram(tool: ToolConfig, program: string): ToolConfig {
  return { ...tool, preset: CUSTOM, program };
}

export function argumentsFromText(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

export function withArguments(tool: ToolConfig, text: string): ToolConfig {
  return { ...tool, preset: CUSTOM, args: argumentsFromText(text) };
}

// What the launch commands take, and the diff and merge views' view of it.
export function toolLaunch(tool: {
  program: string;
  args: readonly string[];
}): ExternalToolCommand {
  return { program: tool.program, args: [...tool.args] };
}

export interface ToolSettings {
  diffOpenMode: OpenMode;
  mergeOpenMode: OpenMode;
  diff: ToolConfig;
  merge: ToolConfig;
  diffName: string;
  mergeName: string;
}

export function toolSettings(
  config: ExternalToolConfig,
  detected: readonly DetectedExternalTool[],
): ToolSettings {
  return {
    diffOpenMode: config.diffOpenMode,
    mergeOpenMode: config.mergeOpenMode,
    diff: config.diff,
    merge: config.merge,
    diffName: displayName('diff', config.diff, detected),
    mergeName: displayName('merge', config.merge, detected),
  };
}
