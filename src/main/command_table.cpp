// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include <array>

#include "git/blame.h"
#include "git/history.h"
#include "git/reflog.h"
#include "git/commit.h"
#include "git/status.h"
#include "main/dispatcher.h"
#include "main/startup.h"

namespace quarn {
namespace {

constexpr auto inline_call = CommandMode::inline_call;
constexpr auto task = CommandMode::task;

constexpr std::array commands{
    CommandEntry{"take_startup_repository", inline_call, take_startup_repository_command},
    CommandEntry{"take_startup_clone", inline_call, take_startup_clone_command},
    CommandEntry{"list_commits", task, list_commits_command},
    CommandEntry{"get_file_blame", task, get_file_blame_command},
    CommandEntry{"list_reflog", task, list_reflog_command},
    CommandEntry{"get_status", task, get_status_command},
    CommandEntry{"commit", task, commit_command},
    CommandEntry{"amend_commit", task, amend_commit_command},
    CommandEntry{"undo_last_commit", task, undo_last_commit_command},
    CommandEntry{"last_commit_message", task, last_commit_message_command},
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
