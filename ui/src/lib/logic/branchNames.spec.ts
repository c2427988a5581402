import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { branchNameError, branchNameProblem, type BranchNameProblem } from './branchNames';

// [case, typed name, problem or null]
const CASES: [string, string, BranchNameProblem | null][] = [
  ['a plain name', 'topic', null],
  ['folders', 'feature/login/form', null],
  ['dots, dashes and underscores inside', 'release-1.2_rc', null],
  ['a dash inside a folder part', 'team/-x', null],
  ['umlauts', 'größe', null],
  ['an "@" that opens no brace', 'user@host', null],
  ['blanks around the name (trimmed)', '  spaced  ', null],
  ['a space', 'my branch', { kind: 'space' }],
  ['a tab', 'my\tbranch', { kind: 'control' }],
  ['DEL', 'a\u007fb', { kind: 'control' }],
  ['a tilde', 'a~1', { kind: 'contains', text: '~' }],
  ['a caret', 'a^2', { kind: 'contains', text: '^' }],
  ['a colon', 'a:b', { kind: 'contains', text: ':' }],
  ['a question mark', 'why?', { kind: 'contains', text: '?' }],
  ['a star', 'a*', { kind: 'contains', text: '*' }],
  ['an opening bracket', 'a[1', { kind: 'contains', text: '[' }],
  ['a backslash', 'a\\b', { kind: 'contains', text: '\\' }],
  ['two dots', 'a..b', { kind: 'contains', text: '..' }],
  ['"@{"', 'a@{1}', { kind: 'contains', text: '@{' }],
  ['two slashes', 'a//b', { kind: 'contains', text: '//' }],
  ['"@" alone', '@', { kind: 'reserved', text: '@' }],
  ['HEAD', 'HEAD', { kind: 'reserved', text: 'HEAD' }],
  ['a leading dash (an option to git)', '-x', { kind: 'startsWith', text: '-' }],
  ['a leading slash', '/x', { kind: 'startsWith', text: '/' }],
  ['a leading dot', '.x', { kind: 'partStartsWithDot' }],
  ['a trailing slash', 'x/', { kind: 'endsWith', text: '/' }],
  ['".lock" at the end', 'x.lock', { kind: 'endsWith', text: '.lock' }],
  ['a trailing dot', 'x.', { kind: 'endsWith', text: '.' }],
  ['a folder part starting with a dot', 'a/.b', { kind: 'partStartsWithDot' }],
  ['a folder part ending with ".lock"', 'a.lock/b', { kind: 'partEndsWithLock' }],
];

describe('branch names', () => {
  it.each(CASES)('%s', (_, name, problem) => {
    expect(branchNameProblem(name)).toEqual(problem);
  });

  it('has no message for an empty field (its button stays off)', () => {
    expect(branchNameError('   ')).toBe('');
  });

  it('explains the refusal in both languages', () => {
    expect(branchNameError('my branch', 'en')).toBe(
      'A branch name cannot contain spaces. Use “-” instead.',
    );
    expect(branchNameError('my branch', 'de')).toBe(
      'Ein Branch-Name darf keine Leerzeichen enthalten. Verwende stattdessen „-“.',
    );
    expect(branchNameError('a..b', 'de')).toBe('Ein Branch-Name darf „..“ nicht enthalten.');
    expect(branchNameError('x.lock', 'en')).toBe('A branch name cannot end with “.lock”.');
  });
});

// The table agrees with git itself: every name it accepts, `git branch`
// creates, and every name it refuses, `git branch` refuses. Only "@" alone
// is refused here though git would take it: it is git's own short name for
// HEAD, and a branch of that name could never be told from it.
describe('branch names against git', () => {
  const repo = mkdtempSync(join(tmpdir(), 'quarn-branch-names-'));
  const git = (...args: string[]) =>
    execFileSync('git', args, {
      cwd: repo,
      stdio: 'pipe',
      env: { ...process.env, GIT_CONFIG_NOSYSTEM: '1', HOME: repo },
    });
  git('init', '-q', '-b', 'main');
  git('-c', 'user.name=T', '-c', 'user.email=t@e', 'commit', '-q', '--allow-empty', '-m', 'c');
  afterAll(() => rmSync(repo, { recursive: true, force: true }));

  it.each(CASES.filter(([, name]) => name !== '@'))('%s', (_, name, problem) => {
    let created = true;
    try {
      git('branch', name.trim());
    } catch {
      created = false;
    }
    expect(created).toBe(problem === null);
  });
});
