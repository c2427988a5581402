// A ShellHandle for tests: records window requests, badge counts and events,
// and can be told which windows exist and which requests fail.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/shell_handle.h"

namespace quarn::test {

// Answers at once from its public fields: a test sets the first four before a call and reads the
// recorded lists after it.
class FakeShell final : public ShellHandle {
 public:
  std::set<std::string> windows{"main", "splashscreen"};
  // Maps a window label and operation to the error that this request returns.
  std::map<std::pair<std::string, WindowOperation>, std::string> failures;
  std::optional<std::string> badge_failure;
  // While nullopt, the desktop counts as available.
  std::optional<std::string> unavailable;

  std::optional<std::string> desktop_unavailable() const override { return unavailable; }
  bool has_window(std::string_view label) override { return windows.contains(std::string(label)); }
  std::expected<void, std::string> window_request(std::string_view label,
                                                  WindowOperation operation) override {
    std::lock_guard lock(mutex_);
    // Recorded before the failure lookup, so refused requests are listed too.
    requests.emplace_back(std::string(label), operation);
    auto failure = failures.find({std::string(label), operation});
    if (failure != failures.end()) return std::unexpected(failure->second);
    // Only a destroy that succeeds changes the set; has_window then answers false for that label.
    if (operation == WindowOperation::destroy) windows.erase(std::string(label));
    return {};
  }
  std::expected<void, std::string> set_badge_count(std::optional<std::uint64_t> count) override {
    // Unlike a window request, a failed badge call leaves no record.
    if (badge_failure) return std::unexpected(*badge_failure);
    badges.push_back(count);
    return {};
  }
  void emit_event(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(std::string(name), payload);
  }

  std::vector<std::pair<std::string, WindowOperation>> requests;
  std::vector<std::optional<std::uint64_t>> badges;
  std::vector<std::pair<std::string, Json>> events;

 private:
  // Held while a window request or an event is recorded.
  std::mutex mutex_;
};

}  // namespace quarn::test
