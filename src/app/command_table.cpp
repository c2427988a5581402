// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include "app/command_table.h"

#include <array>

#include "app/app_state.h"
#include "core/dispatcher.h"
#include "desktop/desktop_commands.h"
#include "desktop/startup.h"
#include "external_tools/catalogue.h"
#include "external_tools/diff_merge.h"
#include "external_tools/launch.h"
#include "external_tools/open_paths.h"
#include "git/changes/commit.h"
#include "git/changes/conflicts.h"
#include "git/changes/merge.h"
#include "git/changes/patch.h"
#include "git/changes/revert.h"
#include "git/changes/staging.h"
#include "git/changes/status.h"
#include "git/history/bisect.h"
#include "git/history/blame.h"
#include "git/history/code_search.h"
#include "git/history/compare.h"
#include "git/history/file_history.h"
#include "git/history/history.h"
#include "git/history/notes.h"
#include "git/history/reflog.h"
#include "git/rebase/cherry_pick.h"
#include "git/rebase/interactive_rebase.h"
#include "git/rebase/rebase.h"
#include "git/refs/branch_actions.h"
#include "git/refs/branches.h"
#include "git/refs/remote_branches.h"
#include "git/refs/remotes.h"
#include "git/refs/stash_actions.h"
#include "git/refs/stashes.h"
#include "git/refs/sync.h"
#include "git/refs/tag_actions.h"
#include "git/refs/tags.h"
#include "git/repository/clone.h"
#include "git/repository/files.h"
#include "git/repository/ignore.h"
#include "git/repository/lfs_status.h"
#include "git/repository/open_repository.h"
#include "git/runner/cancellation.h"
#include "git/worktrees/submodules.h"
#include "git/worktrees/worktrees.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/issues/assignees.h"
#include "integrations/issues/issue_actions.h"
#include "integrations/issues/issue_comments.h"
#include "integrations/issues/issue_creation.h"
#include "integrations/issues/issue_list.h"
#include "integrations/issues/labels.h"
#include "integrations/repository_listing.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_comments.h"
#include "integrations/reviews/review_creation.h"
#include "integrations/reviews/review_details.h"
#include "integrations/reviews/review_listing.h"
#include "integrations/reviews/review_merge_options.h"
#include "keyring/credentials.h"
#include "libs/commit_ai/commit_message.h"
#include "libs/commit_ai/commit_plan.h"
#include "libs/commit_ai/pull_request_draft.h"
#include "libs/commit_ai/review.h"
#include "telemetry/telemetry.h"
#include "terminal/terminal.h"

