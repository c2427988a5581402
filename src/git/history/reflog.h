// HEAD's reflog, newest entry first, for the reflog view.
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

struct ReflogEntry {
  std::string hash;
  std::string short_hash;
  std::string selector;
  std::string action;
  std::string author_name;
  std::string date;
};

template <>
struct JsonRecord<ReflogEntry> {
  static constexpr std::string_view name = "ReflogEntry";
  static constexpr auto fields = std::make_tuple(
      json_field("hash", &ReflogEntry::hash), json_field("short_hash", &ReflogEntry::short_hash),
      json_field("selector", &ReflogEntry::selector), json_field("action", &ReflogEntry::action),
      json_field("author_name", &ReflogEntry::author_name), json_field("date", &ReflogEntry::date));
};

// The reflog run for at most `count` entries, and the reader of its output.
// Fixed-shape fields come first and every field ends in NUL, so a subject or
// a name holding any other byte cannot shift a field or cut an entry.
std::vector<std::string> reflog_arguments(std::uint32_t count);
std::expected<std::vector<ReflogEntry>, std::string> parse_reflog(std::string_view output);

// `limit` defaults to 250 (0 counts as 1, at most 1000).
std::expected<std::vector<ReflogEntry>, std::string> list_reflog(
    const std::string& path, std::optional<std::uint32_t> limit);
CommandResult list_reflog_command(CommandContext& call);

}  // namespace quarn
