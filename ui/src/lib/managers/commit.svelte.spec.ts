import { describe, expect, it } from 'vitest';
import type { Caller } from '../api/commands';
import type { CommitInfo, RepoStatus, StatusFile } from '../api/types';
import { CANCELLED, type ConfirmRequest, type ConfirmResult } from '../logic/confirm';
import { BusyState } from './busy.svelte';
import { CommitState } from './commit.svelte';
import { WorkingTreeActions } from './workingTree.svelte';

const file = (
  path: string,
  staged: StatusFile['staged'],
  unstaged: StatusFile['unstaged'] = null,
  old_path: string | null = null,
): StatusFile => ({ path, old_path, staged, unstaged });

function status(files: StatusFile[]): RepoStatus {
  return {
    repo_path: '/repo',
    current_branch: 'main',
    upstream: null,
    ahead: 0,
    behind: 0,
    files,
    clean: files.length === 0,
    rebase_in_progress: false,
    cherry_pick_in_progress: false,
    merge_in_progress: false,
  };
}

const commitOf = (refs: string[], parents: number): CommitInfo => ({
  hash: 'h'.repeat(40),
  short_hash: 'hhhhhhh',
  summary: 's',
  author_name: 'A',
  author_email: 'a@example.com',
  date: '2026-01-01T00:00:00Z',
  refs,
  parents: Array.from({ length: parents }, (_, n) => String(n).repeat(40)),
  files: [],
  has_note: false,
});

// A stand-in backend that records calls and answers from a table.
function setup(
  files: StatusFile[],
  answer: (name: string, args: Record<string, unknown>) => unknown,
  commits: CommitInfo[] = [commitOf(['HEAD -> main'], 1)],
  ask: (request: ConfirmRequest) => Promise<ConfirmResult> = () => Promise.resolve(CANCELLED),
) {
  const calls: [string, Record<string, unknown>][] = [];
  const call = ((name: string, args: Record<string, unknown> = {}) => {
    calls.push([name, args]);
    try {
      return Promise.resolve(answer(name, args));
    } catch (failure) {
      return Promise.reject(failure);
    }
  }) as unknown as Caller;
  const repository = {
    activePath: '/repo',
    status: status(files),
    hasRepository: true,
    commits,
    applied: 0,
    apply(next: RepoStatus) {
      this.status = next;
      this.applied++;
    },
    refresh: () => Promise.resolve(),
    isActive: () => true,
  };
  const busy = new BusyState();
  const commit = new CommitState({
    call,
    busy,
    repository,
    ask,
    ai: () => ({
      provider: 'custom',
      openaiModel: 'o',
      anthropicModel: 'a',
      customModel: 'local-model',
      customBaseUrl: 'http://127.0.0.1:9/v1',
    }),
    undoRequest: (merge: boolean) => ({ title: merge ? 'merge' : 'plain', message: '' }),
  });
  return { calls, commit, busy, repository };
}

describe('applying a split plan', () => {
  const files = [file('a.ts', 'modified'), file('lib/new.ts', 'renamed', null, 'lib/old.ts')];
  const plan = {
    summary: '',
    groups: [
      { message: ' First ', reason: '', files: ['a.ts'] },
      { message: 'Second', reason: '', files: ['lib/new.ts'] },
    ],
  };

  it('stops at the failing commit and says how many were made', async () => {
    let commits = 0;
    const { calls, commit, busy } = setup(files, (name) => {
      if (name === 'commit' && ++commits === 2) throw new Error('Git command failed: hook refused');
      return status(files);
    });
    await commit.applyPlan(plan);
    expect(busy.errorMessage).toBe(
      '1 of 2 commits were created. Remaining changes are preserved and can be staged again. ' +
        'Git command failed: hook refused',
    );
    expect(calls.map(([name, args]) => [name, args.files ?? args.message])).toEqual([
      ['unstage_files', ['a.ts', 'lib/old.ts', 'lib/new.ts']],
      ['stage_files', ['a.ts']],
      ['commit', 'First'],
      ['stage_files', ['lib/old.ts', 'lib/new.ts']],
      ['commit', 'Second'],
    ]);
    expect(commit.splitting).toBe(false);
    // The made commit cannot be offered again; the failed one's message stays.
    expect([commit.planShown, commit.plan, commit.message]).toEqual([false, null, 'Second']);
  });

  it('refuses a plan whose files no longer match the staged set', async () => {
    const { calls, commit, busy } = setup([file('a.ts', 'modified')], () => null);
    await commit.applyPlan(plan);
    expect(busy.errorMessage).toMatch(/^The staged files changed/);
    expect(calls).toEqual([]);
  });
});

