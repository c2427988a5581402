/*
 * Decides whether a page may run a built-in command by looking its name up in constant tables.
 * check_plugin_call tests the window label and the local-page flag first, then hands the name to
 * granted, which cuts it into area and command and searches the list for that area. Nothing here
 * changes at run time, so calls from several threads need no lock. A name that matches no entry is
 * refused, so a new command stays blocked until it is added to its area's array.
 */
#include "desktop/capabilities.h"

#include <array>

namespace quarn {
namespace {

using namespace std::string_view_literals;

// The sv suffix makes each array one of std::string_view, which converts to the span in
// GrantedArea; plain literals would deduce const char* and no longer convert. The search is
// linear, so the order of names has no effect on the result.
constexpr std::array window_commands{"activity_name"sv,
                                     "available_monitors"sv,
                                     "close"sv,
                                     "current_monitor"sv,
                                     "cursor_position"sv,
                                     "destroy"sv,
                                     "get_all_windows"sv,
                                     "inner_position"sv,
                                     "inner_size"sv,
                                     "internal_toggle_maximize"sv,
                                     "is_always_on_top"sv,
                                     "is_closable"sv,
                                     "is_decorated"sv,
                                     "is_enabled"sv,
                                     "is_focused"sv,
                                     "is_fullscreen"sv,
                                     "is_maximizable"sv,
                                     "is_maximized"sv,
                                     "is_minimizable"sv,
                                     "is_minimized"sv,
                                     "is_resizable"sv,
                                     "is_visible"sv,
                                     "minimize"sv,
                                     "monitor_from_point"sv,
                                     "outer_position"sv,
                                     "outer_size"sv,
                                     "primary_monitor"sv,
                                     "scale_factor"sv,
                                     "scene_identifier"sv,
                                     "start_dragging"sv,
                                     "theme"sv,
                                     "title"sv,
                                     "toggle_maximize"sv,
                                     "unminimize"sv};
constexpr std::array menu_commands{"append"sv,
                                   "create_default"sv,
                                   "get"sv,
                                   "insert"sv,
                                   "is_checked"sv,
                                   "is_enabled"sv,
                                   "items"sv,
                                   "new"sv,
                                   "popup"sv,
                                   "prepend"sv,
                                   "remove"sv,
                                   "remove_at"sv,
                                   "set_accelerator"sv,
                                   "set_as_app_menu"sv,
                                   "set_as_help_menu_for_nsapp"sv,
                                   "set_as_window_menu"sv,
                                   "set_as_windows_menu_for_nsapp"sv,
                                   "set_checked"sv,
                                   "set_enabled"sv,
                                   "set_icon"sv,
                                   "set_text"sv,
                                   "text"sv};
constexpr std::array tray_commands{"get_by_id"sv,
                                   "new"sv,
                                   "remove_by_id"sv,
                                   "set_icon"sv,
                                   "set_icon_as_template"sv,
                                   "set_icon_with_as_template"sv,
                                   "set_menu"sv,
                                   "set_show_menu_on_left_click"sv,
                                   "set_temp_dir_path"sv,
                                   "set_title"sv,
                                   "set_tooltip"sv,
                                   "set_visible"sv};
constexpr std::array app_commands{
    "bundle_type"sv,       "identifier"sv,      "name"sv,
    "register_listener"sv, "remove_listener"sv, "supports_multiple_windows"sv,
    "version"sv,           "shell_version"sv};
constexpr std::array path_commands{"basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
                                   "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv};
constexpr std::array image_commands{"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
constexpr std::array event_commands{"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
constexpr std::array webview_commands{"get_all_webviews"sv, "internal_toggle_devtools"sv,
                                      "webview_position"sv, "webview_size"sv};
constexpr std::array resources_commands{"close"sv};
constexpr std::array dialog_commands{"open"sv};
constexpr std::array analytics_commands{"track_event"sv};

// The spans point into the arrays above, which have static storage and so outlive every use. The
// size must follow the number of rows: one row too many fails to compile, while a missing row
// leaves a last entry with an empty area and no commands, which grants nothing.
constexpr std::array<GrantedArea, 11> grants{{
    {"window", window_commands},
    {"menu", menu_commands},
    {"tray", tray_commands},
    {"app", app_commands},
    {"path", path_commands},
    {"image", image_commands},
    {"event", event_commands},
    {"webview", webview_commands},
    {"resources", resources_commands},
    {"dialog", dialog_commands},
    {"analytics", analytics_commands},
}};

constexpr std::string_view plugin_prefix = "plugin:";

// Splits at the first bar: "plugin:window|close" leaves "window|close" with the bar at 6, so area
// is "window" and name is "close". Both are compared exactly, including case.
bool granted(std::string_view command) {
  if (!is_plugin_command(command)) return false;
  // substr throws when its start lies past the end; the prefix test above rules that out.
  std::string_view rest = command.substr(plugin_prefix.size());
  std::size_t bar = rest.find('|');
  // Without a bar there is no area to look up, so "plugin:window" is refused.
  if (bar == std::string_view::npos) return false;
  std::string_view area = rest.substr(0, bar);
  // A second bar stays in the name: "plugin:menu|new|x" asks for "new|x", which is not listed.
  std::string_view name = rest.substr(bar + 1);
  for (const GrantedArea& grant : grants) {
    // The area must match before names are compared. "close" is listed for window and resources
    // but not for menu, so "plugin:menu|close" is refused.
    if (grant.area != area) continue;
    for (std::string_view allowed : grant.commands)
      if (allowed == name) return true;
  }
  return false;
}

}  // namespace

std::span<const GrantedArea> granted_plugin_commands() { return grants; }

// Tests the prefix alone: "plugin:" passes here and is refused later in granted for lack of a bar.
bool is_plugin_command(std::string_view name) { return name.starts_with(plugin_prefix); }

std::expected<void, std::string> check_plugin_call(std::string_view window_label, bool local_page,
                                                   std::string_view command) {
  // All three conditions must hold, and the label must be exactly "main". The error names only the
  // command, so its text is the same whichever condition failed.
  if (window_label == "main" && local_page && granted(command)) return {};
  return std::unexpected("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace quarn
