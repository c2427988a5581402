// Importing one board from its web address: the account and the address are
// checked, one request context is made, and the provider's importer reads
// the board into columns and cards. The card mover imports through the same
// importers before it writes anything.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "integrations/boards/board_model.h"
#include "integrations/boards/board_requests.h"

namespace quarn {

using BoardResult = std::expected<IntegrationBoard, std::string>;
using BoardSegments = std::vector<std::string>;

BoardResult load_github_project_board(const BoardRequestContext& context,
                                      const BoardSegments& segments, std::string_view board_url);
BoardResult load_gitlab_board(const BoardRequestContext& context, const BoardSegments& segments,
                              std::string_view board_url);
BoardResult load_azure_board(const BoardRequestContext& context, const BoardSegments& segments,
                             std::string_view board_url);
BoardResult load_gitea_board(const BoardRequestContext& context, const BoardSegments& segments,
                             std::string_view board_url);

using BoardLoader = BoardResult (*)(const BoardRequestContext&, const BoardSegments&,
                                    std::string_view);

BoardResult load_board(const IntegrationAccount& account, std::string_view board_url,
                       const BoardSettings& settings = {});

CommandResult get_integration_board_command(CommandContext& call, const BoardSettings& settings,
                                            std::chrono::milliseconds limit = board_command_limit);

// Azure's query language takes values only as quoted literals and fields
// only as checked reference names.
std::expected<std::string, std::string> wiql_field_reference(std::string_view name);
std::string wiql_quote(std::string_view text);
// Backlog rank, then id: the card order of an Azure board.
bool compare_azure_cards(const Json& a, const Json& b);

}  // namespace quarn
