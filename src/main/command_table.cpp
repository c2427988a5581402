// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include <array>

#include "git/cancellation.h"
#include "git/credentials.h"
#include "main/dispatcher.h"
#include "main/startup.h"

namespace quarn {
namespace {

constexpr auto inline_call = CommandMode::inline_call;
constexpr auto task = CommandMode::task;

constexpr std::array commands{
    CommandEntry{"take_startup_repository", inline_call, take_startup_repository_command},
    CommandEntry{"take_startup_clone", inline_call, take_startup_clone_command},
    CommandEntry{"cancel_file_history", inline_call, cancel_file_history_command},
    CommandEntry{"cancel_code_search", inline_call, cancel_code_search_command},
    CommandEntry{"cred_load", task, cred_load_command},
    CommandEntry{"cred_save", task, cred_save_command},
    CommandEntry{"cred_delete", task, cred_delete_command},
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
