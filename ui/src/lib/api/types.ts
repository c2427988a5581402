// Records the backend answers with and takes as arguments, field for field
// as the backend writes them: snake_case in git records, camelCase in the
// hosting, AI, tool and telemetry records.

// Shell
export interface StartupCloneRequest {
  remoteUrl: string;
  parentPath: string;
  directoryName: string;
}

// Repositories and credentials
export type FileStatus =
  'modified' | 'added' | 'deleted' | 'renamed' | 'untracked' | 'conflicted' | 'unknown';

export interface StatusFile {
  path: string;
  old_path: string | null;
  staged: FileStatus | null;
  unstaged: FileStatus | null;
}

export interface RepoStatus {
  repo_path: string;
  current_branch: string | null;
  upstream: string | null;
  ahead: number;
  behind: number;
  files: StatusFile[];
  clean: boolean;
  rebase_in_progress: boolean;
  cherry_pick_in_progress: boolean;
  merge_in_progress: boolean;
}

export interface RepositoryFileEntry {
  path: string;
  tracked: boolean;
  status: FileStatus | null;
}

export interface RepositoryBundle {
  status: RepoStatus;
  branches: GitBranch[];
  tags: GitTag[];
  stashes: GitStash[];
  commits: CommitInfo[];
  files: RepositoryFileEntry[];
  warning: string | null;
}

export interface StoredCredential {
  username: string;
  password: string;
  mode: 'token' | 'credentials' | null;
}

// Working tree, staging and commits
export type GitIgnoreKind = 'file' | 'extension' | 'folder';
export type PatchAction =
  'stage' | 'unstage' | 'discard-staged' | 'discard-unstaged' | 'restore-lines';
export type MergeStrategy = 'default' | 'squash' | 'no-ff' | 'ff-only';

export interface ConflictFile {
  path: string;
  content: string;
  ours: string | null;
  theirs: string | null;
  base: string | null;
  binary: boolean;
  ours_size: number | null;
  theirs_size: number | null;
}

// History and inspection
export interface ChangedFile {
  path: string;
  old_path: string | null;
  status: FileStatus;
}

export interface CommitInfo {
  hash: string;
  short_hash: string;
  summary: string;
  author_name: string;
  author_email: string;
  date: string;
  refs: string[];
  parents: string[];
  files: ChangedFile[];
  has_note: boolean;
}

export interface CommitSummary {
  hash: string;
  short_hash: string;
  summary: string;
  author_name: string;
  date: string;
}

export interface FileHistoryEntry extends CommitInfo {
  matches_working_tree: boolean;
}

export interface BlameLine {
  line_number: number;
  content: string;
  commit_hash: string;
  short_hash: string;
  author_name: string;
  author_email: string;
  author_time: number;
  summary: string;
  is_uncommitted: boolean;
}

export interface FileBlame {
  path: string;
  lines: BlameLine[];
}

export interface FileStat {
  path: string;
  old_path: string | null;
  status: FileStatus;
  additions: number;
  deletions: number;
}

export interface CommitComparison {
  from_hash: string;
  from_short: string;
  to_hash: string;
  to_short: string;
  files: FileStat[];
  patch: string;
}

export interface SearchMatch {
  commit_hash: string;
  short_hash: string;
  summary: string;
  author_name: string;
  author_email: string;
  date: string;
  file: string;
  old_file: string | null;
  line_number: number | null;
  line: string;
  matches_added: number;
}

export interface ReflogEntry {
  hash: string;
  short_hash: string;
  selector: string;
  action: string;
  author_name: string;
  date: string;
}

export interface BisectState {
  active: boolean;
  finished: boolean;
  current: CommitSummary | null;
  culprit: CommitSummary | null;
  remaining_revisions: number | null;
  remaining_steps: number | null;
  message: string;
}

export type BisectVerdict = 'good' | 'bad' | 'skip';

// Branches, tags, stashes and remotes
export interface GitBranch {
  name: string;
  current: boolean;
  remote: boolean;
  upstream: string | null;
}

export interface GitTag {
  name: string;
  hash: string;
  short_hash: string;
  message: string | null;
  date: string;
  annotated: boolean;
}

export interface GitStash {
  selector: string;
  index: number;
  hash: string;
  branch: string | null;
  message: string;
  // git's own wording of the age, as of the listing.
  date: string;
  // When the stash was made, in seconds since the epoch (0: unknown).
  time: number;
}

export interface GitRemote {
  name: string;
  fetch_url: string;
  push_url: string;
}

export type PullStrategy = 'merge' | 'rebase' | 'ff-only';

// Rebase, cherry-pick, worktrees, submodules and large files
export type RebaseAction = 'pick' | 'reword' | 'squash' | 'fixup' | 'drop';

export interface RebasePlanItem {
  hash: string;
  action: RebaseAction;
  message?: string | null;
}

export interface GitWorktree {
  path: string;
  head: string | null;
  short_head: string | null;
  branch: string | null;
  bare: boolean;
  detached: boolean;
  locked: boolean;
  lock_reason: string | null;
  prunable: boolean;
  prune_reason: string | null;
  missing: boolean;
  is_main: boolean;
  is_current: boolean;
  clean: boolean;
  changed_files: number;
}

export interface WorktreeOptions {
  branch?: string | null;
  newBranch?: string | null;
  startPoint?: string | null;
  detached?: boolean;
  lock?: boolean;
}

