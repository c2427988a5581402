// The typed command client: one map from every backend command the interface
// calls to its arguments and result, and one table of the keys each command
// sends with the defaults and normalisations applied before sending.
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

export interface Commands {
  // Shell
  close_splashscreen: [void, null];
  take_startup_repository: [void, string | null];
  take_startup_clone: [void, T.StartupCloneRequest | null];
  open_in_browser: [{ url: string }, null];
  set_sync_badge: [{ ahead: number; behind: number; changes: number }, null];
  // Repositories and credentials
  init_repository: [Path & { initialBranch?: Opt<string> }, T.RepoStatus];
  clone_repository: [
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
    T.RepositoryBundle,
  ];
  open_repository_bundle: [
    Path & { commitLimit?: Opt<number>; withFiles?: Opt<boolean> },
    T.RepositoryBundle,
  ];
  cred_load: [{ key: string }, T.StoredCredential | null];
  cred_save: [{ key: string; username: string; password: string; mode?: Opt<string> }, null];
  cred_delete: [{ key: string }, null];
  // Working tree, staging and commits
  get_status: [Path, T.RepoStatus];
  stage_files: [Path & { files: string[] }, T.RepoStatus];
  unstage_files: [Path & { files: string[] }, T.RepoStatus];
  restore_files: [Path & { files: string[]; staged: boolean }, T.RepoStatus];
  untrack_paths: [Path & { targets: string[] }, T.RepoStatus];
  add_to_gitignore: [Path & { target: string; kind: T.GitIgnoreKind }, T.RepoStatus];
  get_file_patch: [Path & { file: string; staged: boolean }, string];
  apply_file_patch: [Path & { file: string; patch: string; action: T.PatchAction }, T.RepoStatus];
  get_file_restore_patch: [Path & { commit: string; file: string }, string];
  commit: [Path & { message: string }, T.RepoStatus];
  amend_commit: [Path & { message?: Opt<string> }, T.RepoStatus];
  last_commit_message: [Path, string | null];
  undo_last_commit: [Path, T.RepoStatus];
  revert_commit: [Path & { commit: string }, T.RepoStatus];
  restore_to_commit: [Path & { commit: string }, T.RepoStatus];
  restore_file_from_commit: [Path & { commit: string; file: string }, T.RepoStatus];
  restore_reflog_entry: [Path & { commit: string; branch: string }, T.RepoStatus];
  merge_branch: [Path & { branch: string; strategy?: Opt<T.MergeStrategy> }, T.RepoStatus];
  merge_continue: [Path, T.RepoStatus];
  merge_abort: [Path, T.RepoStatus];
  read_conflict: [Path & { file: string }, T.ConflictFile];
  resolve_conflict: [Path & { file: string; content: string }, T.RepoStatus];
  resolve_conflict_side: [Path & { file: string; side: 'ours' | 'theirs' }, T.RepoStatus];
  // History and inspection
  list_commits: [Path & { limit?: Opt<number>; skip?: Opt<number> }, T.CommitInfo[]];
  list_repository_files: [Path, T.RepositoryFileEntry[]];
  list_file_history: [
    Path & { file: string; limit?: Opt<number>; requestId?: Opt<string> },
    T.FileHistoryEntry[],
  ];
  cancel_file_history: [{ requestId: string }, null];
  get_file_blame: [Path & { file: string }, T.FileBlame];
  list_reflog: [Path & { limit?: Opt<number> }, T.ReflogEntry[]];
  compare_commits: [Path & { from: string; to: string }, T.CommitComparison];
  compare_file_to_parent: [
    Path & { commit: string; file: string; oldFile?: Opt<string> },
    T.CommitComparison,
  ];
  diff_file_against_working_tree: [Path & { commit: string; file: string }, T.CommitComparison];
  search_code_introductions: [
    Path & {
      query: string;
      caseSensitive?: Opt<boolean>;
      limit?: Opt<number>;
      searchId?: Opt<string>;
    },
    T.SearchMatch[],
  ];
  cancel_code_search: [{ searchId: string }, null];
  get_commit_note: [Path & { commit: string }, string | null];
  set_commit_note: [Path & { commit: string; note: string }, null];
  delete_commit_note: [Path & { commit: string }, null];
  fetch_commit_notes: [Path & Credentials & { remote: string }, null];
  push_commit_notes: [Path & Credentials & { remote: string }, null];
  get_bisect_state: [Path, T.BisectState];
  start_bisect: [Path & { good: string; bad: string }, T.BisectState];
  mark_bisect: [Path & { verdict: T.BisectVerdict }, T.BisectState];
  reset_bisect: [Path, T.RepoStatus];
  // Branches, tags, stashes and remotes
  list_branches: [Path, T.GitBranch[]];
  checkout_branch: [Path & { branch: string }, T.RepoStatus];
  create_branch: [Path & { branch: string; startPoint?: Opt<string> }, T.RepoStatus];
  rename_branch: [Path & { oldBranch: string; newBranch: string }, T.RepoStatus];
  delete_branch: [Path & { branch: string; force?: Opt<boolean> }, T.RepoStatus];
  set_branch_upstream: [Path & { branch: string; upstream?: Opt<string> }, T.RepoStatus];
  delete_remote_branch: [Path & Credentials & { remote: string; branch: string }, T.RepoStatus];
  delete_remote_branches: [
    Path & Credentials & { remote: string; branches: string[] },
    T.RepoStatus,
  ];
  rename_remote_branch: [
    Path & Credentials & { remote: string; oldBranch: string; newBranch: string },
    T.RepoStatus,
  ];
  list_tags: [Path, T.GitTag[]];
  create_tag: [Path & { name: string; message?: Opt<string> }, T.GitTag[]];
  delete_tag: [Path & { name: string }, T.GitTag[]];
  push_tag: [Path & Credentials & { name: string }, null];
  list_stashes: [Path, T.GitStash[]];
  stash_push: [
    Path & { message?: Opt<string>; includeUntracked?: Opt<boolean>; paths?: Opt<string[]> },
    T.RepoStatus,
  ];
  stash_apply: [Path & StashEntry, T.RepoStatus];
  stash_pop: [Path & StashEntry, T.RepoStatus];
  stash_drop: [Path & StashEntry, T.RepoStatus];
  list_remotes: [Path, T.GitRemote[]];
  add_remote: [Path & { name: string; url: string }, T.GitRemote[]];
  update_remote: [Path & { name: string; url: string }, T.GitRemote[]];
  remove_remote: [Path & { name: string }, T.GitRemote[]];
  get_remote_url: [Path & { remote?: Opt<string>; push?: Opt<boolean> }, string | null];
  fetch: [Path & Credentials & { prune?: Opt<boolean>; remote?: Opt<string> }, T.RepoStatus];
  pull: [
    Path &
      Credentials & {
        strategy?: Opt<T.PullStrategy>;
        remote?: Opt<string>;
        allowUnrelatedHistories?: Opt<boolean>;
      },
    T.RepoStatus,
  ];
  push: [
    Path & Credentials & { forceWithLease?: Opt<boolean>; remote?: Opt<string> },
    T.RepoStatus,
  ];
  // Rebase, cherry-pick, worktrees, submodules and large files
  rebase_branch: [Path & { branch: string }, T.RepoStatus];
  rebase_continue: [Path, T.RepoStatus];
  rebase_abort: [Path, T.RepoStatus];
  list_interactive_rebase_commits: [Path & { base: string }, T.CommitSummary[]];
  start_interactive_rebase: [Path & { base: string; plan: T.RebasePlanItem[] }, T.RepoStatus];
  cherry_pick_commit: [Path & { commit: string }, T.RepoStatus];
  cherry_pick_continue: [Path, T.RepoStatus];
  cherry_pick_abort: [Path, T.RepoStatus];
  list_worktrees: [Path, T.GitWorktree[]];
  add_worktree: [Path & { worktreePath: string; options?: T.WorktreeOptions }, T.GitWorktree[]];
  remove_worktree: [Path & { worktreePath: string; force?: Opt<boolean> }, T.GitWorktree[]];
  move_worktree: [Path & { worktreePath: string; destination: string }, T.GitWorktree[]];
  lock_worktree: [Path & { worktreePath: string; reason?: Opt<string> }, T.GitWorktree[]];
  unlock_worktree: [Path & { worktreePath: string }, T.GitWorktree[]];
  prune_worktrees: [Path, T.GitWorktree[]];
  repair_worktree: [Path & { worktreePath: string }, T.GitWorktree[]];
  list_submodules: [Path & { recursive?: Opt<boolean> }, T.GitSubmodule[]];
  add_submodule: [
    Path & Credentials & { url: string; destination: string; branch?: Opt<string> },
    null,
  ];
  submodule_action: [
    Path & Credentials & { modulePath: string; action: T.SubmoduleAction; recursive: boolean },
    null,
  ];
  checkout_submodule_revision: [
    Path & { modulePath: string; revision: string; kind: 'tag' | 'commit' },
    null,
  ];
  git_lfs_status: [Path, T.GitLfsStatus];
  git_lfs_install: [Path, T.GitLfsStatus];
  git_lfs_track: [Path & { pattern: string; lockable?: Opt<boolean> }, T.GitLfsStatus];
  git_lfs_untrack: [Path & { pattern: string }, T.GitLfsStatus];
  git_lfs_pull: [Path & Credentials & { remote?: Opt<string> }, T.GitLfsStatus];
  git_lfs_prune: [Path, T.GitLfsStatus];
  // Hosting services
  list_integration_repositories: [
    { provider: string; baseUrl: string; accountId?: Opt<string> },
    T.IntegrationRepository[],
  ];
  list_integration_repository_branches: [
    Account & { repository: T.IntegrationRepository },
    T.IntegrationBranchList,
  ];
  list_integration_issues: [Account & { cursor?: Opt<string> }, T.IntegrationIssuePage];
  list_integration_issue_comments: [
    Account & { repository: string; number: number; cursor?: Opt<string> },
    T.IssueCommentPage,
  ];
  add_integration_issue_comment: [
    Account & { repository: string; number: number; body: string },
    T.IntegrationIssueComment,
  ];
  close_integration_issue: [Account & { repository: string; number: number }, string];
  create_integration_issue: [
    Account & { repository: string; title: string; description: string; workItemType: string },
    T.IntegrationIssue,
  ];
  list_integration_labels: [Account & { repository: string }, T.IntegrationLabel[]];
  get_integration_issue_labels: [
    Account & { repository: string; number: number },
    T.IntegrationLabel[],
  ];
  set_integration_issue_labels: [
    Account & {
      repository: string;
      number: number;
      labels: T.IntegrationLabel[];
      expected?: Opt<string[]>;
    },
    T.IntegrationLabel[],
  ];
  list_integration_assignees: [Account & { target: T.AssignmentTarget }, T.IntegrationAssignee[]];
  get_integration_assignees: [Account & { target: T.AssignmentTarget }, T.IntegrationAssignee[]];
  set_integration_assignees: [
    Account & { target: T.AssignmentTarget; users: T.IntegrationAssignee[] },
    T.IntegrationAssignee[],
  ];
  list_integration_boards: [Account, T.BoardDirectory];
  get_integration_board: [Account & { boardUrl: string }, T.IntegrationBoard];
  move_integration_board_card: [
    Account & { boardUrl: string; cardId: string; sourceColumnId: string; targetColumnId: string },
    null,
  ];
  list_azure_issue_projects: [{ baseUrl: string; username: string; token: string }, string[]];
  list_azure_issue_states: [
    { baseUrl: string; username: string; token: string; repository: string; number: number },
    string[],
  ];
  set_azure_issue_state: [
    {
      baseUrl: string;
      username: string;
      token: string;
      repository: string;
      number: number;
      state: string;
    },
    string,
  ];
  list_azure_issue_types: [
    { baseUrl: string; username: string; token: string; project: string },
    string[],
  ];
  list_integration_review_requests: [Account & { state: string }, T.IntegrationReviewRequest[]];
  get_integration_review_details: [
    Account & { request: T.IntegrationReviewRequest },
    T.IntegrationReviewRequest,
  ];
  add_integration_review_comment: [
    Account & { request: T.IntegrationReviewRequest; body: string },
    null,
  ];
  get_integration_review_merge_options: [
    {
      provider: string;
      baseUrl: string;
      token: string;
      repositoryId: string;
      repositoryName: string;
    },
    T.IntegrationMergeOptions,
  ];
  run_integration_review_action: [
    Account & {
      repositoryId: string;
      repositoryName: string;
      number: number;
      action: string;
      mergeMethod?: Opt<string>;
      cleanupPath?: Opt<string>;
      expectedHeadSha?: Opt<string>;
    },
    null,
  ];
  create_integration_review_request: [
    Account & {
      repository: T.IntegrationRepository;
      sourceBranch: string;
      targetBranch: string;
      title: string;
      description: string;
    },
    T.IntegrationReviewRequest,
  ];
  // AI assistance
  commit_ai_generate: [Path & Ai & { notes?: Opt<string> }, string];
  commit_ai_review: [Path & Ai, T.AiReviewResult];
  commit_ai_split: [Path & Ai, T.AiCommitPlan];
  pull_request_ai_generate: [
    Path &
      Ai & { remote: string; sourceBranch: string; targetBranch: string; language: 'en' | 'de' },
    T.PullRequestDraft,
  ];
  // Terminal and external tools
  detect_external_tools: [void, T.DetectedExternalTool[]];
  launch_external_tool: [Path & { file?: Opt<string>; command: T.ExternalToolCommand }, null];
  launch_external_diff: [
    Path & { file: string; command: T.ExternalToolCommand; scope?: Opt<T.ExternalDiffScope> },
    null,
  ];
  launch_external_merge: [Path & { file: string; command: T.ExternalToolCommand }, null];
  open_repo_in_explorer: [Path, null];
  open_repository_file: [Path & { file: string }, null];
  terminal_open: [{ id: string; cwd: string; cols: number; rows: number }, null];
  terminal_write: [{ id: string; data: string }, null];
  terminal_resize: [{ id: string; cols: number; rows: number }, null];
  terminal_close: [{ id: string }, null];
  // Telemetry: sent straight on the bridge by the command client itself
  set_telemetry_enabled: [{ enabled: boolean }, null];
  emit_frontend_log: [{ log: T.FrontendLog }, null];
  emit_frontend_span: [{ span: T.FrontendSpan }, null];
}

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K][0];
export type ResultOf<K extends CommandName> = Commands[K][1];
type Values = Record<string, unknown>;

