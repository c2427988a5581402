// The tag list: every tag from one for-each-ref run, newest creator date
// first, with the commit it marks (peeled one level for annotated tags), the
// subject of its message and its date.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

namespace quarn {

struct GitTag {
  std::string name;
  std::string hash;
  std::string short_hash;
  std::optional<std::string> message;
  std::string date;
  bool annotated = false;
  bool operator==(const GitTag&) const = default;
};

template <>
struct JsonRecord<GitTag> {
  static constexpr std::string_view name = "GitTag";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &GitTag::name), json_field("hash", &GitTag::hash),
      json_field("short_hash", &GitTag::short_hash), json_field("message", &GitTag::message),
      json_field("date", &GitTag::date), json_field("annotated", &GitTag::annotated));
};

// Lines of seven NUL-separated fields: name, object, short object, peeled
// object, short peeled object, subject, creator date.
std::vector<GitTag> parse_tag_list(std::string_view output);

std::expected<std::vector<GitTag>, std::string> list_tags(std::string_view root);

CommandResult list_tags_command(CommandContext& call);

}  // namespace quarn
