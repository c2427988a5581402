import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { DetectedExternalTool } from '../api/types';
import { useStore } from '../logic/storage';
import { defaultToolConfig } from '../logic/tools';
import { memoryStore } from '../testing/shell';
import { BusyState } from './busy.svelte';
import { ExternalTools } from './externalTools.svelte';

const MELD: DetectedExternalTool = {
  id: 'meld',
  label: 'Meld',
  program: '/usr/bin/meld',
  kinds: ['diff', 'merge'],
};

type Answer = (args: Record<string, unknown>) => Promise<unknown>;

let store: Map<string, string>;
beforeEach(() => (store = memoryStore()));
afterEach(() => useStore(undefined));

function harness(answers: Record<string, Answer>, path = '/repo') {
  const sent: [string, Record<string, unknown>][] = [];
  const busy = new BusyState();
  const tools = new ExternalTools({
    call: callerFor((command, args) => {
      sent.push([command, args ?? {}]);
      return answers[command]?.(args ?? {}) ?? Promise.resolve(null);
    }),
    busy,
    activePath: () => path,
    hasRepository: () => path !== '',
  });
  tools.load();
  return { tools, busy, sent };
}

describe('detection', () => {
  it('at start replaces an unsaved configuration; again only refreshes the list', async () => {
    let found = [MELD];
    const { tools } = harness({ detect_external_tools: () => Promise.resolve(found) });
    await tools.detect(true);
    expect(tools.config.diff.program).toBe('/usr/bin/meld');
    found = [];
    await tools.detect(false);
    expect(tools.detected).toEqual([]);
    expect(tools.config.diff.program).toBe('/usr/bin/meld');
    expect(store.size).toBe(0);
  });

  it('keeps a saved configuration’s choices', async () => {
    store.set(
      'pelvark.externalTools.v1',
      JSON.stringify({ diff: { preset: 'kdiff3', program: 'kdiff3' } }),
    );
    const { tools } = harness({ detect_external_tools: () => Promise.resolve([MELD]) });
    expect(tools.userSaved).toBe(true);
    await tools.detect(true);
    expect(tools.config.diff.preset).toBe('kdiff3');
    expect(tools.config.merge.preset).toBe('beyond-compare');
  });

  it('applies the detection at start even when a later one answered first', async () => {
    const answers: ((found: DetectedExternalTool[]) => void)[] = [];
    const { tools } = harness({
      detect_external_tools: () => new Promise((done) => answers.push(done)),
    });
    const atStart = tools.detect(true);
    const again = tools.detect(false);
    answers[1]([]);
    await again;
    answers[0]([MELD]);
    await atStart;
    expect(tools.config.merge.program).toBe('/usr/bin/meld');
    expect(tools.detected).toEqual([]);
    expect(tools.detecting).toBe(false);
  });

  it('marks detection unavailable after a failure', async () => {
    const { tools } = harness({
      detect_external_tools: () => Promise.reject('External tool detection failed: no PATH'),
    });
    await tools.detect(true);
    expect([tools.detected, tools.detectionFailed, tools.detecting]).toEqual([[], true, false]);
    expect(tools.config).toEqual(defaultToolConfig([]));
  });
});

describe('launching', () => {
  it('opens the repository and a file in the editor', async () => {
    const { tools, sent } = harness({});
    await tools.openRepositoryInEditor();
    await tools.openFileInEditor('src/main.c');
    expect(sent).toEqual([
      [
        'launch_external_tool',
        {
          path: '/repo',
          file: null,
          command: { program: 'code', args: ['--new-window', '{file}'] },
        },
      ],
      [
        'launch_external_tool',
        {
          path: '/repo',
          file: 'src/main.c',
          command: { program: 'code', args: ['--new-window', '{file}'] },
        },
      ],
    ]);
  });

  it('falls back to the desktop’s file manager and shows only its failure', async () => {
    const { tools, busy, sent } = harness({
      launch_external_tool: () => Promise.reject('Could not launch external tool: not found'),
      open_repo_in_explorer: () => Promise.reject('Could not launch file manager: gone'),
    });
    await tools.openFileManager();
    expect(sent.map(([command]) => command)).toEqual([
      'launch_external_tool',
      'open_repo_in_explorer',
    ]);
    expect(busy.errorMessage).toBe('Could not launch file manager: gone');
  });

  it('shows a terminal failure and does nothing while busy or without a repository', async () => {
    const failing = {
      launch_external_tool: () => Promise.reject('Could not launch external tool: x'),
    };
    const { tools, busy, sent } = harness(failing);
    await tools.openTerminal();
    expect(busy.errorMessage).toBe('Could not launch external tool: x');
    busy.operation = 'Pulling';
    await tools.openTerminal();
    expect(sent).toHaveLength(1);
    const empty = harness(failing, '');
    await empty.tools.openFileManager();
    expect(empty.sent).toEqual([]);
  });
});
