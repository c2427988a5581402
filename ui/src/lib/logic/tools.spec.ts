import { describe, expect, it } from 'vitest';
import type { DetectedExternalTool } from '../api/types';
import {
  applyDetection,
  ARGUMENT_LIMIT,
  argumentsFromText,
  CATALOGUE,
  choosePreset,
  defaultToolConfig,
  displayName,
  isAvailable,
  loadToolConfig,
  pageName,
  presetGroups,
  TOOL_KINDS,
  type ToolConfig,
  toolStatus,
  withArguments,
  withProgram,
} from './tools';

const found = (id: string, kinds: string[], program = `/opt/${id}/bin/${id}`, label = id) =>
  ({ id, label, program, kinds }) satisfies DetectedExternalTool;

const MELD = found('meld', ['diff', 'merge'], '/usr/bin/meld', 'Meld');
const CODE = found('vscode', ['editor', 'diff', 'merge'], '/usr/bin/code', 'Visual Studio Code');
const KITTY = found('kitty-terminal', ['terminal'], '/usr/bin/kitty', 'kitty');

describe('catalogue', () => {
  it('keeps the kinds in order with their preset lists', () => {
    expect(Object.keys(CATALOGUE)).toEqual([...TOOL_KINDS]);
    expect(CATALOGUE.editor.map((entry) => entry.id)).toEqual([
      'vscode',
      'vscode-insiders',
      'cursor',
      'windsurf',
      'vscodium',
      'zed',
      'sublime-text',
      'intellij-idea',
      'webstorm',
      'pycharm',
      'phpstorm',
      'rider',
      'clion',
      'rustrover',
      'goland',
      'neovim',
      'vim',
      'emacs',
      'lapce',
      'kate',
      'gedit',
      'geany',
      'helix',
    ]);
    expect(CATALOGUE.diff).toHaveLength(19);
    expect(CATALOGUE.merge).toHaveLength(17);
    expect(CATALOGUE.terminal).toHaveLength(8);
    expect(CATALOGUE.fileManager.filter((entry) => entry.builtIn).map((entry) => entry.id)).toEqual(
      ['system-file-manager'],
    );
  });

  // Every preset's argument list, as the launch command receives it.
  it.each([
    ['editor', 'vscode', 'code', '--new-window {file}'],
    ['diff', 'cursor', 'cursor', '--new-window --wait --diff {left} {right}'],
    ['merge', 'vscodium', 'codium', '--new-window --wait --merge {ours} {theirs} {base} {result}'],
    ['diff', 'zed', 'zed', '--wait --new --diff {left} {right}'],
    ['editor', 'rustrover', 'rustrover', '{file}'],
    ['merge', 'rustrover', 'rustrover', 'merge {ours} {theirs} {base} {result}'],
    ['diff', 'meld', 'meld', '{left} {right}'],
    ['merge', 'meld', 'meld', '--auto-merge {ours} {base} {theirs} --output={result}'],
    ['merge', 'beyond-compare', 'bcompare', '-solo {ours} {theirs} {base} -mergeoutput={result}'],
    ['merge', 'p4merge', 'p4merge', '{base} {theirs} {ours} {result}'],
    ['merge', 'kdiff3', 'kdiff3', '{base} {ours} {theirs} -o {result}'],
    ['terminal', 'wezterm', 'wezterm', 'start --cwd {repo}'],
    ['terminal', 'x-terminal', 'x-terminal-emulator', '--working-directory={repo}'],
    ['fileManager', 'double-commander', 'doublecmd', '{repo}'],
  ] as const)('%s %s runs %s %s', (kind, id, program, args) => {
    const entry = CATALOGUE[kind].find((preset) => preset.id === id);
    expect(entry?.program).toBe(program);
    expect(entry?.args.join(' ')).toBe(args);
  });
});

