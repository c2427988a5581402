// Anonymous usage events and the scrubbing of log messages. Every event the
// interface may record is listed here with the properties it may carry, so a
// misspelt event or property name fails the type check.
export type { AnalyticsSettings } from './storage';

export const USAGE_EVENTS = {
  repository_cloned: ['changed_files', 'has_upstream', 'lfs_warning'],
  repository_favorite_added: ['favorite_repositories'],
  repository_favorite_removed: ['favorite_repositories'],
  repository_fetched: ['ahead', 'behind', 'from_stored_credential'],
  repository_folder_selected: [],
  repository_management_opened: [
    'favorite_repositories',
    'open_repositories',
    'recent_repositories',
  ],
  repository_opened: ['changed_files', 'has_upstream'],
  repository_opened_in_explorer: [],
  repository_pulled: ['changed_files', 'from_stored_credential'],
  repository_pushed: ['changed_files', 'from_stored_credential'],
  repository_pushed_after_pull: ['changed_files', 'from_stored_credential'],
  repository_refreshed: ['changed_files'],
  repository_removed_from_recent: ['recent_repositories'],
  repository_tab_closed: ['open_repositories', 'was_active'],
  repository_tab_selected: ['open_repositories'],
  repository_tabs_closed: ['closed_tabs', 'mode', 'open_repositories'],
  branch_checked_out: ['remote'],
  branch_created: [],
  branch_created_from_commit: [],
  branch_delete_dialog_opened: [],
  branch_deleted: ['force'],
  branch_folder_deleted: ['attempted', 'failed', 'remote'],
  branch_from_commit_dialog_opened: [],
  branch_merged: ['remote'],
  branch_rebased: ['remote'],
  branch_rename_dialog_opened: ['remote'],
  branch_renamed: ['remote'],
  commit_cherry_picked: [],
  commit_created: ['amend', 'staged_files'],
  commit_file_restored: [],
  commit_note_deleted: [],
  commit_note_saved: [],
  commit_notes_background_fetched: [],
  commit_notes_fetched: [],
  commit_notes_pushed: [],
  commit_restored: [],
  commit_selected: ['source'],
  commit_undone: [],
  worktree_created: ['linked_worktrees'],
  worktree_dialog_opened: ['linked_worktrees'],
  worktree_locked: ['linked_worktrees'],
  worktree_moved: ['linked_worktrees'],
  worktree_removed: ['linked_worktrees'],
  worktree_repaired: ['linked_worktrees'],
  worktree_unlocked: ['linked_worktrees'],
  worktrees_pruned: ['linked_worktrees'],
  git_lfs_activated: ['files', 'patterns'],
  git_lfs_cache_pruned: ['files', 'patterns'],
  git_lfs_dialog_opened: ['available', 'repository_uses_lfs'],
  git_lfs_objects_pulled: ['files', 'patterns'],
  git_lfs_pattern_added: ['files', 'patterns'],
  git_lfs_pattern_removed: ['files', 'patterns'],
  git_paths_untracked: ['kind', 'paths'],
  explorer_file_opened: ['source', 'tracked'],
  explorer_file_selected: ['source', 'status', 'tracked'],
  explorer_folder_toggled: ['expanded', 'expanded_folders'],
  explorer_folders_collapsed: [],
  explorer_folders_expanded: ['folders'],
  explorer_node_selected: ['kind', 'tracked'],
  bisect_commit_marked: ['finished', 'verdict'],
  bisect_opened: ['active'],
  bisect_started: [],
  bisect_stopped: [],
  file_discarded: ['files', 'staged'],
  file_history_opened: ['source'],
  file_staged: ['files', 'status'],
  file_unstaged: ['files', 'status'],
  review_center_opened: ['integrations'],
  review_conflict_editor_opened: ['conflicts'],
  review_conflict_resolution_pushed: [],
  review_conflict_resolution_started: [],
  stash_applied: [],
  stash_dropped: [],
  stash_popped: [],
  stash_saved: ['changed_files', 'include_untracked', 'scoped'],
  ai_commit_split_applied: ['files', 'groups'],
  ai_commit_split_planned: ['groups', 'provider'],
  ai_precommit_review: ['findings', 'provider', 'risk'],
  compare_closed: [],
  compare_completed: ['files'],
  compare_opened: ['remote', 'source'],
  reflog_opened: ['entries'],
  reflog_previewed: ['files'],
  reflog_recovered: [],
  remote_action_started: ['action'],
  remote_branch_delete_dialog_opened: [],
  remote_branch_deleted: [],
  tag_created: ['annotated'],
  tag_deleted: [],
  tag_pushed: [],
  all_files_staged: ['files'],
  all_files_unstaged: ['files'],
  cherry_pick_aborted: [],
  cherry_pick_continued: [],
  conflict_file_selected: [],
  conflict_resolution_prepared: ['kind', 'prepared_files'],
  diff_file_selected: ['additions', 'deletions'],
  diff_opened: ['files', 'source'],
  global_search_completed: ['case_sensitive', 'results'],
  global_search_opened: [],
  interactive_rebase_opened: [],
  interactive_rebase_started: ['commits'],
  line_patch_applied: ['action'],
  line_patch_opened: ['staged'],
  rebase_aborted: [],
  rebase_continued: [],
  startup_open_repositories_fetch_finished: [
    'failed_repositories',
    'fetched_repositories',
    'open_repositories',
  ],
  startup_open_repositories_fetch_started: ['open_repositories'],
  app_started: ['first_run'],
  blame_opened: ['lines'],
  clone_dialog_opened: [],
  conflicts_resolved: ['files', 'remaining'],
  credential_dialog_opened: ['action'],
  discard_confirm_opened: ['files', 'kind', 'staged'],
  external_tool_opened: ['kind', 'scope'],
  gitignore_rule_added: ['kind'],
  help_opened: [],
  resolve_dialog_opened: ['conflicts'],
  selected_file_restored_from_commit: ['kind'],
  settings_saved: ['analytics_enabled', 'appearance', 'auto_refresh', 'language', 'theme'],
} as const satisfies Record<string, readonly string[]>;

