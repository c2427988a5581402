// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include <array>

#include "git/blame.h"
#include "git/history.h"
#include "git/reflog.h"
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
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
