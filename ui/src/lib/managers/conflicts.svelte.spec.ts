import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ConflictFile, RepoStatus } from '../api/types';
import { CANCELLED } from '../logic/confirm';
import { useStore } from '../logic/storage';
import { defaultToolConfig, toolSettings } from '../logic/tools';
import { memoryStore, repoBundle, repoStatus, shellHarness } from '../testing/shell';
import { ConflictState } from './conflicts.svelte';

beforeEach(() => void memoryStore());
afterEach(() => useStore(undefined));

const conflicted = (root: string, paths: string[]): RepoStatus => ({
  ...repoStatus(root),
  clean: false,
  merge_in_progress: true,
  files: paths.map((path) => ({ path, old_path: null, staged: null, unstaged: 'conflicted' })),
});

const conflict = (path: string, content: string): ConflictFile => ({
  path,
  content,
  ours: 'ours',
  theirs: 'theirs',
  base: 'base',
  binary: false,
  ours_size: 4,
  theirs_size: 6,
});

describe('the external merge tool', () => {
  it('opens on the conflict view and on a selected file, then reads the file and status again', async () => {
    let merged = '<<<<<<<';
    const shell = shellHarness({
      open_repository_bundle: () =>
        Promise.resolve({ ...repoBundle('/r'), status: conflicted('/r', ['a.txt', 'b.txt']) }),
      read_conflict: (args) => Promise.resolve(conflict(String(args.file), merged)),
      launch_external_merge: () => {
        merged = 'resolved';
        return Promise.resolve(null);
      },
      get_status: () => Promise.resolve(conflicted('/r', ['b.txt'])),
    });
    await shell.repository.open('/r');
    const config = { ...defaultToolConfig([]), mergeOpenMode: 'external' as const };
    const conflicts = new ConflictState({
      call: shell.call,
      busy: shell.busy,
      repository: shell.repository,
      ask: () => Promise.resolve(CANCELLED),
      tools: () => toolSettings(config, []),
      abortRequest: () => ({ title: '', message: '' }),
    });
    shell.sent.length = 0;
    const opening = conflicts.openResolver();
    expect(shell.busy.operation).toBe('Opening a.txt in Beyond Compare');
    await opening;
    expect(shell.sent.map(([command]) => command).slice(0, 4)).toEqual([
      'read_conflict',
      'launch_external_merge',
      'read_conflict',
      'get_status',
    ]);
    expect(shell.commands('launch_external_merge')[0][1]).toEqual({
      path: '/r',
      file: 'a.txt',
      command: {
        program: 'bcompare',
        args: ['-solo', '{ours}', '{theirs}', '{base}', '-mergeoutput={result}'],
      },
    });
    expect(conflicts.conflict?.content).toBe('resolved');
    expect(shell.repository.status?.files.map((file) => file.path)).toEqual(['b.txt']);

    await conflicts.selectFile('b.txt');
    expect(shell.commands('launch_external_merge').map(([, args]) => args.file)).toEqual([
      'a.txt',
      'b.txt',
    ]);
    expect(conflicts.target).toBe('b.txt');
  });
});
