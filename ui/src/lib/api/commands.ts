// The typed command client: one table of every backend command the interface
// calls, each declared once with its argument and result types, the keys it
// sends and the defaults and normalisations applied before sending. The types
// callers see (`Commands`, `ArgsOf`, `ResultOf`) are read off the table.
import { invokeCommand } from './client';
import type * as T from './types';

type Opt<V> = V | null | undefined;
interface Path {
  path: string;
}
interface Credentials {
  username?: string | null;
  password?: string | null;
}
// The entry the user saw: the backend refuses when the selector names
// another stash by now.
interface StashEntry {
  selector: string;
  hash?: string | null;
}
type Account = T.IntegrationAccountArgs;
type Ai = T.AiSettingsArgs;

type Values = Record<string, unknown>;
type Rule = (values: Values) => Values;

export interface CommandRule {
  keys: readonly string[];
  // Applied to the caller's values before the keys are picked.
  rule?: Rule;
  // Sent by the command client itself, straight on the bridge.
  direct?: boolean;
}

// A command's declaration: its rule, with its argument and result types
// carried along for the compiler only (`types` is never set).
export interface Command<Args, Result> extends CommandRule {
  readonly types?: [Args, Result];
}

const given = (value: unknown) => value !== undefined && value !== null;
const orDefault = (value: unknown, fallback: unknown) => (given(value) ? value : fallback);
const trimmedOrNull = (value: unknown) =>
  typeof value === 'string' && value.trim() !== '' ? value.trim() : null;
const nullWhenEmpty = (value: unknown) => (given(value) && value !== '' ? value : null);

function defaults(fallbacks: Values): Rule {
  return (values) => {
    const out = { ...values };
    for (const [key, fallback] of Object.entries(fallbacks))
      out[key] = orDefault(out[key], fallback);
    return out;
  };
}

function chain(...rules: Rule[]): Rule {
  return (values) => rules.reduce((acc, rule) => rule(acc), values);
}

const credentials = defaults({ username: null, password: null });
const map =
  (key: string, change: (value: unknown) => unknown) =>
  (values: Values): Values => ({ ...values, [key]: change(values[key]) });
const fixed = (key: string, value: unknown) => map(key, () => value);
const none = (key: string) => map(key, (value) => (given(value) ? value : null));

const PATH = ['path'] as const;
const CREDENTIALS = ['username', 'password'] as const;
const ACCOUNT = ['provider', 'baseUrl', 'username', 'token'] as const;
const AI = ['provider', 'model', 'apiKey', 'baseUrl'] as const;
const AZURE = ['baseUrl', 'username', 'token'] as const;

// Declares a command: `command<Args, Result>(keys, ...rules)`; both type
// arguments are always written (a unit test checks that none is left unknown).
function command<Args, Result>(keys: readonly string[], ...rules: Rule[]): Command<Args, Result> {
  return rules.length ? { keys, rule: chain(...rules) } : { keys };
}

// A telemetry command: declared for its types, sent only by the client itself.
function direct<Args, Result>(keys: readonly string[]): Command<Args, Result> {
  return { keys, direct: true };
}

