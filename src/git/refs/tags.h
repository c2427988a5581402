// The tag list: every tag from one for-each-ref run, newest creator date
// first, with the commit it marks (peeled one level for annotated tags), the
// subject of its message and its date.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/json.h"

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

Json git_tag_json(const GitTag& tag);
Json git_tags_json(const std::vector<GitTag>& tags);

// Lines of seven NUL-separated fields: name, object, short object, peeled
// object, short peeled object, subject, creator date.
std::vector<GitTag> parse_tag_list(std::string_view output);

std::expected<std::vector<GitTag>, std::string> list_tags(std::string_view root);

CommandResult list_tags_command(CommandContext& call);

}  // namespace quarn
