/*
 * Loads one board for an account from its pasted address. load_board runs the account and address
 * checks before any client is built, then passes the decoded path segments and the original
 * address to the provider's service. The command runs this under a time limit and returns the
 * board as JSON.
 */
#include "integrations/boards/board_import.h"

#include "core/concurrency.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

BoardResult load_board(const IntegrationAccount& account, std::string_view board_url,
                       const BoardSettings& settings) {
  QUARN_TRY(std::string base, checked_board_base(account));
  // This must come before make_board_context, which takes `base` by move.
  QUARN_TRY(
      auto segments,
      validate_board_url(board_url_base(account.provider, base, settings.endpoints), board_url));
  QUARN_TRY(auto context, make_board_context(account, std::move(base), settings));
  const HostingService* service = hosting_service(account.provider);
  if (service == nullptr) return std::unexpected(std::string(board_provider_unsupported));
  return service->load_board(context, segments, board_url);
}

CommandResult get_integration_board_command(CommandContext& call, const BoardSettings& settings,
                                            std::chrono::milliseconds limit) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto board_url, read_arg<std::string>(call, "boardUrl"));
  // The lambda owns copies of everything it uses, so it does not depend on this call's locals if
  // the limit passes while loading is still going on.
  return run_blocking_work_within(limit, "Board loading timed out.", "",
                                  [account = std::move(account), board_url = std::move(board_url),
                                   settings]() -> CommandResult {
                                    QUARN_TRY(auto board, load_board(account, board_url, settings));
                                    return Json(board);
                                  });
}

}  // namespace quarn
