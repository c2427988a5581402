// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include "app/command_table.h"

#include <array>

#include "app/ai_commands.h"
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
#include "integrations/services/azure_devops/azure_devops.h"
#include "keyring/credentials.h"
#include "telemetry/telemetry.h"
#include "terminal/terminal.h"

namespace quarn {
namespace {

// For commands that return quickly, since the main thread does nothing else while one runs. The
// two cancel commands are inline although the searches they stop are tasks: a cancel then needs no
// free worker, even when long searches occupy the pool. The four terminal commands are inline too,
// which keeps opening, writing, resizing and closing on one thread instead of spreading them over
// the workers. A command that runs git or waits for a network reply belongs under task.
constexpr auto inline_call = CommandMode::inline_call;
// For commands that may take long, such as commit_ai_review, which runs git and then waits for a
// model's reply. Tasks can overlap with each other and with inline calls, so state handed to one
// must bear use from several threads: list_file_history gets the same search_cancellation on a
// worker that cancel_file_history gets on the main thread. Both modes take the same kind of
// handler, so changing a command's mode is a one-word edit in its row, but it also changes the
// thread on which the command touches its state.
constexpr auto task = CommandMode::task;

// Features never see the application's state: a command that keeps state
// between calls gets only its own part of it, the member of AppState named
// here, after the call. Braced, so a settings record whose first field is
// that member is built from it. A macro, as the command is called by its
// name: a default argument of its own still applies.
#define QUARN_GIVEN(member, command) \
  [](CommandContext& call) -> CommandResult { return command(call, {call.state.member}); }

// In the order of the interface's command client (ui/src/lib/api).
constexpr std::array commands{
    // Windows and start-up
    CommandEntry{"close_splashscreen", inline_call, close_splashscreen_command},
    CommandEntry{"take_startup_repository", inline_call,
                 QUARN_GIVEN(startup_repository, take_startup_repository_command)},
    CommandEntry{"take_startup_clone", inline_call,
                 QUARN_GIVEN(startup_clone, take_startup_clone_command)},
    CommandEntry{"open_in_browser", inline_call, open_in_browser_command},
    CommandEntry{"set_sync_badge", inline_call, set_sync_badge_command},
    // Repositories and credentials
    CommandEntry{"open_repository", task, open_repository_command},
    CommandEntry{"init_repository", task, init_repository_command},
    CommandEntry{"clone_repository", task, clone_repository_command},
    CommandEntry{"open_repository_bundle", task, open_repository_bundle_command},
    CommandEntry{"cred_load", task, cred_load_command},
    CommandEntry{"cred_save", task, cred_save_command},
    CommandEntry{"cred_delete", task, cred_delete_command},
    // Working tree, staging and commits
    CommandEntry{"get_status", task, get_status_command},
    CommandEntry{"stage_files", task, stage_files_command},
    CommandEntry{"unstage_files", task, unstage_files_command},
    CommandEntry{"restore_files", task, restore_files_command},
    CommandEntry{"untrack_paths", task, untrack_paths_command},
    CommandEntry{"add_to_gitignore", task, add_to_gitignore_command},
    CommandEntry{"get_file_patch", task, get_file_patch_command},
    CommandEntry{"apply_file_patch", task, apply_file_patch_command},
    CommandEntry{"get_file_restore_patch", task, get_file_restore_patch_command},
    CommandEntry{"commit", task, commit_command},
    CommandEntry{"amend_commit", task, amend_commit_command},
    CommandEntry{"last_commit_message", task, last_commit_message_command},
    CommandEntry{"undo_last_commit", task, undo_last_commit_command},
    CommandEntry{"revert_commit", task, revert_commit_command},
    CommandEntry{"restore_to_commit", task, restore_to_commit_command},
    CommandEntry{"restore_file_from_commit", task, restore_file_from_commit_command},
    CommandEntry{"restore_reflog_entry", task, restore_reflog_entry_command},
    CommandEntry{"merge_branch", task, merge_branch_command},
    CommandEntry{"merge_continue", task, merge_continue_command},
    CommandEntry{"merge_abort", task, merge_abort_command},
    CommandEntry{"read_conflict", task, read_conflict_command},
    CommandEntry{"resolve_conflict", task, resolve_conflict_command},
    CommandEntry{"resolve_conflict_side", task, resolve_conflict_side_command},
    // History and inspection: the log, files, blame, comparisons, searches, notes and bisect
    CommandEntry{"list_commits", task, list_commits_command},
    CommandEntry{"list_repository_files", task, list_repository_files_command},
    CommandEntry{"list_file_history", task,
                 QUARN_GIVEN(search_cancellation, list_file_history_command)},
    CommandEntry{"cancel_file_history", inline_call,
                 QUARN_GIVEN(search_cancellation, cancel_file_history_command)},
    CommandEntry{"get_file_blame", task, get_file_blame_command},
    CommandEntry{"list_reflog", task, list_reflog_command},
    CommandEntry{"compare_commits", task, compare_commits_command},
    CommandEntry{"compare_file_to_head", task, compare_file_to_head_command},
    CommandEntry{"compare_file_to_parent", task, compare_file_to_parent_command},
    CommandEntry{"diff_file_against_working_tree", task, diff_file_against_working_tree_command},
    CommandEntry{"search_code_introductions", task,
                 QUARN_GIVEN(search_cancellation, search_code_introductions_command)},
    CommandEntry{"cancel_code_search", inline_call,
                 QUARN_GIVEN(search_cancellation, cancel_code_search_command)},
    CommandEntry{"get_commit_note", task, get_commit_note_command},
    CommandEntry{"set_commit_note", task, set_commit_note_command},
    CommandEntry{"delete_commit_note", task, delete_commit_note_command},
    CommandEntry{"fetch_commit_notes", task, fetch_commit_notes_command},
    CommandEntry{"push_commit_notes", task, push_commit_notes_command},
    CommandEntry{"get_bisect_state", task, get_bisect_state_command},
    CommandEntry{"start_bisect", task, start_bisect_command},
    CommandEntry{"mark_bisect", task, mark_bisect_command},
    CommandEntry{"reset_bisect", task, reset_bisect_command},
    // Branches, tags, stashes and remotes
    CommandEntry{"list_branches", task, list_branches_command},
    CommandEntry{"checkout_branch", task, checkout_branch_command},
    CommandEntry{"create_branch", task, create_branch_command},
    CommandEntry{"rename_branch", task, rename_branch_command},
    CommandEntry{"delete_branch", task, delete_branch_command},
    CommandEntry{"set_branch_upstream", task, set_branch_upstream_command},
    CommandEntry{"delete_remote_branch", task, delete_remote_branch_command},
    CommandEntry{"delete_remote_branches", task, delete_remote_branches_command},
    CommandEntry{"rename_remote_branch", task, rename_remote_branch_command},
    CommandEntry{"list_tags", task, list_tags_command},
    CommandEntry{"create_tag", task, create_tag_command},
    CommandEntry{"delete_tag", task, delete_tag_command},
    CommandEntry{"push_tag", task, push_tag_command},
    CommandEntry{"list_stashes", task, list_stashes_command},
    CommandEntry{"stash_push", task, stash_push_command},
    CommandEntry{"stash_apply", task, stash_apply_command},
    CommandEntry{"stash_pop", task, stash_pop_command},
    CommandEntry{"stash_drop", task, stash_drop_command},
    CommandEntry{"list_remotes", task, list_remotes_command},
    CommandEntry{"add_remote", task, add_remote_command},
    CommandEntry{"update_remote", task, update_remote_command},
    CommandEntry{"remove_remote", task, remove_remote_command},
    CommandEntry{"get_remote_url", task, get_remote_url_command},
    CommandEntry{"fetch", task, fetch_command},
    CommandEntry{"pull", task, pull_command},
    CommandEntry{"push", task, push_command},
    // Rebase, cherry-pick, worktrees, submodules and large files
    CommandEntry{"rebase_branch", task, rebase_branch_command},
    CommandEntry{"rebase_continue", task, rebase_continue_command},
    CommandEntry{"rebase_abort", task, rebase_abort_command},
    CommandEntry{"list_interactive_rebase_commits", task, list_interactive_rebase_commits_command},
    CommandEntry{"start_interactive_rebase", task, start_interactive_rebase_command},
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
    // Hosting services: repositories, issues, boards and review requests
    CommandEntry{"list_integration_repositories", task,
                 QUARN_GIVEN(github_endpoints, list_integration_repositories_command)},
    CommandEntry{"list_integration_repository_branches", task,
                 QUARN_GIVEN(github_endpoints, list_integration_repository_branches_command)},
    CommandEntry{"list_integration_issues", task,
                 QUARN_GIVEN(github_endpoints, list_integration_issues_command)},
    CommandEntry{"list_integration_issue_comments", task,
                 QUARN_GIVEN(github_endpoints, list_integration_issue_comments_command)},
    CommandEntry{"add_integration_issue_comment", task,
                 QUARN_GIVEN(github_endpoints, add_integration_issue_comment_command)},
    CommandEntry{"close_integration_issue", task,
                 QUARN_GIVEN(github_endpoints, close_integration_issue_command)},
    CommandEntry{"create_integration_issue", task,
                 QUARN_GIVEN(github_endpoints, create_integration_issue_command)},
    CommandEntry{"list_integration_labels", task,
                 QUARN_GIVEN(github_endpoints, list_integration_labels_command)},
    CommandEntry{"get_integration_issue_labels", task,
                 QUARN_GIVEN(github_endpoints, get_integration_issue_labels_command)},
    CommandEntry{"set_integration_issue_labels", task,
                 QUARN_GIVEN(github_endpoints, set_integration_issue_labels_command)},
    CommandEntry{"list_integration_assignees", task,
                 QUARN_GIVEN(github_endpoints, list_integration_assignees_command)},
    CommandEntry{"get_integration_assignees", task,
                 QUARN_GIVEN(github_endpoints, get_integration_assignees_command)},
    CommandEntry{"set_integration_assignees", task,
                 QUARN_GIVEN(github_endpoints, set_integration_assignees_command)},
    CommandEntry{"list_integration_boards", task,
                 QUARN_GIVEN(github_endpoints, list_integration_boards_command)},
    CommandEntry{"get_integration_board", task,
                 QUARN_GIVEN(github_endpoints, get_integration_board_command)},
    CommandEntry{"move_integration_board_card", task,
                 QUARN_GIVEN(github_endpoints, move_integration_board_card_command)},
    CommandEntry{"list_azure_issue_projects", task, list_azure_issue_projects_command},
    CommandEntry{"list_azure_issue_types", task, list_azure_issue_types_command},
    CommandEntry{"list_azure_issue_states", task, list_azure_issue_states_command},
    CommandEntry{"set_azure_issue_state", task, set_azure_issue_state_command},
    CommandEntry{"list_integration_review_requests", task,
                 QUARN_GIVEN(github_endpoints, list_integration_review_requests_command)},
    CommandEntry{"get_integration_review_details", task,
                 QUARN_GIVEN(github_endpoints, get_integration_review_details_command)},
    CommandEntry{"add_integration_review_comment", task,
                 QUARN_GIVEN(github_endpoints, add_integration_review_comment_command)},
    CommandEntry{"get_integration_review_merge_options", task,
                 QUARN_GIVEN(github_endpoints, get_integration_review_merge_options_command)},
    CommandEntry{"run_integration_review_action", task,
                 QUARN_GIVEN(github_endpoints, run_integration_review_action_command)},
    CommandEntry{"create_integration_review_request", task,
                 QUARN_GIVEN(github_endpoints, create_integration_review_request_command)},
    // AI assistance
    CommandEntry{"commit_ai_generate", task, QUARN_GIVEN(ai_services, commit_ai_generate_command)},
    CommandEntry{"commit_ai_review", task, QUARN_GIVEN(ai_services, commit_ai_review_command)},
    CommandEntry{"commit_ai_split", task, QUARN_GIVEN(ai_services, commit_ai_split_command)},
    CommandEntry{"pull_request_ai_generate", task,
                 QUARN_GIVEN(ai_services, pull_request_ai_generate_command)},
    // Terminal and external tools
    CommandEntry{"terminal_open", inline_call, QUARN_GIVEN(terminals, terminal_open_command)},
    CommandEntry{"terminal_write", inline_call, QUARN_GIVEN(terminals, terminal_write_command)},
    CommandEntry{"terminal_resize", inline_call, QUARN_GIVEN(terminals, terminal_resize_command)},
    CommandEntry{"terminal_close", inline_call, QUARN_GIVEN(terminals, terminal_close_command)},
    CommandEntry{"detect_external_tools", task, detect_external_tools_command},
    CommandEntry{"launch_external_tool", task, launch_external_tool_command},
    CommandEntry{"launch_external_diff", task, launch_external_diff_command},
    CommandEntry{"launch_external_merge", task, launch_external_merge_command},
    CommandEntry{"open_repo_in_explorer", task, open_repo_in_explorer_command},
    CommandEntry{"open_repository_file", task, open_repository_file_command},
    // Telemetry, sent by the command client itself
    CommandEntry{"set_telemetry_enabled", inline_call, set_telemetry_enabled_command},
    CommandEntry{"emit_frontend_log", inline_call, emit_frontend_log_command},
    CommandEntry{"emit_frontend_span", inline_call, emit_frontend_span_command},
};

#undef QUARN_GIVEN

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole run, and
// threads can read it without a lock because nothing writes to it. The array has internal linkage,
// which makes this function the way in for other files, such as quarn-invoke when it builds its
// Dispatcher. Its length is deduced from the rows, so a new command needs a row and its header but
// no count. Names are matched as text at run time: the compiler notices neither a misspelt name
// nor a repeated one, so keep each name unique and equal to what the interface sends.
std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