describe('AI requests', () => {
  it('sends the custom provider with its key and base URL, notes from the editor', async () => {
    const { calls, commit } = setup([file('a.ts', 'modified')], (name) =>
      name === 'cred_load' ? { username: '', password: 'sk-test' } : 'Generated message',
    );
    commit.message = '  fix the parser ';
    await commit.generate();
    expect(calls[1]).toEqual([
      'commit_ai_generate',
      {
        path: '/repo',
        provider: 'custom',
        model: 'local-model',
        apiKey: 'sk-test',
        baseUrl: 'http://127.0.0.1:9/v1',
        notes: 'fix the parser',
      },
    ]);
    expect(commit.message).toBe('Generated message');
  });

  it('keeps text typed while the message was generated', async () => {
    let release: (text: string) => void = () => undefined;
    const { commit } = setup([file('a.ts', 'modified')], (name) =>
      name === 'cred_load' ? null : new Promise<string>((done) => (release = done)),
    );
    const running = commit.generate();
    await Promise.resolve();
    await Promise.resolve();
    commit.message = 'typed meanwhile';
    release('Generated');
    await running;
    expect(commit.message).toBe('typed meanwhile');
    expect(commit.generating).toBe(false);
  });
});

describe('discarding from the changes panel', () => {
  it('asks first and "Discard all" calls restore_files per side', async () => {
    const files = [file('a.ts', 'modified', 'modified'), file('b.ts', null, 'untracked')];
    const { calls, busy, repository } = setup(files, () => status([]));
    const actions = new WorkingTreeActions({
      call: ((name: string, args: Record<string, unknown>) => {
        calls.push([name, args]);
        return Promise.resolve(status([]));
      }) as unknown as Caller,
      busy,
      repository,
      ask: () => Promise.resolve(CANCELLED),
      tools: () => ({
        diffOpenMode: 'quarn',
        mergeOpenMode: 'quarn',
        diff: { preset: 'meld', program: 'meld', args: [] },
        merge: { preset: 'meld', program: 'meld', args: [] },
        diffName: 'diff tool',
        mergeName: 'merge tool',
        editor: { program: 'code', args: [] },
        editorName: 'Editor',
      }),
      texts: { stash: () => ({ title: '', message: '' }) },
    });
    actions.discardMany(files);
    expect(calls).toEqual([]);
    actions.cancelDiscard();
    expect(actions.discardRequest).toBeNull();
    actions.discardMany(files);
    await actions.confirmDiscard();
    expect(calls).toEqual([
      ['restore_files', { path: '/repo', files: ['a.ts'], staged: true }],
      ['restore_files', { path: '/repo', files: ['a.ts', 'b.ts'], staged: false }],
    ]);
    expect(actions.discardRequest).toBeNull();
  });
});

describe('undoing the last commit', () => {
  it.each([
    ['an ordinary commit at HEAD', [commitOf(['HEAD -> main'], 1)], [], 'plain', 0],
    ['a merge commit at HEAD', [commitOf(['HEAD -> main', 'tag: v1'], 2)], [], 'merge', 0],
    ['a detached merge commit', [commitOf(['HEAD'], 2)], [], 'merge', 0],
    [
      'HEAD beyond the loaded page: a longer page is read',
      [commitOf(['main'], 1)],
      [commitOf(['other'], 1), commitOf(['HEAD -> topic'], 2)],
      'merge',
      1,
    ],
    ['HEAD found nowhere', [commitOf(['main'], 1)], [], 'plain', 1],
  ])('%s', async (_, loaded, listed, title, reads) => {
    const requests: ConfirmRequest[] = [];
    const { calls, commit } = setup(
      [],
      (name) => (name === 'list_commits' ? listed : status([])),
      loaded,
      (request) => {
        requests.push(request);
        return Promise.resolve(CANCELLED);
      },
    );
    await commit.undo();
    expect(requests.map((request) => request.title)).toEqual([title]);
    const pageReads = calls.filter(([name]) => name === 'list_commits');
    expect(pageReads).toHaveLength(reads);
    // The commits already loaded are not read again.
    for (const [, args] of pageReads) expect(args.skip).toBe(loaded.length);
    // Asked first: nothing was undone when the question was cancelled.
    expect(calls.map(([name]) => name)).not.toContain('undo_last_commit');
  });
});