namespace quarn {
namespace {

constexpr auto inline_call = CommandMode::inline_call;
constexpr auto task = CommandMode::task;

// Features never see the application's state: each command that keeps state
// between calls gets only its own part of it here.
CommandResult take_startup_repository(CommandContext& call) {
  return take_startup_repository_command(call, call.state.startup_repository);
}
CommandResult take_startup_clone(CommandContext& call) {
  return take_startup_clone_command(call, call.state.startup_clone);
}
CommandResult cancel_file_history(CommandContext& call) {
  return cancel_file_history_command(call, call.state.search_cancellation);
}
CommandResult cancel_code_search(CommandContext& call) {
  return cancel_code_search_command(call, call.state.search_cancellation);
}
CommandResult list_file_history(CommandContext& call) {
  return list_file_history_command(call, call.state.search_cancellation);
}
CommandResult search_code_introductions(CommandContext& call) {
  return search_code_introductions_command(call, call.state.search_cancellation);
}
CommandResult terminal_open(CommandContext& call) {
  return terminal_open_command(call, call.state.terminals);
}
CommandResult terminal_write(CommandContext& call) {
  return terminal_write_command(call, call.state.terminals);
}
CommandResult terminal_resize(CommandContext& call) {
  return terminal_resize_command(call, call.state.terminals);
}
CommandResult terminal_close(CommandContext& call) {
  return terminal_close_command(call, call.state.terminals);
}
CommandResult list_integration_repositories(CommandContext& call) {
  return list_integration_repositories_command(call, call.state.github_endpoints);
}
CommandResult list_integration_issues(CommandContext& call) {
  return list_integration_issues_command(call, call.state.github_endpoints);
}
CommandResult list_integration_issue_comments(CommandContext& call) {
  return list_integration_issue_comments_command(call, call.state.github_endpoints);
}
CommandResult add_integration_issue_comment(CommandContext& call) {
  return add_integration_issue_comment_command(call, call.state.github_endpoints);
}
CommandResult list_integration_labels(CommandContext& call) {
  return list_integration_labels_command(call, call.state.github_endpoints);
}
CommandResult get_integration_issue_labels(CommandContext& call) {
  return get_integration_issue_labels_command(call, call.state.github_endpoints);
}
CommandResult set_integration_issue_labels(CommandContext& call) {
  return set_integration_issue_labels_command(call, call.state.github_endpoints);
}
CommandResult list_integration_assignees(CommandContext& call) {
  return list_integration_assignees_command(call, call.state.github_endpoints);
}
CommandResult get_integration_assignees(CommandContext& call) {
  return get_integration_assignees_command(call, call.state.github_endpoints);
}
CommandResult set_integration_assignees(CommandContext& call) {
  return set_integration_assignees_command(call, call.state.github_endpoints);
}
CommandResult create_integration_issue(CommandContext& call) {
  return create_integration_issue_command(call, call.state.github_endpoints);
}
CommandResult close_integration_issue(CommandContext& call) {
  return close_integration_issue_command(call, call.state.github_endpoints);
}
CommandResult get_integration_board(CommandContext& call) {
  return get_integration_board_command(call, {.endpoints = call.state.github_endpoints});
}
CommandResult list_integration_boards(CommandContext& call) {
  return list_integration_boards_command(call, {.endpoints = call.state.github_endpoints});
}
CommandResult move_integration_board_card(CommandContext& call) {
  return move_integration_board_card_command(call, {.endpoints = call.state.github_endpoints});
}
CommandResult list_integration_review_requests(CommandContext& call) {
  return list_integration_review_requests_command(call, call.state.github_endpoints);
}
CommandResult get_integration_review_details(CommandContext& call) {
  return get_integration_review_details_command(call, call.state.github_endpoints);
}
CommandResult add_integration_review_comment(CommandContext& call) {
  return add_integration_review_comment_command(call, call.state.github_endpoints);
}
CommandResult run_integration_review_action(CommandContext& call) {
  return run_integration_review_action_command(call, call.state.github_endpoints);
}
CommandResult get_integration_review_merge_options(CommandContext& call) {
  return get_integration_review_merge_options_command(call, call.state.github_endpoints);
}
CommandResult list_integration_repository_branches(CommandContext& call) {
  return list_integration_repository_branches_command(call, call.state.github_endpoints);
}
CommandResult create_integration_review_request(CommandContext& call) {
  return create_integration_review_request_command(call, call.state.github_endpoints);
}

CommandResult commit_ai_generate(CommandContext& call) {
  return commit_ai_generate_command(call, call.state.ai_services);
}
CommandResult commit_ai_review(CommandContext& call) {
  return commit_ai_review_command(call, call.state.ai_services);
}
CommandResult commit_ai_split(CommandContext& call) {
  return commit_ai_split_command(call, call.state.ai_services);
}
CommandResult pull_request_ai_generate(CommandContext& call) {
  return pull_request_ai_generate_command(call, call.state.ai_services);
}

constexpr std::array commands{
    CommandEntry{"close_splashscreen", inline_call, close_splashscreen_command},
    CommandEntry{"open_in_browser", inline_call, open_in_browser_command},
    CommandEntry{"set_sync_badge", inline_call, set_sync_badge_command},
    CommandEntry{"take_startup_repository", inline_call, take_startup_repository},
    CommandEntry{"take_startup_clone", inline_call, take_startup_clone},
    CommandEntry{"cancel_file_history", inline_call, cancel_file_history},
    CommandEntry{"cancel_code_search", inline_call, cancel_code_search},
    CommandEntry{"get_status", task, get_status_command},
    CommandEntry{"commit", task, commit_command},
    CommandEntry{"amend_commit", task, amend_commit_command},
    CommandEntry{"undo_last_commit", task, undo_last_commit_command},
    CommandEntry{"last_commit_message", task, last_commit_message_command},
    CommandEntry{"open_repository_bundle", task, open_repository_bundle_command},
    CommandEntry{"open_repository", task, open_repository_command},
    CommandEntry{"init_repository", task, init_repository_command},
    CommandEntry{"clone_repository", task, clone_repository_command},
    CommandEntry{"list_repository_files", task, list_repository_files_command},
    CommandEntry{"add_to_gitignore", task, add_to_gitignore_command},
    CommandEntry{"list_branches", task, list_branches_command},
    CommandEntry{"list_tags", task, list_tags_command},
    CommandEntry{"list_stashes", task, list_stashes_command},
    CommandEntry{"create_branch", task, create_branch_command},
    CommandEntry{"rename_branch", task, rename_branch_command},
    CommandEntry{"delete_branch", task, delete_branch_command},
    CommandEntry{"checkout_branch", task, checkout_branch_command},
    CommandEntry{"set_branch_upstream", task, set_branch_upstream_command},
    CommandEntry{"create_tag", task, create_tag_command},
    CommandEntry{"delete_tag", task, delete_tag_command},
    CommandEntry{"push_tag", task, push_tag_command},
    CommandEntry{"stash_push", task, stash_push_command},
    CommandEntry{"stash_apply", task, stash_apply_command},
    CommandEntry{"stash_pop", task, stash_pop_command},
    CommandEntry{"stash_drop", task, stash_drop_command},
    CommandEntry{"list_commits", task, list_commits_command},
    CommandEntry{"get_file_blame", task, get_file_blame_command},
    CommandEntry{"list_reflog", task, list_reflog_command},
    CommandEntry{"read_conflict", task, read_conflict_command},
    CommandEntry{"resolve_conflict", task, resolve_conflict_command},
    CommandEntry{"resolve_conflict_side", task, resolve_conflict_side_command},
    CommandEntry{"merge_branch", task, merge_branch_command},
    CommandEntry{"merge_continue", task, merge_continue_command},
    CommandEntry{"merge_abort", task, merge_abort_command},
    CommandEntry{"revert_commit", task, revert_commit_command},
    CommandEntry{"restore_to_commit", task, restore_to_commit_command},
    CommandEntry{"restore_file_from_commit", task, restore_file_from_commit_command},
    CommandEntry{"restore_reflog_entry", task, restore_reflog_entry_command},
    CommandEntry{"compare_commits", task, compare_commits_command},
    CommandEntry{"compare_file_to_head", task, compare_file_to_head_command},
    CommandEntry{"compare_file_to_parent", task, compare_file_to_parent_command},
    CommandEntry{"diff_file_against_working_tree", task, diff_file_against_working_tree_command},
    CommandEntry{"list_file_history", task, list_file_history},
    CommandEntry{"search_code_introductions", task, search_code_introductions},
    CommandEntry{"get_commit_note", task, get_commit_note_command},
    CommandEntry{"set_commit_note", task, set_commit_note_command},
    CommandEntry{"delete_commit_note", task, delete_commit_note_command},
    CommandEntry{"fetch_commit_notes", task, fetch_commit_notes_command},
    CommandEntry{"push_commit_notes", task, push_commit_notes_command},
    CommandEntry{"get_bisect_state", task, get_bisect_state_command},
    CommandEntry{"start_bisect", task, start_bisect_command},
    CommandEntry{"mark_bisect", task, mark_bisect_command},
    CommandEntry{"reset_bisect", task, reset_bisect_command},
    CommandEntry{"cred_load", task, cred_load_command},
    CommandEntry{"cred_save", task, cred_save_command},
    CommandEntry{"cred_delete", task, cred_delete_command},
    CommandEntry{"list_integration_repositories", task, list_integration_repositories},
    CommandEntry{"list_integration_issues", task, list_integration_issues},
    CommandEntry{"list_integration_issue_comments", task, list_integration_issue_comments},
    CommandEntry{"add_integration_issue_comment", task, add_integration_issue_comment},
    CommandEntry{"list_integration_labels", task, list_integration_labels},
    CommandEntry{"get_integration_issue_labels", task, get_integration_issue_labels},
    CommandEntry{"set_integration_issue_labels", task, set_integration_issue_labels},
    CommandEntry{"list_integration_assignees", task, list_integration_assignees},
    CommandEntry{"get_integration_assignees", task, get_integration_assignees},
    CommandEntry{"set_integration_assignees", task, set_integration_assignees},
    CommandEntry{"get_integration_board", task, get_integration_board},
    CommandEntry{"list_integration_boards", task, list_integration_boards},
    CommandEntry{"move_integration_board_card", task, move_integration_board_card},
    CommandEntry{"create_integration_issue", task, create_integration_issue},
    CommandEntry{"list_azure_issue_projects", task, list_azure_issue_projects_command},
    CommandEntry{"list_azure_issue_types", task, list_azure_issue_types_command},
    CommandEntry{"close_integration_issue", task, close_integration_issue},
    CommandEntry{"list_azure_issue_states", task, list_azure_issue_states_command},
    CommandEntry{"set_azure_issue_state", task, set_azure_issue_state_command},
    CommandEntry{"list_integration_review_requests", task, list_integration_review_requests},
    CommandEntry{"get_integration_review_details", task, get_integration_review_details},
    CommandEntry{"add_integration_review_comment", task, add_integration_review_comment},
    CommandEntry{"run_integration_review_action", task, run_integration_review_action},
    CommandEntry{"get_integration_review_merge_options", task,
                 get_integration_review_merge_options},
    CommandEntry{"list_integration_repository_branches", task,
                 list_integration_repository_branches},
    CommandEntry{"create_integration_review_request", task, create_integration_review_request},
    CommandEntry{"stage_files", task, stage_files_command},
    CommandEntry{"unstage_files", task, unstage_files_command},
    CommandEntry{"restore_files", task, restore_files_command},
    CommandEntry{"untrack_paths", task, untrack_paths_command},
    CommandEntry{"get_file_patch", task, get_file_patch_command},
    CommandEntry{"get_file_restore_patch", task, get_file_restore_patch_command},
    CommandEntry{"apply_file_patch", task, apply_file_patch_command},
    CommandEntry{"list_remotes", task, list_remotes_command},
    CommandEntry{"add_remote", task, add_remote_command},
    CommandEntry{"update_remote", task, update_remote_command},
    CommandEntry{"remove_remote", task, remove_remote_command},
    CommandEntry{"get_remote_url", task, get_remote_url_command},
    CommandEntry{"fetch", task, fetch_command},
    CommandEntry{"pull", task, pull_command},
    CommandEntry{"push", task, push_command},
    CommandEntry{"delete_remote_branch", task, delete_remote_branch_command},
    CommandEntry{"delete_remote_branches", task, delete_remote_branches_command},
    CommandEntry{"rename_remote_branch", task, rename_remote_branch_command},
    CommandEntry{"list_interactive_rebase_commits", task, list_interactive_rebase_commits_command},
    CommandEntry{"start_interactive_rebase", task, start_interactive_rebase_command},
    CommandEntry{"rebase_branch", task, rebase_branch_command},
    CommandEntry{"rebase_continue", task, rebase_continue_command},
    CommandEntry{"rebase_abort", task, rebase_abort_command},
    CommandEntry{"cherry_pick_commit", task, cherry_pick_commit_command},
    CommandEntry{"cherry_pick_continue", task, cherry_pick_continue_command},
    CommandEntry{"cherry_pick_abort", task, cherry_pick_abort_command},
    CommandEntry{"list_worktrees", task, list_worktrees_command},
    CommandEntry{"add_worktree", task, add_worktree_command},
    CommandEntry{"remove_worktree", task, remove_worktree_command},
    CommandEntry{"move_worktree", task, move_worktree_command},
    CommandEntry{"lock_worktree", task, lock_worktree_command},
    CommandEntry{"unlock_worktree", task, unlock_worktree_command},
    CommandEntry{"prune_worktrees", task, prune_worktrees_command},
    CommandEntry{"repair_worktree", task, repair_worktree_command},
    CommandEntry{"list_submodules", task, list_submodules_command},
    CommandEntry{"add_submodule", task, add_submodule_command},
    CommandEntry{"submodule_action", task, submodule_action_command},
    CommandEntry{"checkout_submodule_revision", task, checkout_submodule_revision_command},
    CommandEntry{"git_lfs_status", task, git_lfs_status_command},
    CommandEntry{"git_lfs_install", task, git_lfs_install_command},
    CommandEntry{"git_lfs_track", task, git_lfs_track_command},
    CommandEntry{"git_lfs_untrack", task, git_lfs_untrack_command},
    CommandEntry{"git_lfs_pull", task, git_lfs_pull_command},
    CommandEntry{"git_lfs_prune", task, git_lfs_prune_command},
    CommandEntry{"terminal_open", inline_call, terminal_open},
    CommandEntry{"terminal_write", inline_call, terminal_write},
    CommandEntry{"terminal_resize", inline_call, terminal_resize},
    CommandEntry{"terminal_close", inline_call, terminal_close},
    CommandEntry{"detect_external_tools", task, detect_external_tools_command},
    CommandEntry{"launch_external_tool", task, launch_external_tool_command},
    CommandEntry{"launch_external_diff", task, launch_external_diff_command},
    CommandEntry{"launch_external_merge", task, launch_external_merge_command},
    CommandEntry{"open_repo_in_explorer", task, open_repo_in_explorer_command},
    CommandEntry{"open_repository_file", task, open_repository_file_command},
    CommandEntry{"commit_ai_generate", task, commit_ai_generate},
    CommandEntry{"commit_ai_review", task, commit_ai_review},
    CommandEntry{"commit_ai_split", task, commit_ai_split},
    CommandEntry{"pull_request_ai_generate", task, pull_request_ai_generate},
    CommandEntry{"set_telemetry_enabled", inline_call, set_telemetry_enabled_command},
    CommandEntry{"emit_frontend_log", inline_call, emit_frontend_log_command},
    CommandEntry{"emit_frontend_span", inline_call, emit_frontend_span_command},
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
