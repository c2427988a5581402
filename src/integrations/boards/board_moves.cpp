/*
 * Moves a card by checking the request against a freshly loaded board and then letting the
 * provider's service write the change. The checks run in a fixed order: account, address, provider
 * support, card, target column. Nothing is written until all have passed. The small helpers at the
 * end read optional JSON members and reduce a write's answer to success or error.
 */
#include "integrations/boards/board_moves.h"

#include "core/concurrency.h"
#include "integrations/boards/board_import.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// The pointer refers into `board` and is good only while that board lives unchanged. If two
// columns share an id, the first wins.
const BoardColumn* find_column(const IntegrationBoard& board, std::string_view id) {
  for (const auto& column : board.columns) {
    if (column.id == id) return &column;
  }
  return nullptr;
}

}  // namespace

MoveResult move_board_card(const IntegrationAccount& account, const BoardCardMove& move,
                           const BoardSettings& settings) {
  QUARN_TRY(std::string base, checked_board_base(account));
  QUARN_TRY(auto segments,
            validate_board_url(board_url_base(account.provider, base, settings.endpoints),
                               move.board_url));
  QUARN_TRY(auto context, make_board_context(account, std::move(base), settings));
  const HostingService* service = hosting_service(account.provider);
  // Tested before the import, so a provider that cannot move cards costs no board request.
  if (service == nullptr || service->write_card_move == nullptr)
    return std::unexpected("Moving cards is not supported for this integration.");
  // `board` stays alive to the end of the function because the source, card and target pointers
  // below all refer into it.
  QUARN_TRY(IntegrationBoard board, service->load_board(context, segments, move.board_url));

  const BoardColumn* source = find_column(board, move.source_column_id);
  const BoardCard* card = nullptr;
  if (source != nullptr) {
    for (const auto& candidate : source->cards) {
      if (candidate.id == move.card_id) {
        card = &candidate;
        break;
      }
    }
  }
  // A vanished source column and a card missing from it end here alike. The card is not looked for
  // in other columns, since being elsewhere means the user's view is out of date.
  if (card == nullptr)
    return std::unexpected(
        "The card has moved or is no longer in this board. Refresh before trying again.");
  const BoardColumn* target = find_column(board, move.target_column_id);
  if (target == nullptr) return std::unexpected("The target column no longer exists.");
  if (!target->move_target) return std::unexpected("This column does not support moving cards.");
  // Placed after the checks, so dropping a card on its own column still reports a missing card or
  // a column that takes none. Otherwise it succeeds without a write.
  if (move.source_column_id == move.target_column_id) return {};

  return service->write_card_move(context, board, *source, *card, *target);
}

const Json& member_or_null(const Json* object, std::string_view key) {
  // Static, because the function returns a reference that must outlive the call. A found member
  // instead refers into `object` and lasts only as long as that does.
  static const Json null_value = nullptr;
  const Json* found = object ? json_member(*object, key) : nullptr;
  return found ? *found : null_value;
}

MoveResult written(const std::expected<Json, std::string>& answer) {
  if (!answer) return std::unexpected(answer.error());
  return {};
}

CommandResult move_integration_board_card_command(CommandContext& call,
                                                  const BoardSettings& settings) {
  QUARN_TRY(auto account, read_account_args(call));
  BoardCardMove move;
  QUARN_TRY(move.board_url, read_arg<std::string>(call, "boardUrl"));
  QUARN_TRY(move.card_id, read_arg<std::string>(call, "cardId"));
  QUARN_TRY(move.source_column_id, read_arg<std::string>(call, "sourceColumnId"));
  QUARN_TRY(move.target_column_id, read_arg<std::string>(call, "targetColumnId"));
  // `account`, `move` and `settings` are borrowed, so the work has to finish before this function
  // returns. Success is answered with JSON null.
  return run_blocking_work("", [&]() -> CommandResult {
    if (auto moved = move_board_card(account, move, settings); !moved)
      return std::unexpected(std::move(moved.error()));
    return Json(nullptr);
  });
}

}  // namespace quarn
