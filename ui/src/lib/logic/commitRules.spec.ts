import { describe, expect, it } from 'vitest';
import type { AiCommitPlan, RepoStatus, StatusFile } from '../api/types';
import {
  canAmend,
  canCommit,
  commitBlockReason,
  type CommitInputs,
  groupPaths,
  moveFile,
  planComplete,
  planValidation,
  splitRefusal,
} from './commitRules';

const file = (
  path: string,
  staged: StatusFile['staged'],
  unstaged: StatusFile['unstaged'] = null,
  old_path: string | null = null,
) => ({
  path,
  old_path,
  staged,
  unstaged,
});

function status(files: StatusFile[], extra: Partial<RepoStatus> = {}): RepoStatus {
  return {
    repo_path: '/r',
    current_branch: 'main',
    upstream: null,
    ahead: 0,
    behind: 0,
    files,
    clean: files.length === 0,
    rebase_in_progress: false,
    cherry_pick_in_progress: false,
    merge_in_progress: false,
    ...extra,
  };
}

const base = (extra: Partial<CommitInputs>): CommitInputs => ({
  hasRepository: true,
  status: status([file('a', 'modified')]),
  commitCount: 3,
  amendMode: false,
  message: 'msg',
  busy: false,
  ...extra,
});

describe('commit and amend rules', () => {
  it.each<[string, Partial<CommitInputs>, boolean, boolean]>([
    ['staged file and message', {}, true, true],
    [
      'pushed last commit: no amend',
      { status: status([file('a', 'modified')], { upstream: 'o/m', ahead: 0 }) },
      false,
      true,
    ],
    [
      'unpushed commit with upstream',
      { status: status([file('a', 'modified')], { upstream: 'o/m', ahead: 1 }) },
      true,
      true,
    ],
    ['empty repository', { commitCount: 0 }, false, true],
    ['blank message', { message: '  ' }, true, false],
    ['nothing staged', { status: status([file('a', null, 'modified')]) }, true, false],
    ['amend with nothing staged', { status: status([]), amendMode: true }, true, true],
    ['a conflict', { status: status([file('a', 'conflicted', 'conflicted')]) }, false, false],
    [
      'a rebase',
      { status: status([file('a', 'modified')], { rebase_in_progress: true }) },
      false,
      false,
    ],
    ['busy', { busy: true }, true, false],
  ])('%s', (_name, extra, amend, commit) => {
    expect([canAmend(base(extra)), canCommit(base(extra))]).toEqual([amend, commit]);
  });

  it.each<[Partial<RepoStatus>, StatusFile[], string]>([
    [
      { rebase_in_progress: true },
      [],
      'A rebase is in progress. Resolve conflicts and use Rebase continue or abort the rebase.',
    ],
    [
      { cherry_pick_in_progress: true },
      [],
      'A cherry-pick is in progress. Resolve conflicts and use Cherry-pick continue or abort it.',
    ],
    [{}, [file('a', 'conflicted')], '1 conflict must be resolved before committing.'],
    [
      {},
      [file('a', 'conflicted'), file('b', null, 'conflicted')],
      '2 conflicts must be resolved before committing.',
    ],
    [{}, [file('a', 'modified')], ''],
  ])('block reason %#', (extra, files, reason) => {
    expect(commitBlockReason(status(files, extra))).toBe(reason);
  });

  it.each<[Partial<RepoStatus>, StatusFile[], string]>([
    [
      { rebase_in_progress: true },
      [],
      'Ein Rebase läuft. Löse die Konflikte und setze den Rebase fort oder brich ihn ab.',
    ],
    [
      { cherry_pick_in_progress: true },
      [],
      'Ein Cherry-Pick läuft. Löse die Konflikte und setze den Cherry-Pick fort oder brich ihn ab.',
    ],
    [{}, [file('a', 'conflicted')], '1 Konflikt muss vor dem Commit gelöst werden.'],
    [
      {},
      [file('a', 'conflicted'), file('b', null, 'conflicted')],
      '2 Konflikte müssen vor dem Commit gelöst werden.',
    ],
  ])('block reason in German %#', (extra, files, reason) => {
    expect(commitBlockReason(status(files, extra), 'de')).toBe(reason);
  });
});

describe('split plans', () => {
  const plan = (...groups: [string, string[]][]): AiCommitPlan => ({
    summary: 's',
    groups: groups.map(([message, files]) => ({ message, reason: '', files })),
  });
  const staged = status([
    file('a', 'modified'),
    file('b', 'added'),
    file('c', 'renamed', null, 'old-c'),
  ]);

  it.each<[string, RepoStatus, AiCommitPlan, string]>([
    ['matching plan', staged, plan(['one', ['a', 'c']], ['two', ['b']]), ''],
    [
      'a file listed twice',
      staged,
      plan(['one', ['a', 'c']], ['two', ['b', 'a']]),
      'The staged files changed after the plan was created. Generate a new split plan.',
    ],
    [
      'a staged file missing',
      staged,
      plan(['one', ['a']], ['two', ['b']]),
      'The staged files changed after the plan was created. Generate a new split plan.',
    ],
    [
      'a file with unstaged changes too',
      status([file('a', 'modified', 'modified'), file('b', 'added')]),
      plan(['one', ['a']], ['two', ['b']]),
      'A file now has both staged and unstaged changes. Stage or discard the remaining changes first.',
    ],
  ])('%s', (_name, current, candidate, refusal) => {
    expect(splitRefusal(current, candidate)).toBe(refusal);
  });

  it('moves a renamed file with its old path', () => {
    expect(groupPaths(staged, ['c', 'a'])).toEqual(['old-c', 'c', 'a']);
  });

  it('moving the last file out of a group blocks the plan', () => {
    const moved = moveFile(plan(['one', ['a']], ['two', ['b']]), 0, 'a', 1);
    expect(moved.groups.map((group) => group.files)).toEqual([[], ['b', 'a']]);
    expect(planComplete(moved)).toBe(false);
    expect(planValidation(moved)).toEqual({ note: 'needsFile', error: true });
    expect(planValidation(plan(['one', ['a']], [' ', ['b']])).note).toBe('needsMessage');
    expect(planComplete(plan(['one', ['a', 'b']]))).toBe(false);
  });
});