export interface CommandRule {
  keys: readonly string[];
  // Applied to the caller's values before the keys are picked.
  rule?: (values: Values) => Values;
  // Sent by the command client itself, straight on the bridge.
  direct?: boolean;
}

const given = (value: unknown) => value !== undefined && value !== null;
const orDefault = (value: unknown, fallback: unknown) => (given(value) ? value : fallback);
const trimmedOrNull = (value: unknown) =>
  typeof value === 'string' && value.trim() !== '' ? value.trim() : null;
const nullWhenEmpty = (value: unknown) => (given(value) && value !== '' ? value : null);

function defaults(fallbacks: Values): (values: Values) => Values {
  return (values) => {
    const out = { ...values };
    for (const [key, fallback] of Object.entries(fallbacks))
      out[key] = orDefault(out[key], fallback);
    return out;
  };
}

function chain(...rules: ((values: Values) => Values)[]): (values: Values) => Values {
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

function rule(keys: readonly string[], ...rules: ((values: Values) => Values)[]): CommandRule {
  return rules.length ? { keys, rule: chain(...rules) } : { keys };
}

export const COMMANDS: Record<CommandName, CommandRule> = {
  close_splashscreen: rule([]),
  take_startup_repository: rule([]),
  take_startup_clone: rule([]),
  open_in_browser: rule(['url']),
  set_sync_badge: rule(['ahead', 'behind', 'changes']),

  init_repository: rule([...PATH, 'initialBranch'], defaults({ initialBranch: 'main' })),
  clone_repository: rule(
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
  open_repository_bundle: rule(
    [...PATH, 'commitLimit', 'withFiles'],
    defaults({ commitLimit: 100 }),
  ),
  cred_load: rule(['key']),
  cred_save: rule(['key', 'username', 'password', 'mode'], defaults({ mode: 'credentials' })),
  cred_delete: rule(['key']),

  get_status: rule(PATH),
  stage_files: rule([...PATH, 'files']),
  unstage_files: rule([...PATH, 'files']),
  restore_files: rule([...PATH, 'files', 'staged']),
  untrack_paths: rule([...PATH, 'targets']),
  add_to_gitignore: rule([...PATH, 'target', 'kind']),
  get_file_patch: rule([...PATH, 'file', 'staged']),
  apply_file_patch: rule([...PATH, 'file', 'patch', 'action']),
  get_file_restore_patch: rule([...PATH, 'commit', 'file']),
  commit: rule([...PATH, 'message']),
  amend_commit: rule([...PATH, 'message'], map('message', trimmedOrNull)),
  last_commit_message: rule(PATH),
  undo_last_commit: rule(PATH),
  revert_commit: rule([...PATH, 'commit']),
  restore_to_commit: rule([...PATH, 'commit']),
  restore_file_from_commit: rule([...PATH, 'commit', 'file']),
  restore_reflog_entry: rule([...PATH, 'commit', 'branch']),
  merge_branch: rule([...PATH, 'branch', 'strategy'], defaults({ strategy: 'default' })),
  merge_continue: rule(PATH),
  merge_abort: rule(PATH),
  read_conflict: rule([...PATH, 'file']),
  resolve_conflict: rule([...PATH, 'file', 'content']),
  resolve_conflict_side: rule([...PATH, 'file', 'side']),

  list_commits: rule([...PATH, 'limit', 'skip'], defaults({ limit: 100, skip: 0 })),
  list_repository_files: rule(PATH),
  list_file_history: rule(
    [...PATH, 'file', 'limit', 'requestId'],
    defaults({ limit: 100 }),
    none('requestId'),
  ),
  cancel_file_history: rule(['requestId']),
  get_file_blame: rule([...PATH, 'file']),
  list_reflog: rule([...PATH, 'limit'], defaults({ limit: 250 })),
  compare_commits: rule([...PATH, 'from', 'to']),
  compare_file_to_parent: rule([...PATH, 'commit', 'file', 'oldFile'], none('oldFile')),
  diff_file_against_working_tree: rule([...PATH, 'commit', 'file']),
  search_code_introductions: rule(
    [...PATH, 'query', 'caseSensitive', 'limit', 'searchId'],
    defaults({ caseSensitive: false, limit: 250 }),
    none('searchId'),
  ),
  cancel_code_search: rule(['searchId']),
  get_commit_note: rule([...PATH, 'commit']),
  set_commit_note: rule([...PATH, 'commit', 'note']),
  delete_commit_note: rule([...PATH, 'commit']),
  fetch_commit_notes: rule([...PATH, 'remote', ...CREDENTIALS], credentials),
  push_commit_notes: rule([...PATH, 'remote', ...CREDENTIALS], credentials),
  get_bisect_state: rule(PATH),
  start_bisect: rule([...PATH, 'good', 'bad']),
  mark_bisect: rule([...PATH, 'verdict']),
  reset_bisect: rule(PATH),

  list_branches: rule(PATH),
  checkout_branch: rule([...PATH, 'branch']),
  create_branch: rule([...PATH, 'branch', 'startPoint'], none('startPoint')),
  rename_branch: rule([...PATH, 'oldBranch', 'newBranch']),
  delete_branch: rule([...PATH, 'branch', 'force'], defaults({ force: false })),
  set_branch_upstream: rule([...PATH, 'branch', 'upstream'], map('upstream', nullWhenEmpty)),
  delete_remote_branch: rule([...PATH, 'remote', 'branch', ...CREDENTIALS], credentials),
  delete_remote_branches: rule([...PATH, 'remote', 'branches', ...CREDENTIALS], credentials),
  rename_remote_branch: rule(
    [...PATH, 'remote', 'oldBranch', 'newBranch', ...CREDENTIALS],
    credentials,
  ),
  list_tags: rule(PATH),
  create_tag: rule(
    [...PATH, 'name', 'target', 'message'],
    fixed('target', null),
    map('message', trimmedOrNull),
  ),
  delete_tag: rule([...PATH, 'name']),
  push_tag: rule([...PATH, 'name', ...CREDENTIALS], credentials),
  list_stashes: rule(PATH),
  stash_push: rule(
    [...PATH, 'message', 'includeUntracked', 'paths'],
    map('message', trimmedOrNull),
    defaults({ includeUntracked: true }),
    map('paths', (paths) => (Array.isArray(paths) && paths.length > 0 ? paths : null)),
  ),
  stash_apply: rule([...PATH, 'selector', 'hash'], none('hash')),
  stash_pop: rule([...PATH, 'selector', 'hash'], none('hash')),
  stash_drop: rule([...PATH, 'selector', 'hash'], none('hash')),
  list_remotes: rule(PATH),
  add_remote: rule([...PATH, 'name', 'url']),
  update_remote: rule([...PATH, 'name', 'url']),
  remove_remote: rule([...PATH, 'name']),
  get_remote_url: rule(
    [...PATH, 'remote', 'push'],
    map('remote', nullWhenEmpty),
    defaults({ push: false }),
  ),
  fetch: rule(
    [...PATH, ...CREDENTIALS, 'prune', 'remote'],
    credentials,
    defaults({ prune: false }),
    map('remote', nullWhenEmpty),
  ),
  pull: rule(
    [...PATH, ...CREDENTIALS, 'strategy', 'remote', 'branch', 'allowUnrelatedHistories'],
    credentials,
    defaults({ strategy: 'merge', allowUnrelatedHistories: false }),
    map('remote', nullWhenEmpty),
    fixed('branch', null),
  ),
  push: rule(
    [...PATH, ...CREDENTIALS, 'forceWithLease', 'remote'],
    credentials,
    defaults({ forceWithLease: false }),
    map('remote', nullWhenEmpty),
  ),

  rebase_branch: rule([...PATH, 'branch']),
  rebase_continue: rule(PATH),
  rebase_abort: rule(PATH),
  list_interactive_rebase_commits: rule([...PATH, 'base']),
  start_interactive_rebase: rule([...PATH, 'base', 'plan']),
  cherry_pick_commit: rule([...PATH, 'commit']),
  cherry_pick_continue: rule(PATH),
  cherry_pick_abort: rule(PATH),
  list_worktrees: rule(PATH),
  add_worktree: rule(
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
  remove_worktree: rule([...PATH, 'worktreePath', 'force'], defaults({ force: false })),
  move_worktree: rule([...PATH, 'worktreePath', 'destination']),
  lock_worktree: rule([...PATH, 'worktreePath', 'reason'], map('reason', trimmedOrNull)),
  unlock_worktree: rule([...PATH, 'worktreePath']),
  prune_worktrees: rule(PATH),
  repair_worktree: rule([...PATH, 'worktreePath']),
  list_submodules: rule([...PATH, 'recursive'], defaults({ recursive: true })),
  add_submodule: rule(
    [...PATH, 'url', 'destination', 'branch', ...CREDENTIALS],
    map('branch', nullWhenEmpty),
    credentials,
  ),
  submodule_action: rule(
    [...PATH, 'modulePath', 'action', 'recursive', ...CREDENTIALS],
    credentials,
  ),
  checkout_submodule_revision: rule([...PATH, 'modulePath', 'revision', 'kind']),
  git_lfs_status: rule(PATH),
  git_lfs_install: rule(PATH),
  git_lfs_track: rule([...PATH, 'pattern', 'lockable'], defaults({ lockable: false })),
  git_lfs_untrack: rule([...PATH, 'pattern']),
  git_lfs_pull: rule(
    [...PATH, 'remote', ...CREDENTIALS],
    map('remote', nullWhenEmpty),
    credentials,
  ),
  git_lfs_prune: rule(PATH),

  list_integration_repositories: rule(['provider', 'baseUrl', 'accountId'], none('accountId')),
  list_integration_repository_branches: rule([...ACCOUNT, 'repository']),
  list_integration_issues: rule([...ACCOUNT, 'cursor'], none('cursor')),
  list_integration_issue_comments: rule([...ACCOUNT, 'repository', 'number', 'cursor']),
  add_integration_issue_comment: rule([...ACCOUNT, 'repository', 'number', 'body']),
  close_integration_issue: rule([...ACCOUNT, 'repository', 'number']),
  create_integration_issue: rule([
    ...ACCOUNT,
    'repository',
    'title',
    'description',
    'workItemType',
  ]),
  list_integration_labels: rule([...ACCOUNT, 'repository']),
  get_integration_issue_labels: rule([...ACCOUNT, 'repository', 'number']),
  set_integration_issue_labels: rule(
    [...ACCOUNT, 'repository', 'number', 'labels', 'expected'],
    none('expected'),
  ),
  list_integration_assignees: rule([...ACCOUNT, 'target']),
  get_integration_assignees: rule([...ACCOUNT, 'target']),
  set_integration_assignees: rule([...ACCOUNT, 'target', 'users']),
  list_integration_boards: rule(ACCOUNT),
  get_integration_board: rule([...ACCOUNT, 'boardUrl']),
  move_integration_board_card: rule([
    ...ACCOUNT,
    'boardUrl',
    'cardId',
    'sourceColumnId',
    'targetColumnId',
  ]),
  list_azure_issue_projects: rule(AZURE),
  list_azure_issue_states: rule([...AZURE, 'repository', 'number']),
  set_azure_issue_state: rule([...AZURE, 'repository', 'number', 'state']),
  list_azure_issue_types: rule([...AZURE, 'project']),
  list_integration_review_requests: rule([...ACCOUNT, 'state']),
  get_integration_review_details: rule([...ACCOUNT, 'request']),
  add_integration_review_comment: rule([...ACCOUNT, 'request', 'body']),
  get_integration_review_merge_options: rule([
    'provider',
    'baseUrl',
    'token',
    'repositoryId',
    'repositoryName',
  ]),
  run_integration_review_action: rule([
    ...ACCOUNT,
    'repositoryId',
    'repositoryName',
    'number',
    'action',
    'mergeMethod',
    'cleanupPath',
    'expectedHeadSha',
  ]),
  create_integration_review_request: rule([
    ...ACCOUNT,
    'repository',
    'sourceBranch',
    'targetBranch',
    'title',
    'description',
  ]),

  commit_ai_generate: rule([...PATH, 'notes', ...AI]),
  commit_ai_review: rule([...PATH, ...AI]),
  commit_ai_split: rule([...PATH, ...AI]),
  pull_request_ai_generate: rule([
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

  detect_external_tools: rule([]),
  launch_external_tool: rule([...PATH, 'file', 'command'], none('file')),
  launch_external_diff: rule([...PATH, 'file', 'command', 'scope'], defaults({ scope: 'head' })),
  launch_external_merge: rule([...PATH, 'file', 'command']),
  open_repo_in_explorer: rule(PATH),
  open_repository_file: rule([...PATH, 'file']),
  terminal_open: rule(['id', 'cwd', 'cols', 'rows']),
  terminal_write: rule(['id', 'data']),
  terminal_resize: rule(['id', 'cols', 'rows']),
  terminal_close: rule(['id']),

  set_telemetry_enabled: { keys: ['enabled'], direct: true },
  emit_frontend_log: { keys: ['log'], direct: true },
  emit_frontend_span: { keys: ['span'], direct: true },
};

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