export type UsageEventName = keyof typeof USAGE_EVENTS;

// Properties that carry a short word; every other property is a count or a
// 0/1 flag.
type WordProperty =
  | 'kind'
  | 'scope'
  | 'source'
  | 'mode'
  | 'theme'
  | 'appearance'
  | 'language'
  | 'provider'
  | 'risk'
  | 'verdict'
  | 'action'
  | 'status';

export type UsageProps<N extends UsageEventName> = {
  [P in (typeof USAGE_EVENTS)[N][number]]?: P extends WordProperty ? string : number;
};

export const LOG_LIMIT = 2048;

const URL_PATTERN = /https?:\/\/\S*/gi;
// A drive letter with a backslash, or a slash, then everything up to white
// space or a character no file name may hold.
const PATH_PATTERN = /(?:[A-Za-z]:\\|\/)[^\s<>:"|?*]*/g;
const SECRET_PATTERN = /(token|password|secret|authorization|credential)[ \t]*[:=][ \t]*\S+/gi;
const EMAIL_PATTERN = /[A-Za-z0-9_.+-]+@[A-Za-z0-9_.-]+\.[A-Za-z]{2,}/g;

// Takes out what could identify a user or a repository before a message
// leaves the interface.
export function scrub(message: string): string {
  return message
    .replace(URL_PATTERN, '[url]')
    .replace(PATH_PATTERN, '[path]')
    .replace(SECRET_PATTERN, '$1=[redacted]')
    .replace(EMAIL_PATTERN, '[email]')
    .slice(0, LOG_LIMIT);
}

// The log line of an event: its name, and its properties as JSON when it has any.
export function usageLogMessage(name: string, props: Record<string, unknown> | undefined): string {
  return props && Object.keys(props).length > 0 ? `${name} ${JSON.stringify(props)}` : name;
}
