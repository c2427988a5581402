// What commands may ask of the desktop shell that hosts them (the
// application handle). The GTK shell implements it; quarn-invoke and the
// tests use headless forms.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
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
  // Sends an event whose payload is made when the event goes out, on the
  // shell's event loop: a fast producer keeps adding to what that delivery
  // carries and learns when the page has taken it. Events keep their order
  // with those of emit_event. Headless shells deliver at once.
  virtual void emit_event_later(std::string_view name, std::function<Json()> make_payload) {
    emit_event(name, make_payload());
  }
};

}  // namespace quarn