describe('default configuration', () => {
  it('with nothing detected takes each kind’s first or built-in preset', () => {
    const config = defaultToolConfig([]);
    expect(config.editor).toEqual({
      preset: 'vscode',
      program: 'code',
      args: ['--new-window', '{file}'],
    });
    expect(config.diff.preset).toBe('beyond-compare');
    expect(config.merge).toMatchObject({ preset: 'beyond-compare', program: 'bcompare' });
    expect(config.terminal).toMatchObject({ preset: 'x-terminal', program: 'x-terminal-emulator' });
    expect(config.fileManager).toMatchObject({
      preset: 'system-file-manager',
      program: 'xdg-open',
    });
    expect([config.diffOpenMode, config.mergeOpenMode]).toEqual(['quarn', 'quarn']);
  });

  it('with meld alone takes meld for diff and merge with its path', () => {
    const config = defaultToolConfig([MELD]);
    expect(config.diff).toEqual({
      preset: 'meld',
      program: '/usr/bin/meld',
      args: ['{left}', '{right}'],
    });
    expect(config.merge.program).toBe('/usr/bin/meld');
    expect(config.editor.program).toBe('code');
  });

  it('with a full set takes the first detected of each kind', () => {
    const nautilus = found('nautilus', ['fileManager']);
    const config = defaultToolConfig([MELD, KITTY, nautilus, CODE]);
    expect(config.editor).toMatchObject({ preset: 'vscode', program: '/usr/bin/code' });
    // Beyond Compare is not there, so meld comes first; the built-in file
    // manager stays ahead of a detected one.
    expect(config.diff.preset).toBe('meld');
    expect(config.terminal).toMatchObject({ preset: 'kitty-terminal', program: '/usr/bin/kitty' });
    expect(config.fileManager.preset).toBe('system-file-manager');
  });

  it('does not take a tool for a kind it was not detected for', () => {
    const zedEditorOnly = found('zed', ['editor']);
    expect(defaultToolConfig([zedEditorOnly]).diff.preset).toBe('beyond-compare');
  });
});

describe('loading the stored configuration', () => {
  const custom = (args: unknown): ToolConfig =>
    ({ preset: 'custom', program: '/opt/ed', args }) as ToolConfig;

  it.each([
    ['nothing stored', undefined],
    ['a list', [1, 2]],
    ['a text', 'editor'],
    ['null', null],
  ])('gives the default for %s', (_, stored) => {
    expect(loadToolConfig(stored)).toEqual(defaultToolConfig([]));
  });

  it('gives catalogue presets their own arguments back', () => {
    const config = loadToolConfig({
      editor: { preset: 'vscode', program: '/usr/bin/code', args: ['--reuse-window', '{file}'] },
      merge: { preset: 'meld', program: 'meld', args: [] },
    });
    expect(config.editor).toEqual({
      preset: 'vscode',
      program: '/usr/bin/code',
      args: ['--new-window', '{file}'],
    });
    expect(config.merge.args).toEqual(CATALOGUE.merge[1].args);
  });

  it('keeps a custom tool’s texts, the first 64 of them', () => {
    const many = Array.from({ length: 70 }, (_, index) => `a${index}`);
    const config = loadToolConfig({
      editor: custom(['-x', 7, null, '{file}']),
      terminal: custom(many),
    });
    expect(config.editor.args).toEqual(['-x', '{file}']);
    expect(config.terminal.args).toEqual(many.slice(0, ARGUMENT_LIMIT));
  });

  it('keeps an unknown preset with its program and arguments', () => {
    const config = loadToolConfig({
      diff: { preset: 'difftastic', program: 'difft', args: ['{left}'] },
    });
    expect(config.diff).toEqual({ preset: 'difftastic', program: 'difft', args: ['{left}'] });
    expect(toolStatus('diff', config.diff, [])).toBe('undetected');
    expect(pageName('diff', config.diff)).toBe('difft');
  });

  it('fills blanks from the default and reads the open modes', () => {
    const config = loadToolConfig({
      editor: { preset: '', program: '   ' },
      terminal: { preset: 'custom', program: 'foot' },
      diffOpenMode: 'external',
      mergeOpenMode: 'other',
    });
    expect(config.editor).toEqual(defaultToolConfig([]).editor);
    expect(config.terminal.args).toEqual(['--working-directory={repo}']);
    expect([config.diffOpenMode, config.mergeOpenMode]).toEqual(['external', 'quarn']);
  });
});

describe('detection', () => {
  it('replaces an unsaved configuration by the detected defaults', () => {
    const saved = loadToolConfig({ diffOpenMode: 'external' });
    expect(applyDetection(saved, false, [MELD])).toEqual(defaultToolConfig([MELD]));
  });

  it('gives a saved configuration only the detected paths of its presets', () => {
    const saved = loadToolConfig({
      editor: { preset: 'vscode', program: 'code' },
      diff: { preset: 'custom', program: 'meld', args: ['{left}'] },
      merge: { preset: 'meld', program: 'meld' },
      diffOpenMode: 'external',
    });
    const next = applyDetection(saved, true, [MELD, CODE]);
    expect(next.editor.program).toBe('/usr/bin/code');
    expect(next.diff).toEqual(saved.diff);
    expect(next.merge.program).toBe('/usr/bin/meld');
    expect(next.terminal).toEqual(saved.terminal);
    expect(next.diffOpenMode).toBe('external');
  });
});

