// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include <array>

#include "git/blame.h"
#include "git/branches.h"
#include "git/bundle.h"
#include "git/cancellation.h"
#include "git/commit.h"
#include "git/files.h"
#include "git/history.h"
#include "git/reflog.h"
#include "git/stashes.h"
#include "git/status.h"
#include "git/tags.h"
#include "main/dispatcher.h"
#include "main/startup.h"

namespace quarn {
namespace {

constexpr auto inline_call = CommandMode::inline_call;
constexpr auto task = CommandMode::task;

constexpr std::array commands{
    CommandEntry{"take_startup_repository", inline_call, take_startup_repository_command},
    CommandEntry{"take_startup_clone", inline_call, take_startup_clone_command},
    CommandEntry{"get_status", task, get_status_command},
    CommandEntry{"commit", task, commit_command},
    CommandEntry{"amend_commit", task, amend_commit_command},
    CommandEntry{"undo_last_commit", task, undo_last_commit_command},
    CommandEntry{"last_commit_message", task, last_commit_message_command},
    CommandEntry{"open_repository_bundle", task, open_repository_bundle_command},
    CommandEntry{"open_repository", task, open_repository_command},
    CommandEntry{"init_repository", task, init_repository_command},
    CommandEntry{"list_repository_files", task, list_repository_files_command},
    CommandEntry{"list_branches", task, list_branches_command},
    CommandEntry{"list_tags", task, list_tags_command},
    CommandEntry{"list_stashes", task, list_stashes_command},
    CommandEntry{"list_commits", task, list_commits_command},
    CommandEntry{"get_file_blame", task, get_file_blame_command},
    CommandEntry{"list_reflog", task, list_reflog_command},
    CommandEntry{"cancel_file_history", inline_call, cancel_file_history_command},
    CommandEntry{"cancel_code_search", inline_call, cancel_code_search_command},
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
