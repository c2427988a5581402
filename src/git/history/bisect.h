// Bisect through git's own machinery: a session exists exactly when git's
// BISECT_START file does, so sessions started outside the program show too.
// The state is read afresh on every call from the session marker, git's
// bisect log, HEAD and the output of the step the call itself ran.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/command.h"
#include "core/json_record.h"
#include "git/history/history.h"

namespace quarn {

struct BisectState {
  bool active = false;
  bool finished = false;
  std::optional<CommitSummary> current;
  std::optional<CommitSummary> culprit;
  std::optional<std::uint32_t> remaining_revisions;
  std::optional<std::uint32_t> remaining_steps;
  std::string message;
};

template <>
struct JsonRecord<BisectState> {
  static constexpr std::string_view name = "BisectState";
  static constexpr auto fields = std::make_tuple(
      json_field("active", &BisectState::active), json_field("finished", &BisectState::finished),
      json_field("current", &BisectState::current), json_field("culprit", &BisectState::culprit),
      json_field("remaining_revisions", &BisectState::remaining_revisions),
      json_field("remaining_steps", &BisectState::remaining_steps),
      json_field("message", &BisectState::message));
};

// The culprit id in a step's output ("<id> is the first bad commit") or in
// the bisect log ("# first bad commit: [<id>] ...").
std::optional<std::string> find_first_bad_commit(std::string_view text);

// The counts of git's "Bisecting: N revisions left ... (roughly M steps)".
struct BisectCounts {
  std::optional<std::uint32_t> remaining_revisions;
  std::optional<std::uint32_t> remaining_steps;
};
BisectCounts read_bisect_counts(std::string_view output);

std::expected<bool, std::string> is_bisect_active(const std::string& root);
std::expected<BisectState, std::string> read_bisect_state(const std::string& root,
                                                          std::string output);
std::expected<CommitSummary, std::string> read_bisect_commit(const std::string& root,
                                                             const std::string& revision);

std::expected<BisectState, std::string> start_bisect_task(const std::string& root,
                                                          const std::string& good,
                                                          const std::string& bad);
std::expected<BisectState, std::string> mark_bisect_task(const std::string& root,
                                                         const std::string& verdict);

CommandResult get_bisect_state_command(CommandContext& call);
CommandResult start_bisect_command(CommandContext& call);
CommandResult mark_bisect_command(CommandContext& call);
CommandResult reset_bisect_command(CommandContext& call);

}  // namespace quarn
