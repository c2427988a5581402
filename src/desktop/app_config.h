// The application configuration compiled into the program: identity,
// version, the two windows, the default window icon, the usage-event client
// settings and the embedded assets. Generated at build time; nothing of it is
// read from disk at run time.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/assets.h"

namespace quarn {

struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool centered = false;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool skip_taskbar = false;
  bool shadow = true;
  bool drag_drop_enabled = true;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view short_name;
  std::string_view description;
  std::span<const WindowConfig> windows;
  // Default window icon: width * height * 4 bytes of 8-bit RGBA.
  int icon_width = 0;
  int icon_height = 0;
  std::span<const std::uint8_t> icon_rgba;
  // Usage events go out only with a key; the key is a build setting and
  // empty unless the build names one.
  std::string_view usage_event_key;
  std::string_view usage_event_endpoint;
  std::span<const std::string_view> bundle_icons;
  std::span<const std::string_view> external_binaries;
};

struct AppContext {
  AppConfig config;
  const AssetTable* assets = nullptr;
};

// Builds the context with `build` on a helper thread with an 8 MiB stack and
// joins it. Errors are the messages start-up prints before exit status 101.
std::expected<AppContext, std::string> create_generated_context(
    const AssetTable& assets, const std::function<AppConfig()>& build);

// A usage-event key has the form X-AB-0123456789; empty means none.
bool valid_usage_event_key(std::string_view key);

}  // namespace quarn