export interface GitLfsPattern {
  pattern: string;
  source: string;
  lockable: boolean;
  tracked: boolean;
}

export interface GitLfsFile {
  name: string;
  size: number;
  checkout: boolean;
  downloaded: boolean;
  oid_type: string;
  oid: string;
  version: string;
}

export interface GitLfsStatus {
  available: boolean;
  bundled: boolean;
  version: string | null;
  filters_configured: boolean;
  hook_installed: boolean;
  repository_uses_lfs: boolean;
  patterns: GitLfsPattern[];
  files: GitLfsFile[];
}

export interface GitSubmodule {
  name: string;
  path: string;
  owner_path: string;
  relative_path: string;
  full_path: string;
  url: string;
  branch: string | null;
  recorded_commit: string;
  local_commit: string | null;
  dirty: boolean;
  conflicted: boolean;
  depth: number;
}

export type SubmoduleAction = 'sync' | 'fetch' | 'stage' | 'update' | 'initialize';

// Hosting services
export type IntegrationProvider = string;

export interface IntegrationAccountArgs {
  provider: IntegrationProvider;
  baseUrl: string;
  username: string;
  token: string;
}

export interface IntegrationRepository {
  id: string;
  name: string;
  fullName: string;
  description: string;
  cloneUrl: string;
  sshUrl: string;
  webUrl: string;
  updatedAt: string;
  private: boolean;
}

export interface IntegrationIssue {
  id: string;
  number: number;
  title: string;
  description: string;
  descriptionHtml: boolean;
  repositoryName: string;
  author: string;
  state: string;
  labels: string[];
  assignees: string[];
  webUrl: string;
  updatedAt: string;
}

export interface IntegrationIssuePage {
  issues: IntegrationIssue[];
  nextCursor: string | null;
}

export interface IntegrationIssueComment {
  id: string;
  author: string;
  body: string;
  createdAt: string;
  bodyHtml: boolean;
}

export interface IssueCommentPage {
  comments: IntegrationIssueComment[];
  nextCursor: string | null;
}

export interface IntegrationLabel {
  id: string;
  name: string;
  color?: string;
  description?: string;
}

export interface IntegrationAssignee {
  id: string;
  username: string;
  name: string;
}

export interface AssignmentTarget {
  repository: string;
  repositoryId?: string;
  number: number;
  kind: 'issue' | 'review';
}

export interface BoardCard {
  id: string;
  title: string;
  number: number;
  webUrl: string;
  repository: string;
  description: string;
  labels: string[];
  assignees: string[];
  lane: string;
}

export interface BoardColumn {
  id: string;
  title: string;
  limit: number;
  cards: BoardCard[];
  moveTarget: unknown;
}

export interface IntegrationBoard {
  title: string;
  webUrl: string;
  columns: BoardColumn[];
  notice: string;
}

export interface DiscoveredBoard {
  title: string;
  webUrl: string;
  scope: string;
}

export interface BoardDirectory {
  boards: DiscoveredBoard[];
  warnings: string[];
}

export interface IntegrationReviewComment {
  id: string;
  author: string;
  body: string;
  createdAt: string;
}

export interface IntegrationReviewRequest {
  id: string;
  number: number;
  provider: string;
  repositoryId: string;
  repositoryName: string;
  title: string;
  description: string;
  author: string;
  state: 'open' | 'draft' | 'merged' | 'closed';
  sourceBranch: string;
  targetBranch: string;
  webUrl: string;
  createdAt: string;
  updatedAt: string;
  collaborators?: string[];
  additions?: number | null;
  deletions?: number | null;
  changedFiles?: number | null;
  mergeStatus?: string;
  comments?: IntegrationReviewComment[];
  // The source branch's head commit where the service reports it.
  headSha?: string | null;
}

export interface IntegrationMergeOptions {
  methods: string[];
  defaultMethod: string;
}

export interface IntegrationBranchList {
  branches: string[];
  defaultBranch: string;
}

// AI assistance
export interface AiSettingsArgs {
  provider?: 'openai' | 'anthropic' | 'custom';
  model?: string;
  apiKey?: string;
  baseUrl?: string;
}

export interface AiReviewFinding {
  severity: 'info' | 'warning' | 'critical';
  title: string;
  description: string;
  file: string | null;
  line: number | null;
  suggestion: string;
}

export interface AiReviewResult {
  summary: string;
  risk: 'low' | 'medium' | 'high';
  findings: AiReviewFinding[];
}

export interface AiCommitGroup {
  message: string;
  reason: string;
  files: string[];
}

export interface AiCommitPlan {
  summary: string;
  groups: AiCommitGroup[];
}

export interface PullRequestDraft {
  title: string;
  description: string;
}

// Terminal and external tools
export interface ExternalToolCommand {
  program: string;
  args: string[];
}

export type ExternalDiffScope = 'head' | 'staged' | 'unstaged';

export interface DetectedExternalTool {
  id: string;
  label: string;
  program: string;
  kinds: string[];
}

// Telemetry
export interface FrontendLog {
  level: string;
  message: string;
  eventName?: string;
}

export interface FrontendSpan {
  name: string;
  traceId: string;
  spanId: string;
  startedAtMs: number;
  durationMs: number;
  success: boolean;
}
