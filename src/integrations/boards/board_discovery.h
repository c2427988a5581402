// Finding the boards an account can see, best effort: only the checks
// before the first request fail the command; every later failure becomes a
// warning and the boards found so far stay listed. A board is listed only
// when its address would pass the import's own check.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "integrations/boards/board_requests.h"

namespace quarn {

struct DiscoveredBoard {
  std::string title;
  std::string web_url;
  std::string scope;
};

template <>
struct JsonRecord<DiscoveredBoard> {
  static constexpr std::string_view name = "DiscoveredBoard";
  static constexpr auto fields = std::make_tuple(json_field("title", &DiscoveredBoard::title),
                                                 json_field("webUrl", &DiscoveredBoard::web_url),
                                                 json_field("scope", &DiscoveredBoard::scope));
};

struct BoardDirectory {
  std::vector<DiscoveredBoard> boards;
  std::vector<std::string> warnings;
};

template <>
struct JsonRecord<BoardDirectory> {
  static constexpr std::string_view name = "BoardDirectory";
  static constexpr auto fields = std::make_tuple(json_field("boards", &BoardDirectory::boards),
                                                 json_field("warnings", &BoardDirectory::warnings));
};

void add_discovery_warning(BoardDirectory& directory, std::string_view context,
                           std::string message);
// Drops, without a word, a board whose address the import would refuse or
// that is listed already.
void add_discovered_board(BoardDirectory& directory, const BoardRequestContext& context,
                          std::string title, std::string web_url, std::string scope);

using DiscoveryResult = std::expected<void, std::string>;

// The pages of one listing a discovery reads at most.
inline constexpr int max_discovery_pages = 20;

std::expected<BoardDirectory, std::string> discover_boards(const IntegrationAccount& account,
                                                           const BoardSettings& settings = {});

CommandResult list_integration_boards_command(CommandContext& call, const BoardSettings& settings);

}  // namespace quarn