export const COMMANDS = {
  // Shell
  close_splashscreen: command<void, null>([]),
  take_startup_repository: command<void, string | null>([]),
  take_startup_clone: command<void, T.StartupCloneRequest | null>([]),
  open_in_browser: command<{ url: string }, null>(['url']),
  set_sync_badge: command<{ ahead: number; behind: number; changes: number }, null>([
    'ahead',
    'behind',
    'changes',
  ]),

  // Repositories and credentials
  init_repository: command<Path & { initialBranch?: Opt<string> }, T.RepoStatus>(
    [...PATH, 'initialBranch'],
    defaults({ initialBranch: 'main' }),
  ),
  clone_repository: command<
    Credentials & {
      remoteUrl: string;
      parentPath: string;
      directoryName?: Opt<string>;
      commitLimit?: Opt<number>;
      branch?: Opt<string>;
      blobless?: Opt<boolean>;
      customFlags?: Opt<string>;
      shallowDepth?: Opt<number>;
      shallowSince?: Opt<string>;
      sparse?: Opt<boolean>;
      sparsePaths?: Opt<string[]>;
    },
    T.RepositoryBundle
  >(
    [
      'remoteUrl',
      'parentPath',
      'directoryName',
      ...CREDENTIALS,
      'commitLimit',
      'branch',
      'blobless',
      'customFlags',
      'shallowDepth',
      'shallowSince',
      'sparse',
      'sparsePaths',
    ],
    map('directoryName', trimmedOrNull),
    credentials,
    defaults({
      commitLimit: 100,
      branch: null,
      blobless: false,
      customFlags: '',
      shallowDepth: null,
      shallowSince: null,
      sparse: false,
      sparsePaths: [],
    }),
  ),
  open_repository_bundle: command<
    Path & { commitLimit?: Opt<number>; withFiles?: Opt<boolean> },
    T.RepositoryBundle
  >([...PATH, 'commitLimit', 'withFiles'], defaults({ commitLimit: 100 })),
  cred_load: command<{ key: string }, T.StoredCredential | null>(['key']),
  cred_save: command<{ key: string; username: string; password: string; mode?: Opt<string> }, null>(
    ['key', 'username', 'password', 'mode'],
    defaults({ mode: 'credentials' }),
  ),
  cred_delete: command<{ key: string }, null>(['key']),

  // Working tree, staging and commits
  get_status: command<Path, T.RepoStatus>(PATH),
  stage_files: command<Path & { files: string[] }, T.RepoStatus>([...PATH, 'files']),
  unstage_files: command<Path & { files: string[] }, T.RepoStatus>([...PATH, 'files']),
  restore_files: command<Path & { files: string[]; staged: boolean }, T.RepoStatus>([
    ...PATH,
    'files',
    'staged',
  ]),
  untrack_paths: command<Path & { targets: string[] }, T.RepoStatus>([...PATH, 'targets']),
  add_to_gitignore: command<Path & { target: string; kind: T.GitIgnoreKind }, T.RepoStatus>([
    ...PATH,
    'target',
    'kind',
  ]),
  get_file_patch: command<Path & { file: string; staged: boolean }, string>([
    ...PATH,
    'file',
    'staged',
  ]),
  apply_file_patch: command<
    Path & { file: string; patch: string; action: T.PatchAction },
    T.RepoStatus
  >([...PATH, 'file', 'patch', 'action']),
  get_file_restore_patch: command<Path & { commit: string; file: string }, string>([
    ...PATH,
    'commit',
    'file',
  ]),
  commit: command<Path & { message: string }, T.RepoStatus>([...PATH, 'message']),
  amend_commit: command<Path & { message?: Opt<string> }, T.RepoStatus>(
    [...PATH, 'message'],
    map('message', trimmedOrNull),
  ),
  last_commit_message: command<Path, string | null>(PATH),
  undo_last_commit: command<Path, T.RepoStatus>(PATH),
  revert_commit: command<Path & { commit: string }, T.RepoStatus>([...PATH, 'commit']),
  restore_to_commit: command<Path & { commit: string }, T.RepoStatus>([...PATH, 'commit']),
  restore_file_from_commit: command<Path & { commit: string; file: string }, T.RepoStatus>([
    ...PATH,
    'commit',
    'file',
  ]),
  restore_reflog_entry: command<Path & { commit: string; branch: string }, T.RepoStatus>([
    ...PATH,
    'commit',
    'branch',
  ]),
  merge_branch: command<Path & { branch: string; strategy?: Opt<T.MergeStrategy> }, T.RepoStatus>(
    [...PATH, 'branch', 'strategy'],
    defaults({ strategy: 'default' }),
  ),
  merge_continue: command<Path, T.RepoStatus>(PATH),
  merge_abort: command<Path, T.RepoStatus>(PATH),
  read_conflict: command<Path & { file: string }, T.ConflictFile>([...PATH, 'file']),
  resolve_conflict: command<Path & { file: string; content: string }, T.RepoStatus>([
    ...PATH,
    'file',
    'content',
  ]),
  resolve_conflict_side: command<Path & { file: string; side: 'ours' | 'theirs' }, T.RepoStatus>([
    ...PATH,
    'file',
    'side',
  ]),

  // History and inspection
  list_commits: command<Path & { limit?: Opt<number>; skip?: Opt<number> }, T.CommitInfo[]>(
    [...PATH, 'limit', 'skip'],
    defaults({ limit: 100, skip: 0 }),
  ),
  list_repository_files: command<Path, T.RepositoryFileEntry[]>(PATH),
  list_file_history: command<
    Path & { file: string; limit?: Opt<number>; requestId?: Opt<string> },
    T.FileHistoryEntry[]
  >([...PATH, 'file', 'limit', 'requestId'], defaults({ limit: 100 }), none('requestId')),
  cancel_file_history: command<{ requestId: string }, null>(['requestId']),
  get_file_blame: command<Path & { file: string }, T.FileBlame>([...PATH, 'file']),
  list_reflog: command<Path & { limit?: Opt<number> }, T.ReflogEntry[]>(
    [...PATH, 'limit'],
    defaults({ limit: 250 }),
  ),
  compare_commits: command<Path & { from: string; to: string }, T.CommitComparison>([
    ...PATH,
    'from',
    'to',
  ]),
  compare_file_to_parent: command<
    Path & { commit: string; file: string; oldFile?: Opt<string> },
    T.CommitComparison
  >([...PATH, 'commit', 'file', 'oldFile'], none('oldFile')),
  diff_file_against_working_tree: command<
    Path & { commit: string; file: string },
    T.CommitComparison
  >([...PATH, 'commit', 'file']),
  search_code_introductions: command<
    Path & {
      query: string;
      caseSensitive?: Opt<boolean>;
      limit?: Opt<number>;
      searchId?: Opt<string>;
    },
    T.SearchMatch[]
  >(
    [...PATH, 'query', 'caseSensitive', 'limit', 'searchId'],
    defaults({ caseSensitive: false, limit: 250 }),
    none('searchId'),
  ),
  cancel_code_search: command<{ searchId: string }, null>(['searchId']),
  get_commit_note: command<Path & { commit: string }, string | null>([...PATH, 'commit']),
  set_commit_note: command<Path & { commit: string; note: string }, null>([
    ...PATH,
    'commit',
    'note',
  ]),
  delete_commit_note: command<Path & { commit: string }, null>([...PATH, 'commit']),
  fetch_commit_notes: command<Path & Credentials & { remote: string }, null>(
    [...PATH, 'remote', ...CREDENTIALS],
    credentials,
  ),
  push_commit_notes: command<Path & Credentials & { remote: string }, null>(
    [...PATH, 'remote', ...CREDENTIALS],
    credentials,
  ),
  get_bisect_state: command<Path, T.BisectState>(PATH),
  start_bisect: command<Path & { good: string; bad: string }, T.BisectState>([
    ...PATH,
    'good',
    'bad',
  ]),
  mark_bisect: command<Path & { verdict: T.BisectVerdict }, T.BisectState>([...PATH, 'verdict']),
  reset_bisect: command<Path, T.RepoStatus>(PATH),

  // Branches, tags, stashes and remotes
  list_branches: command<Path, T.GitBranch[]>(PATH),
  checkout_branch: command<Path & { branch: string }, T.RepoStatus>([...PATH, 'branch']),
  create_branch: command<Path & { branch: string; startPoint?: Opt<string> }, T.RepoStatus>(
    [...PATH, 'branch', 'startPoint'],
    none('startPoint'),
  ),
  rename_branch: command<Path & { oldBranch: string; newBranch: string }, T.RepoStatus>([
    ...PATH,
    'oldBranch',
    'newBranch',
  ]),
  delete_branch: command<Path & { branch: string; force?: Opt<boolean> }, T.RepoStatus>(
    [...PATH, 'branch', 'force'],
    defaults({ force: false }),
  ),
  set_branch_upstream: command<Path & { branch: string; upstream?: Opt<string> }, T.RepoStatus>(
    [...PATH, 'branch', 'upstream'],
    map('upstream', nullWhenEmpty),
  ),
  delete_remote_branch: command<
    Path & Credentials & { remote: string; branch: string },
    T.RepoStatus
  >([...PATH, 'remote', 'branch', ...CREDENTIALS], credentials),
  delete_remote_branches: command<
    Path & Credentials & { remote: string; branches: string[] },
    T.RepoStatus
  >([...PATH, 'remote', 'branches', ...CREDENTIALS], credentials),
  rename_remote_branch: command<
    Path & Credentials & { remote: string; oldBranch: string; newBranch: string },
    T.RepoStatus
  >([...PATH, 'remote', 'oldBranch', 'newBranch', ...CREDENTIALS], credentials),
  list_tags: command<Path, T.GitTag[]>(PATH),
  create_tag: command<Path & { name: string; message?: Opt<string> }, T.GitTag[]>(
    [...PATH, 'name', 'target', 'message'],
    fixed('target', null),
    map('message', trimmedOrNull),
  ),
  delete_tag: command<Path & { name: string }, T.GitTag[]>([...PATH, 'name']),
  push_tag: command<Path & Credentials & { name: string }, null>(
    [...PATH, 'name', ...CREDENTIALS],
    credentials,
  ),
  list_stashes: command<Path, T.GitStash[]>(PATH),
  stash_push: command<
    Path & { message?: Opt<string>; includeUntracked?: Opt<boolean>; paths?: Opt<string[]> },
    T.RepoStatus
  >(
    [...PATH, 'message', 'includeUntracked', 'paths'],
    map('message', trimmedOrNull),
    defaults({ includeUntracked: true }),
    map('paths', (paths) => (Array.isArray(paths) && paths.length > 0 ? paths : null)),
  ),
  stash_apply: command<Path & StashEntry, T.RepoStatus>(
    [...PATH, 'selector', 'hash'],
    none('hash'),
  ),
  stash_pop: command<Path & StashEntry, T.RepoStatus>([...PATH, 'selector', 'hash'], none('hash')),
  stash_drop: command<Path & StashEntry, T.RepoStatus>([...PATH, 'selector', 'hash'], none('hash')),
  list_remotes: command<Path, T.GitRemote[]>(PATH),
  add_remote: command<Path & { name: string; url: string }, T.GitRemote[]>([
    ...PATH,
    'name',
    'url',
  ]),
  update_remote: command<Path & { name: string; url: string }, T.GitRemote[]>([
    ...PATH,
    'name',
    'url',
  ]),
  remove_remote: command<Path & { name: string }, T.GitRemote[]>([...PATH, 'name']),
  get_remote_url: command<Path & { remote?: Opt<string>; push?: Opt<boolean> }, string | null>(
    [...PATH, 'remote', 'push'],
    map('remote', nullWhenEmpty),
    defaults({ push: false }),
  ),
  fetch: command<Path & Credentials & { prune?: Opt<boolean>; remote?: Opt<string> }, T.RepoStatus>(
    [...PATH, ...CREDENTIALS, 'prune', 'remote'],
    credentials,
    defaults({ prune: false }),
    map('remote', nullWhenEmpty),
  ),
  pull: command<
    Path &
      Credentials & {
        strategy?: Opt<T.PullStrategy>;
        remote?: Opt<string>;
        allowUnrelatedHistories?: Opt<boolean>;
      },
    T.RepoStatus
  >(
    [...PATH, ...CREDENTIALS, 'strategy', 'remote', 'branch', 'allowUnrelatedHistories'],
    credentials,
    defaults({ strategy: 'merge', allowUnrelatedHistories: false }),
    map('remote', nullWhenEmpty),
    fixed('branch', null),
  ),
  push: command<
    Path & Credentials & { forceWithLease?: Opt<boolean>; remote?: Opt<string> },
    T.RepoStatus
  >(
    [...PATH, ...CREDENTIALS, 'forceWithLease', 'remote'],
    credentials,
    defaults({ forceWithLease: false }),
    map('remote', nullWhenEmpty),
  ),

  // Rebase, cherry-pick, worktrees, submodules and large files
  rebase_branch: command<Path & { branch: string }, T.RepoStatus>([...PATH, 'branch']),
  rebase_continue: command<Path, T.RepoStatus>(PATH),
  rebase_abort: command<Path, T.RepoStatus>(PATH),
  list_interactive_rebase_commits: command<Path & { base: string }, T.CommitSummary[]>([
    ...PATH,
    'base',
  ]),
  start_interactive_rebase: command<
    Path & { base: string; plan: T.RebasePlanItem[] },
    T.RepoStatus
  >([...PATH, 'base', 'plan']),
  cherry_pick_commit: command<Path & { commit: string }, T.RepoStatus>([...PATH, 'commit']),
  cherry_pick_continue: command<Path, T.RepoStatus>(PATH),
  cherry_pick_abort: command<Path, T.RepoStatus>(PATH),
  list_worktrees: command<Path, T.GitWorktree[]>(PATH),
  add_worktree: command<
    Path & { worktreePath: string; options?: T.WorktreeOptions },
    T.GitWorktree[]
  >(
    [...PATH, 'worktreePath', 'branch', 'newBranch', 'startPoint', 'detached', 'lock'],
    (values) => {
      const options = (values.options ?? {}) as T.WorktreeOptions;
      return {
        ...values,
        branch: options.branch ?? null,
        newBranch: options.newBranch ?? null,
        startPoint: options.startPoint ?? null,
        detached: options.detached ?? false,
        lock: options.lock ?? false,
      };
    },
  ),
  remove_worktree: command<Path & { worktreePath: string; force?: Opt<boolean> }, T.GitWorktree[]>(
    [...PATH, 'worktreePath', 'force'],
    defaults({ force: false }),
  ),
  move_worktree: command<Path & { worktreePath: string; destination: string }, T.GitWorktree[]>([
    ...PATH,
    'worktreePath',
    'destination',
  ]),
  lock_worktree: command<Path & { worktreePath: string; reason?: Opt<string> }, T.GitWorktree[]>(
    [...PATH, 'worktreePath', 'reason'],
    map('reason', trimmedOrNull),
  ),
  unlock_worktree: command<Path & { worktreePath: string }, T.GitWorktree[]>([
    ...PATH,
    'worktreePath',
  ]),
  prune_worktrees: command<Path, T.GitWorktree[]>(PATH),
  repair_worktree: command<Path & { worktreePath: string }, T.GitWorktree[]>([
    ...PATH,
    'worktreePath',
  ]),
  list_submodules: command<Path & { recursive?: Opt<boolean> }, T.GitSubmodule[]>(
    [...PATH, 'recursive'],
    defaults({ recursive: true }),
  ),
  add_submodule: command<
    Path & Credentials & { url: string; destination: string; branch?: Opt<string> },
    null
  >(
    [...PATH, 'url', 'destination', 'branch', ...CREDENTIALS],
    map('branch', nullWhenEmpty),
    credentials,
  ),
  submodule_action: command<
    Path & Credentials & { modulePath: string; action: T.SubmoduleAction; recursive: boolean },
    null
  >([...PATH, 'modulePath', 'action', 'recursive', ...CREDENTIALS], credentials),
  checkout_submodule_revision: command<
    Path & { modulePath: string; revision: string; kind: 'tag' | 'commit' },
    null
  >([...PATH, 'modulePath', 'revision', 'kind']),
  git_lfs_status: command<Path, T.GitLfsStatus>(PATH),
  git_lfs_install: command<Path, T.GitLfsStatus>(PATH),
  git_lfs_track: command<Path & { pattern: string; lockable?: Opt<boolean> }, T.GitLfsStatus>(
    [...PATH, 'pattern', 'lockable'],
    defaults({ lockable: false }),
  ),
  git_lfs_untrack: command<Path & { pattern: string }, T.GitLfsStatus>([...PATH, 'pattern']),
  git_lfs_pull: command<Path & Credentials & { remote?: Opt<string> }, T.GitLfsStatus>(
    [...PATH, 'remote', ...CREDENTIALS],
    map('remote', nullWhenEmpty),
    credentials,
  ),
  git_lfs_prune: command<Path, T.GitLfsStatus>(PATH),

  // Hosting services
  list_integration_repositories: command<
    { provider: string; baseUrl: string; accountId?: Opt<string> },
    T.IntegrationRepository[]
  >(['provider', 'baseUrl', 'accountId'], none('accountId')),
  list_integration_repository_branches: command<
    Account & { repository: T.IntegrationRepository },
    T.IntegrationBranchList
  >([...ACCOUNT, 'repository']),
  list_integration_issues: command<Account & { cursor?: Opt<string> }, T.IntegrationIssuePage>(
    [...ACCOUNT, 'cursor'],
    none('cursor'),
  ),
  list_integration_issue_comments: command<
    Account & { repository: string; number: number; cursor?: Opt<string> },
    T.IssueCommentPage
  >([...ACCOUNT, 'repository', 'number', 'cursor']),
  add_integration_issue_comment: command<
    Account & { repository: string; number: number; body: string },
    T.IntegrationIssueComment
  >([...ACCOUNT, 'repository', 'number', 'body']),
  close_integration_issue: command<Account & { repository: string; number: number }, string>([
    ...ACCOUNT,
    'repository',
    'number',
  ]),
  create_integration_issue: command<
    Account & { repository: string; title: string; description: string; workItemType: string },
    T.IntegrationIssue
  >([...ACCOUNT, 'repository', 'title', 'description', 'workItemType']),
  list_integration_labels: command<Account & { repository: string }, T.IntegrationLabel[]>([
    ...ACCOUNT,
    'repository',
  ]),
  get_integration_issue_labels: command<
    Account & { repository: string; number: number },
    T.IntegrationLabel[]
  >([...ACCOUNT, 'repository', 'number']),
  set_integration_issue_labels: command<
    Account & {
      repository: string;
      number: number;
      labels: T.IntegrationLabel[];
      expected?: Opt<string[]>;
    },
    T.IntegrationLabel[]
  >([...ACCOUNT, 'repository', 'number', 'labels', 'expected'], none('expected')),
  list_integration_assignees: command<
    Account & { target: T.AssignmentTarget },
    T.IntegrationAssignee[]
  >([...ACCOUNT, 'target']),
  get_integration_assignees: command<
    Account & { target: T.AssignmentTarget },
    T.IntegrationAssignee[]
  >([...ACCOUNT, 'target']),
  set_integration_assignees: command<
    Account & { target: T.AssignmentTarget; users: T.IntegrationAssignee[] },
    T.IntegrationAssignee[]
  >([...ACCOUNT, 'target', 'users']),
  list_integration_boards: command<Account, T.BoardDirectory>(ACCOUNT),
  get_integration_board: command<Account & { boardUrl: string }, T.IntegrationBoard>([
    ...ACCOUNT,
    'boardUrl',
  ]),
  move_integration_board_card: command<
    Account & { boardUrl: string; cardId: string; sourceColumnId: string; targetColumnId: string },
    null
  >([...ACCOUNT, 'boardUrl', 'cardId', 'sourceColumnId', 'targetColumnId']),
  list_azure_issue_projects: command<
    { baseUrl: string; username: string; token: string },
    string[]
  >(AZURE),
  list_azure_issue_states: command<
    { baseUrl: string; username: string; token: string; repository: string; number: number },
    string[]
  >([...AZURE, 'repository', 'number']),
  set_azure_issue_state: command<
    {
      baseUrl: string;
      username: string;
      token: string;
      repository: string;
      number: number;
      state: string;
    },
    string
  >([...AZURE, 'repository', 'number', 'state']),
  list_azure_issue_types: command<
    { baseUrl: string; username: string; token: string; project: string },
    string[]
  >([...AZURE, 'project']),
  list_integration_review_requests: command<
    Account & { state: string },
    T.IntegrationReviewRequest[]
  >([...ACCOUNT, 'state']),
  get_integration_review_details: command<
    Account & { request: T.IntegrationReviewRequest },
    T.IntegrationReviewRequest
  >([...ACCOUNT, 'request']),
  add_integration_review_comment: command<
    Account & { request: T.IntegrationReviewRequest; body: string },
    null
  >([...ACCOUNT, 'request', 'body']),
  get_integration_review_merge_options: command<
    {
      provider: string;
      baseUrl: string;
      token: string;
      repositoryId: string;
      repositoryName: string;
    },
    T.IntegrationMergeOptions
  >(['provider', 'baseUrl', 'token', 'repositoryId', 'repositoryName']),
  run_integration_review_action: command<
    Account & {
      repositoryId: string;
      repositoryName: string;
      number: number;
      action: string;
      mergeMethod?: Opt<string>;
      cleanupPath?: Opt<string>;
      expectedHeadSha?: Opt<string>;
    },
    null
  >([
    ...ACCOUNT,
    'repositoryId',
    'repositoryName',
    'number',
    'action',
    'mergeMethod',
    'cleanupPath',
    'expectedHeadSha',
  ]),
  create_integration_review_request: command<
    Account & {
      repository: T.IntegrationRepository;
      sourceBranch: string;
      targetBranch: string;
      title: string;
      description: string;
    },
    T.IntegrationReviewRequest
  >([...ACCOUNT, 'repository', 'sourceBranch', 'targetBranch', 'title', 'description']),

  // AI assistance
  commit_ai_generate: command<Path & Ai & { notes?: Opt<string> }, string>([
    ...PATH,
    'notes',
    ...AI,
  ]),
  commit_ai_review: command<Path & Ai, T.AiReviewResult>([...PATH, ...AI]),
  commit_ai_split: command<Path & Ai, T.AiCommitPlan>([...PATH, ...AI]),
  pull_request_ai_generate: command<
    Path &
      Ai & { remote: string; sourceBranch: string; targetBranch: string; language: 'en' | 'de' },
    T.PullRequestDraft
  >([
    ...PATH,
    'remote',
    'sourceBranch',
    'targetBranch',
    'provider',
    'model',
    'baseUrl',
    'apiKey',
    'language',
  ]),

  // Terminal and external tools
  detect_external_tools: command<void, T.DetectedExternalTool[]>([]),
  launch_external_tool: command<
    Path & { file?: Opt<string>; command: T.ExternalToolCommand },
    null
  >([...PATH, 'file', 'command'], none('file')),
  launch_external_diff: command<
    Path & { file: string; command: T.ExternalToolCommand; scope?: Opt<T.ExternalDiffScope> },
    null
  >([...PATH, 'file', 'command', 'scope'], defaults({ scope: 'head' })),
  launch_external_merge: command<Path & { file: string; command: T.ExternalToolCommand }, null>([
    ...PATH,
    'file',
    'command',
  ]),
  open_repo_in_explorer: command<Path, null>(PATH),
  open_repository_file: command<Path & { file: string }, null>([...PATH, 'file']),
  terminal_open: command<{ id: string; cwd: string; cols: number; rows: number }, null>([
    'id',
    'cwd',
    'cols',
    'rows',
  ]),
  terminal_write: command<{ id: string; data: string }, null>(['id', 'data']),
  terminal_resize: command<{ id: string; cols: number; rows: number }, null>([
    'id',
    'cols',
    'rows',
  ]),
  terminal_close: command<{ id: string }, null>(['id']),

  // Telemetry: sent straight on the bridge by the command client itself
  set_telemetry_enabled: direct<{ enabled: boolean }, null>(['enabled']),
  emit_frontend_log: direct<{ log: T.FrontendLog }, null>(['log']),
  emit_frontend_span: direct<{ span: T.FrontendSpan }, null>(['span']),
} satisfies Record<string, Command<unknown, unknown>>;

