// The shell's built-in commands ("plugin:AREA|COMMAND") that a page may call.
// One capability: the main window's local pages get exactly the commands of
// the grant table; every other window, page or command is refused. The
// program's own commands never pass through here.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quarn {

struct GrantedArea {
  std::string_view area;
  std::span<const std::string_view> commands;
};

std::span<const GrantedArea> granted_plugin_commands();

bool is_plugin_command(std::string_view name);

// "Command {} not allowed by ACL" unless `command` is granted to a local page
// of the window `window_label`.
std::expected<void, std::string> check_plugin_call(std::string_view window_label, bool local_page,
                                                   std::string_view command);

}  // namespace quarn