describe('names and availability', () => {
  it.each([
    ['custom path', { preset: 'custom', program: '/opt/tools/my-edit', args: [] }, [], 'my-edit'],
    [
      'custom windows path',
      { preset: 'custom', program: 'C:\\bin\\ed.exe', args: [] },
      [],
      'ed.exe',
    ],
    ['custom ending in a slash', { preset: 'custom', program: '/opt/x/', args: [] }, [], '/opt/x/'],
    [
      'detected label',
      { preset: 'vscode', program: 'code', args: [] },
      [CODE],
      'Visual Studio Code',
    ],
    ['catalogue label', { preset: 'zed', program: 'zed', args: [] }, [], 'Zed'],
    ['unknown preset', { preset: 'nova', program: 'nova-ed', args: [] }, [], 'nova-ed'],
  ] as const)('display name of a %s', (_, tool, detected, name) => {
    expect(displayName('editor', { ...tool, args: [] }, detected)).toBe(name);
  });

  it('names a custom tool without a program on the page by the page’s own text', () => {
    expect(pageName('editor', { preset: 'custom', program: '', args: [] })).toBeNull();
    expect(pageName('merge', { preset: 'meld', program: '/usr/bin/meld', args: [] })).toBe('Meld');
  });

  it.each([
    ['custom with a program', 'editor', { preset: 'custom', program: 'ed' }, [], true, 'manual'],
    ['custom without one', 'editor', { preset: 'custom', program: '  ' }, [], false, 'missing'],
    [
      'built-in file manager',
      'fileManager',
      { preset: 'system-file-manager', program: 'xdg-open' },
      [],
      true,
      'available',
    ],
    ['detected preset', 'diff', { preset: 'meld', program: 'meld' }, [MELD], true, 'available'],
    [
      'preset not detected',
      'diff',
      { preset: 'kdiff3', program: 'kdiff3' },
      [MELD],
      false,
      'undetected',
    ],
    [
      'detected for another kind',
      'terminal',
      { preset: 'meld', program: 'meld' },
      [MELD],
      false,
      'undetected',
    ],
  ] as const)('%s', (_, kind, tool, detected, available, status) => {
    const config = { ...tool, args: [] };
    expect(isAvailable(kind, config, detected)).toBe(available);
    expect(toolStatus(kind, config, detected)).toBe(status);
  });

  it('groups the installed presets first', () => {
    const groups = presetGroups('fileManager', [found('thunar', ['fileManager'])]);
    expect(groups.installed.map((entry) => entry.id)).toEqual(['system-file-manager', 'thunar']);
    expect(groups.others).toHaveLength(5);
  });
});

describe('editing rules', () => {
  const tool: ToolConfig = {
    preset: 'vscode',
    program: '/usr/bin/code',
    args: ['--new-window', '{file}'],
  };

  it('takes a preset with the detected program or its own, and a copy of its arguments', () => {
    expect(choosePreset('merge', tool, 'meld', [MELD])).toEqual({
      preset: 'meld',
      program: '/usr/bin/meld',
      args: [...CATALOGUE.merge[1].args],
    });
    const chosen = choosePreset('editor', tool, 'kate', []);
    expect(chosen).toEqual({ preset: 'kate', program: 'kate', args: ['--new', '{file}'] });
    chosen.args.push('x');
    expect(CATALOGUE.editor.find((entry) => entry.id === 'kate')?.args).toHaveLength(2);
  });

  it('keeps program and arguments when turning custom', () => {
    expect(choosePreset('editor', tool, 'custom', [])).toEqual({ ...tool, preset: 'custom' });
  });

  it('turns custom on typing, with trimmed argument lines and no empty ones', () => {
    expect(withProgram(tool, '/opt/ed')).toEqual({ ...tool, preset: 'custom', program: '/opt/ed' });
    expect(withArguments(tool, '  --a  \n\n\t\n{file} \r\n')).toEqual({
      ...tool,
      preset: 'custom',
      args: ['--a', '{file}'],
    });
    expect(argumentsFromText('')).toEqual([]);
  });
});
