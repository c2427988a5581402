// What commands may ask of the desktop shell that hosts them (the
// application handle). The GTK shell implements it; quarn-invoke and the
// tests use headless forms.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace quarn {

enum class WindowOperation { hide, destroy, maximize, show, focus };

class ShellHandle {
 public:
  virtual ~ShellHandle() = default;

  // Set when there is no desktop at all (quarn-invoke): commands that need a
  // window answer with this message instead of acting.
  virtual std::optional<std::string> desktop_unavailable() const = 0;

  virtual bool has_window(std::string_view label) = 0;
  // Hands a window request to the shell's event loop; an error only when the
  // request could not be delivered.
  virtual std::expected<void, std::string> window_request(std::string_view label,
                                                          WindowOperation operation) = 0;
  // Badge count on the launcher entry; nullopt removes it.
  virtual std::expected<void, std::string> set_badge_count(std::optional<std::uint64_t> count) = 0;
  // Sends an event to every web view. Callable from any thread.
  virtual void emit_event(std::string_view name, const Json& payload) = 0;
};

}  // namespace quarn
