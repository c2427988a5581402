// One provider-neutral shape for every imported project board: ordered
// columns of ordered cards. A column may carry an opaque move target that
// only the importer and the mover of the same provider read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_record.h"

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

template <>
struct JsonRecord<BoardCard> {
  static constexpr std::string_view name = "BoardCard";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &BoardCard::id), json_field("title", &BoardCard::title),
      json_field("number", &BoardCard::number), json_field("webUrl", &BoardCard::web_url),
      json_field("repository", &BoardCard::repository),
      json_field("description", &BoardCard::description), json_field("labels", &BoardCard::labels),
      json_field("assignees", &BoardCard::assignees), json_field("lane", &BoardCard::lane));
};

struct BoardColumn {
  std::string id;
  std::string title;
  std::uint64_t limit = 0;
  std::vector<BoardCard> cards;
  // Absent (written as null) on a column that takes no cards.
  std::optional<Json> move_target;
};

template <>
struct JsonRecord<BoardColumn> {
  static constexpr std::string_view name = "BoardColumn";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &BoardColumn::id), json_field("title", &BoardColumn::title),
      json_field("limit", &BoardColumn::limit), json_field("cards", &BoardColumn::cards),
      json_field("moveTarget", &BoardColumn::move_target));
};

struct IntegrationBoard {
  std::string title;
  std::string web_url;  // the pasted address, unchanged
  std::vector<BoardColumn> columns;
  std::string notice;
};

template <>
struct JsonRecord<IntegrationBoard> {
  static constexpr std::string_view name = "IntegrationBoard";
  static constexpr auto fields = std::make_tuple(json_field("title", &IntegrationBoard::title),
                                                 json_field("webUrl", &IntegrationBoard::web_url),
                                                 json_field("columns", &IntegrationBoard::columns),
                                                 json_field("notice", &IntegrationBoard::notice));
};

// The names in the array under `key`: string elements as they are, objects
// by their string `member`; anything else is skipped.
std::vector<std::string> json_string_list(const Json& value, std::string_view key,
                                          std::string_view member);
// A card from one issue of GitLab's ("gitlab…" providers) or of the REST
// shape Gitea shares with GitHub (every other provider).
BoardCard board_card_from_issue_json(const Json& issue, std::string_view provider);

}  // namespace quarn
