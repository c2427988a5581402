// Commands that act on the desktop rather than on a repository: handing over
// from the splash window to the main window, opening a web address in the
// user's browser, and the launcher badge of pending sync work.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"

namespace quarn {

class ShellHandle;

std::expected<void, std::string> close_splashscreen(ShellHandle& shell);
std::expected<void, std::string> open_in_browser(std::string_view url);
std::expected<void, std::string> set_taskbar_badge(ShellHandle& shell, std::uint32_t ahead,
                                                   std::uint32_t behind, std::uint32_t changes);

CommandResult close_splashscreen_command(CommandContext& call);
CommandResult open_in_browser_command(CommandContext& call);
CommandResult set_sync_badge_command(CommandContext& call);

}  // namespace quarn
