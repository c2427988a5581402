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

using BoardLoader = BoardResult (*)(const BoardRequestContext&, const BoardSegments&,
                                    std::string_view);

BoardResult load_board(const IntegrationAccount& account, std::string_view board_url,
                       const BoardSettings& settings = {});

CommandResult get_integration_board_command(CommandContext& call, const BoardSettings& settings,
                                            std::chrono::milliseconds limit = board_command_limit);

}  // namespace quarn
