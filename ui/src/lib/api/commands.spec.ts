import { describe, expect, expectTypeOf, it } from 'vitest';
import {
  type ArgsOf,
  callWith,
  COMMANDS,
  type CommandName,
  commandArgs,
  type ResultOf,
} from './commands';

// A declaration without its type arguments reads as `unknown` and would leave
// its callers unchecked.
type Untyped = {
  [K in CommandName]: unknown extends ArgsOf<K> | ResultOf<K> ? K : never;
}[CommandName];

describe('the command table', () => {
  it('names every command the interface calls', () => {
    expect(Object.keys(COMMANDS)).toHaveLength(149);
    expect(COMMANDS).not.toHaveProperty('open_repository');
    expect(COMMANDS).not.toHaveProperty('compare_file_to_head');
  });

  it('declares every command with its argument and result types', () => {
    expectTypeOf<Untyped>().toBeNever();
  });

  it.each<[CommandName, Record<string, unknown>, Record<string, unknown>]>([
    ['list_commits', { path: '/r' }, { path: '/r', limit: 100, skip: 0 }],
    ['list_commits', { path: '/r', limit: 51, skip: 50 }, { path: '/r', limit: 51, skip: 50 }],
    ['open_repository_bundle', { path: '/r' }, { path: '/r', commitLimit: 100 }],
    [
      'open_repository_bundle',
      { path: '/r', withFiles: false },
      { path: '/r', commitLimit: 100, withFiles: false },
    ],
    [
      'create_tag',
      { path: '/r', name: 'v1', message: '  ' },
      { path: '/r', name: 'v1', target: null, message: null },
    ],
    [
      'create_tag',
      { path: '/r', name: 'v1', message: ' note ' },
      { path: '/r', name: 'v1', target: null, message: 'note' },
    ],
    [
      'pull',
      { path: '/r', remote: '' },
      {
        path: '/r',
        username: null,
        password: null,
        strategy: 'merge',
        remote: null,
        branch: null,
        allowUnrelatedHistories: false,
      },
    ],
    [
      'stash_push',
      { path: '/r', paths: [] },
      { path: '/r', message: null, includeUntracked: true, paths: null },
    ],
    [
      'stash_drop',
      { path: '/r', selector: 'stash@{1}' },
      { path: '/r', selector: 'stash@{1}', hash: null },
    ],
    ['amend_commit', { path: '/r', message: ' fix ' }, { path: '/r', message: 'fix' }],
    ['init_repository', { path: '/r' }, { path: '/r', initialBranch: 'main' }],
    [
      'init_repository',
      { path: '/r', initialBranch: 'trunk' },
      { path: '/r', initialBranch: 'trunk' },
    ],
    [
      'list_file_history',
      { path: '/r', file: 'a' },
      { path: '/r', file: 'a', limit: 100, requestId: null },
    ],
    [
      'set_branch_upstream',
      { path: '/r', branch: 'b', upstream: '' },
      { path: '/r', branch: 'b', upstream: null },
    ],
    [
      'add_worktree',
      { path: '/r', worktreePath: '/w', options: { newBranch: 'x' } },
      {
        path: '/r',
        worktreePath: '/w',
        branch: null,
        newBranch: 'x',
        startPoint: null,
        detached: false,
        lock: false,
      },
    ],
    ['commit_ai_review', { path: '/r', provider: 'openai' }, { path: '/r', provider: 'openai' }],
    [
      'launch_external_diff',
      { path: '/r', file: 'a', command: { program: 'meld', args: [] } },
      { path: '/r', file: 'a', command: { program: 'meld', args: [] }, scope: 'head' },
    ],
  ])('%s sends its keys with the defaults applied', (name, given, sent) => {
    expect(commandArgs(name, given)).toStrictEqual(sent);
  });

  it('sends commands without arguments with none, and refuses the telemetry commands', async () => {
    const sent: unknown[] = [];
    const invoke = (command: string, args?: Record<string, unknown>) => {
      sent.push([command, args]);
      return Promise.resolve(null);
    };
    await callWith(invoke, 'take_startup_repository');
    expect(sent).toEqual([['take_startup_repository', undefined]]);
    await expect(callWith(invoke, 'set_telemetry_enabled', { enabled: true })).rejects.toMatch(
      'command client',
    );
  });
});