type Declared = typeof COMMANDS;
export type CommandName = keyof Declared;
export type Commands = { [K in CommandName]: NonNullable<Declared[K]['types']> };
export type ArgsOf<K extends CommandName> = Commands[K][0];
export type ResultOf<K extends CommandName> = Commands[K][1];

// The argument object as it goes on the bridge: the command's keys in order,
// after its rule; a key left undefined is not sent.
export function commandArgs(name: CommandName, values: Values = {}): Values {
  const entry = COMMANDS[name];
  const ruled = entry.rule ? entry.rule(values) : values;
  const out: Values = {};
  for (const key of entry.keys) if (ruled[key] !== undefined) out[key] = ruled[key];
  return out;
}

export type Invoke = (command: string, args?: Values) => Promise<unknown>;

// Calls a command through the command client. The telemetry commands are
// refused here: the client sends them itself.
export function call<K extends CommandName>(
  name: K,
  ...args: ArgsOf<K> extends void ? [] : [ArgsOf<K>]
): Promise<ResultOf<K>> {
  return callWith(invokeCommand, name, ...args);
}

export function callWith<K extends CommandName>(
  invoke: Invoke,
  name: K,
  ...args: ArgsOf<K> extends void ? [] : [ArgsOf<K>]
): Promise<ResultOf<K>> {
  const entry = COMMANDS[name];
  if (entry.direct) return Promise.reject(`Command ${name} is sent by the command client only.`);
  const values = (args[0] ?? undefined) as Values | undefined;
  const sent = entry.keys.length === 0 ? undefined : commandArgs(name, values ?? {});
  return invoke(name, sent) as Promise<ResultOf<K>>;
}

export type Caller = <K extends CommandName>(
  name: K,
  ...args: ArgsOf<K> extends void ? [] : [ArgsOf<K>]
) => Promise<ResultOf<K>>;

export function callerFor(invoke: Invoke): Caller {
  return (name, ...args) => callWith(invoke, name, ...args);
}
