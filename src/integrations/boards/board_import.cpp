#include "integrations/boards/board_import.h"

#include "core/concurrency.h"
#include "integrations/issues/issue_frame.h"

namespace quarn {

BoardLoader board_loader(std::string_view provider) {
  if (provider == provider_id::gitea) return load_gitea_board;
  if (provider == provider_id::azure_devops) return load_azure_board;
  if (provider == provider_id::github) return load_github_project_board;
  if (is_gitlab_provider(provider)) return load_gitlab_board;
  return nullptr;
}

BoardResult load_board(const IntegrationAccount& account, std::string_view board_url,
                       const BoardSettings& settings) {
  QUARN_TRY(std::string base, checked_board_base(account));
  QUARN_TRY(
      auto segments,
      validate_board_url(board_url_base(account.provider, base, settings.endpoints), board_url));
  QUARN_TRY(auto context, make_board_context(account, std::move(base), settings));
  BoardLoader loader = board_loader(account.provider);
  if (loader == nullptr) return std::unexpected(std::string(board_provider_unsupported));
  return loader(context, segments, board_url);
}

CommandResult get_integration_board_command(CommandContext& call, const BoardSettings& settings,
                                            std::chrono::milliseconds limit) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto board_url, read_arg<std::string>(call, "boardUrl"));
  return run_blocking_work_within(limit, "Board loading timed out.", "",
                                  [account = std::move(account), board_url = std::move(board_url),
                                   settings]() -> CommandResult {
                                    QUARN_TRY(auto board, load_board(account, board_url, settings));
                                    return Json(board);
                                  });
}

}  // namespace quarn
