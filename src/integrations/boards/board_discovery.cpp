/*
 * Collects an account's boards into one sorted directory. discover_boards checks the account,
 * builds a request context and hands it with the directory to the provider's service. The two add_
 * functions are how entries get into that directory: one filters boards, the other prefixes
 * warnings with their context. The command wraps this as blocking work and returns the directory
 * as JSON.
 */
#include "integrations/boards/board_discovery.h"

#include <algorithm>

#include "core/concurrency.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

void add_discovery_warning(BoardDirectory& directory, std::string_view context,
                           std::string message) {
  directory.warnings.push_back(std::string(context) + ": " + std::move(message));
}

void add_discovered_board(BoardDirectory& directory, const BoardRequestContext& context,
                          std::string title, std::string web_url, std::string scope) {
  if (!validate_board_url(board_url_base(context.provider, context.base_url, context.endpoints),
                          web_url))
    return;
  // Addresses are compared as exact text, so the same board with and without a trailing slash
  // counts as two. The first one found keeps its title and scope.
  bool listed = std::any_of(directory.boards.begin(), directory.boards.end(),
                            [&](const DiscoveredBoard& board) { return board.web_url == web_url; });
  if (listed) return;
  directory.boards.push_back({std::move(title), std::move(web_url), std::move(scope)});
}

std::expected<BoardDirectory, std::string> discover_boards(const IntegrationAccount& account,
                                                           const BoardSettings& settings) {
  QUARN_TRY(std::string base, checked_board_base(account));
  QUARN_TRY(auto context, make_board_context(account, std::move(base), settings));
  BoardDirectory directory;
  const HostingService* service = hosting_service(account.provider);
  // Starting from the error means a provider without a service yields an empty directory with one
  // warning, not a failed command.
  DiscoveryResult searched = std::unexpected(std::string(board_provider_unsupported));
  if (service != nullptr) searched = service->discover_boards(context, directory);
  // The service fills `directory` by reference, so boards added before it failed are still there.
  if (!searched) add_discovery_warning(directory, "Board discovery", std::move(searched.error()));
  std::stable_sort(directory.boards.begin(), directory.boards.end(),
                   [](const DiscoveredBoard& a, const DiscoveredBoard& b) {
                     // Comparison is by bytes, so scope "B" comes before "a". Boards equal in
                     // scope and title keep the order they were found in.
                     if (a.scope != b.scope) return a.scope < b.scope;
                     return a.title < b.title;
                   });
  return directory;
}

CommandResult list_integration_boards_command(CommandContext& call, const BoardSettings& settings) {
  QUARN_TRY(auto account, read_account_args(call));
  // The lambda borrows `account` and `settings` by reference, so the work must be over before this
  // function returns.
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto directory, discover_boards(account, settings));
    return Json(directory);
  });
}

}  // namespace quarn
