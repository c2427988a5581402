// One provider-neutral shape for every imported project board: ordered
// columns of ordered cards. A column may carry an opaque move target that
// only the importer and the mover of the same provider read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace quarn {

struct BoardCard {
  std::string id;
  std::string title;
  std::uint64_t number = 0;
  std::string web_url;
  std::string repository;
  std::string description;
  std::vector<std::string> labels;
  std::vector<std::string> assignees;
  std::string lane;
};

struct BoardColumn {
  std::string id;
  std::string title;
  std::uint64_t limit = 0;
  std::vector<BoardCard> cards;
  // Absent (written as null) on a column that takes no cards.
  std::optional<Json> move_target;
};

struct IntegrationBoard {
  std::string title;
  std::string web_url;  // the pasted address, unchanged
  std::vector<BoardColumn> columns;
  std::string notice;
};

Json board_card_json(const BoardCard& card);
Json integration_board_json(const IntegrationBoard& board);

// The names in the array under `key`: string elements as they are, objects
// by their string `member`; anything else is skipped.
std::vector<std::string> json_string_list(const Json& value, std::string_view key,
                                          std::string_view member);
// A card from one issue of GitLab's ("gitlab…" providers) or of the REST
// shape Gitea shares with GitHub (every other provider).
BoardCard board_card_from_issue_json(const Json& issue, std::string_view provider);

}  // namespace quarn
