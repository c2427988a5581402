// The shell of a benchmark that calls commands through the dispatcher: no
// window, no desktop, events dropped.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/shell_handle.h"

namespace quarn::bench {

class NoShell final : public ShellHandle {
 public:
  std::optional<std::string> desktop_unavailable() const override { return "none"; }
  bool has_window(std::string_view) override { return false; }
  std::expected<void, std::string> window_request(std::string_view, WindowOperation) override {
    return {};
  }
  std::expected<void, std::string> set_badge_count(std::optional<std::uint64_t>) override {
    return {};
  }
  void emit_event(std::string_view, const Json&) override {}
};

}  // namespace quarn::bench
