// Moving a card to another column on the service itself. The board is
// imported afresh first; only when that copy still shows the card in the
// column the user saw is the move written, as the provider's own data.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/command.h"
#include "integrations/boards/board_model.h"
#include "integrations/boards/board_requests.h"

namespace quarn {

using MoveResult = std::expected<void, std::string>;

struct BoardCardMove {
  std::string board_url;
  std::string card_id;
  std::string source_column_id;
  std::string target_column_id;
};

MoveResult move_board_card(const IntegrationAccount& account, const BoardCardMove& move,
                           const BoardSettings& settings = {});

// The member of `object` (which may be absent), or null.
const Json& member_or_null(const Json* object, std::string_view key);
// A write whose answer is not inspected.
MoveResult written(const std::expected<Json, std::string>& answer);

MoveResult write_label_card_move(const BoardRequestContext& context, const IntegrationBoard& board,
                                 const BoardColumn& source_column, const BoardCard& card,
                                 const BoardColumn& target_column);

// The GitLab issue edit of a move: state, labels removed and added.
std::expected<Json, std::string> label_card_move_changes(const IntegrationBoard& board,
                                                         const BoardColumn& source_column,
                                                         const BoardColumn& target_column);

CommandResult move_integration_board_card_command(CommandContext& call,
                                                  const BoardSettings& settings);

}  // namespace quarn
