// The command table: every command the interface can call, with its mode.
// Inline commands do short work on the main thread; tasks run on the pool.
#include <array>

#include "main/desktop_commands.h"
#include "main/dispatcher.h"
#include "main/startup.h"

namespace quarn {
namespace {

constexpr auto inline_call = CommandMode::inline_call;

constexpr std::array commands{
    CommandEntry{"close_splashscreen", inline_call, close_splashscreen_command},
    CommandEntry{"open_in_browser", inline_call, open_in_browser_command},
    CommandEntry{"set_sync_badge", inline_call, set_sync_badge_command},
    CommandEntry{"take_startup_repository", inline_call, take_startup_repository_command},
    CommandEntry{"take_startup_clone", inline_call, take_startup_clone_command},
};

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

}  // namespace quarn
