// The stash list: every stash entry from one `stash list` run, with its
// selector, number, commit, the branch it was made on, its message, its age
// as git words it and the moment it was made (so the interface can keep the
// age current while it is shown).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

namespace quarn {

struct GitStash {
  std::string selector;
  std::uint32_t index = 0;
  std::string hash;
  std::optional<std::string> branch;
  std::string message;
  std::string date;
  // Seconds since the epoch; 0 when git gave none.
  std::int64_t time = 0;
  bool operator==(const GitStash&) const = default;
};

template <>
struct JsonRecord<GitStash> {
  static constexpr std::string_view name = "GitStash";
  static constexpr auto fields = std::make_tuple(
      json_field("selector", &GitStash::selector), json_field("index", &GitStash::index),
      json_field("hash", &GitStash::hash), json_field("branch", &GitStash::branch),
      json_field("message", &GitStash::message), json_field("date", &GitStash::date),
      json_field("time", &GitStash::time));
};

// N of "stash@{N}" (an optional "+", decimal digits, at most u32).
std::optional<std::uint32_t> parse_stash_selector(std::string_view selector);

// Lines of "%gd NUL %H NUL %cr NUL %ct NUL %gs".
std::vector<GitStash> parse_stash_list(std::string_view output);

std::expected<std::vector<GitStash>, std::string> list_stashes(std::string_view root);

CommandResult list_stashes_command(CommandContext& call);

}  // namespace quarn
