// The diff and merge tools the user configured, as the launch commands take
// them. Nothing stored means the built-in views.
import type { ExternalToolCommand } from '../api/types';

export type OpenMode = 'quarn' | 'external';

export interface ToolChoice {
  program: string;
  args: string[];
}

export interface ToolSettings {
  diffOpenMode: OpenMode;
  mergeOpenMode: OpenMode;
  diff: ToolChoice;
  merge: ToolChoice;
  diffName: string;
  mergeName: string;
  editor: ToolChoice;
  editorName: string;
}

const DEFAULT_DIFF: ToolChoice = { program: 'meld', args: ['{left}', '{right}'] };
const DEFAULT_EDITOR: ToolChoice = { program: 'code', args: ['--new-window', '{file}'] };
const DEFAULT_MERGE: ToolChoice = {
  program: 'meld',
  args: ['{ours}', '{base}', '{theirs}', '--output', '{result}'],
};

function choiceOf(value: unknown, fallback: ToolChoice): ToolChoice {
  if (typeof value !== 'object' || value === null) return fallback;
  const record = value as Record<string, unknown>;
  const program = typeof record.program === 'string' ? record.program.trim() : '';
  const args = Array.isArray(record.args)
    ? record.args.filter((arg) => typeof arg === 'string')
    : [];
  return program === '' ? fallback : { program, args };
}

const modeOf = (value: unknown): OpenMode => (value === 'external' ? 'external' : 'quarn');

function nameOf(choice: ToolChoice, fallback: string): string {
  const program = choice.program.split('/').pop() ?? '';
  return program === '' ? fallback : program;
}

export function toolSettings(stored: Record<string, unknown> | null): ToolSettings {
  const diff = choiceOf(stored?.diff, DEFAULT_DIFF);
  const merge = choiceOf(stored?.merge, DEFAULT_MERGE);
  const editor = choiceOf(stored?.editor, DEFAULT_EDITOR);
  return {
    diffOpenMode: modeOf(stored?.diffOpenMode),
    mergeOpenMode: modeOf(stored?.mergeOpenMode),
    diff,
    merge,
    diffName: stored ? nameOf(diff, 'diff tool') : 'diff tool',
    mergeName: stored ? nameOf(merge, 'merge tool') : 'merge tool',
    editor,
    editorName: stored ? nameOf(editor, 'Editor') : 'Editor',
  };
}

export function toolLaunch(choice: ToolChoice): ExternalToolCommand {
  return { program: choice.program, args: [...choice.args] };
}
