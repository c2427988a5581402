/*
 * Carries out small desktop actions through ShellHandle or a spawned xdg-open. Each *_command
 * function calls the plain function that does the work, after reading any arguments from the
 * CommandContext, and turns its outcome into a CommandResult: the error text is moved on, and
 * success is nullptr because there is no data to return.
 */
#include "desktop/desktop_commands.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "core/logger.h"
#include "core/process.h"
#include "core/shell_handle.h"
#include "core/text.h"
#include "http/service_address.h"

namespace quarn {
namespace {

// Stops at 4294967295 instead of wrapping, since a sum that wrapped to 0 would look like no
// pending work and clear the badge.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  std::uint32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint32_t>::max();
  return sum;
}

}  // namespace

// Can run again once the splash window is gone: that step is skipped and the main window is still
// brought forward. Failed hide, maximize and focus requests are ignored. A failed destroy or show
// ends the call with an error, so a failed destroy leaves the main window untouched.
std::expected<void, std::string> close_splashscreen(ShellHandle& shell) {
  if (shell.has_window("splashscreen")) {
    (void)shell.window_request("splashscreen", WindowOperation::hide);
    auto destroyed = shell.window_request("splashscreen", WindowOperation::destroy);
    if (!destroyed) return std::unexpected("failed to destroy splashscreen: " + destroyed.error());
  }
  if (shell.has_window("main")) {
    (void)shell.window_request("main", WindowOperation::maximize);
    // Comes after maximize, so the window need not first appear at a smaller size.
    auto shown = shell.window_request("main", WindowOperation::show);
    if (!shown) return std::unexpected("failed to show main window: " + shown.error());
    (void)shell.window_request("main", WindowOperation::focus);
  }
  return {};
}

std::expected<void, std::string> open_in_browser(std::string_view url) {
  // The browser gets the normalized address, not the text as passed in.
  QUARN_TRY(std::string cleaned, normalize_integration_base_url(url));
  auto started = spawn_detached({"xdg-open", cleaned});
  if (!started) return std::unexpected("Could not open the browser: " + started.error());
  return {};
}

std::expected<void, std::string> set_taskbar_badge(ShellHandle& shell, std::uint32_t ahead,
                                                   std::uint32_t behind, std::uint32_t changes) {
  // 2 ahead, 1 behind and 3 changes give 6.
  std::uint32_t count = saturating_add(saturating_add(ahead, behind), changes);
  if (!shell.has_window("main")) return {};
  // Stays empty when nothing is pending; 0 is never sent as a number.
  std::optional<std::uint64_t> badge;
  if (count != 0) badge = count;
  auto set = shell.set_badge_count(badge);
  if (!set) return std::unexpected("Could not set taskbar badge: " + set.error());
  return {};
}

CommandResult close_splashscreen_command(CommandContext& call) {
  auto done = close_splashscreen(call.shell);
  if (!done) return std::unexpected(std::move(done.error()));
  return nullptr;
}

CommandResult open_in_browser_command(CommandContext& call) {
  QUARN_TRY(std::string url, read_arg<std::string>(call, "url"));
  auto done = open_in_browser(url);
  if (!done) return std::unexpected(std::move(done.error()));
  return nullptr;
}

CommandResult set_sync_badge_command(CommandContext& call) {
  QUARN_TRY(std::uint32_t ahead, read_arg<std::uint32_t>(call, "ahead"));
  QUARN_TRY(std::uint32_t behind, read_arg<std::uint32_t>(call, "behind"));
  QUARN_TRY(std::uint32_t changes, read_arg<std::uint32_t>(call, "changes"));
  auto done = set_taskbar_badge(call.shell, ahead, behind, changes);
  if (!done) return std::unexpected(std::move(done.error()));
  return nullptr;
}

}  // namespace quarn
