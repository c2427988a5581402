// GitHub: a Bearer token that goes to GitHub's own API addresses only,
// whichever of its web or API addresses the account names.
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace github_table {

// The base address is not looked at here. The rule that the token goes to the API only is set by
// token_stays_on_api in the table below, not by this function.
HttpHeader bearer(std::string_view, std::string_view token) {
  return {"Authorization", "Bearer " + std::string(token), true};
}

// The endpoints are passed on, unlike in Gitea's counterpart, because the base address may be a
// web address that does not itself lead to the API.
RepositoryList repositories(const HttpClient& client, std::string_view base,
                            const StoredIntegrationCredential& credential,
                            const GitHubEndpoints& endpoints) {
  return list_github_repositories(client, base, credential.token, endpoints);
}

ReviewRequestList review_requests(const HttpClient& client, std::string_view base,
                                  const IntegrationAccount& account, std::string_view state,
                                  const GitHubEndpoints& endpoints) {
  return list_github_review_requests(client, base, account.token, state, endpoints);
}

IntegrationMergeOptions merge_options(const Json& settings) {
  // GitHub's setting names differ from Gitea's in small ways, such as allow_merge_commit without a
  // final s, so the two tables cannot be shared. Only the three methods listed here can be
  // offered.
  static const MergeSettingKeys keys{{"merge", "allow_merge_commit"},
                                     {"squash", "allow_squash_merge"},
                                     {"rebase", "allow_rebase_merge"}};
  return merge_options_from_keys(keys, settings);
}

// The board and the source column are not needed. The target column carries the project and field
// ids in its move_target, and the card carries its item id.
MoveResult card_move(const BoardRequestContext& context, const IntegrationBoard&,
                     const BoardColumn&, const BoardCard& card, const BoardColumn& target) {
  return write_github_card_move(context, target, card);
}

// Resolving can fail, for a base address not accepted as GitHub's, and the error then takes the
// place of the root.
std::expected<std::string, std::string> api_root(std::string_view base,
                                                 const GitHubEndpoints& endpoints) {
  return resolve_github_api_base(base, endpoints);
}

}  // namespace github_table

// Members that are not set keep their defaults, and the entries must stay in the order of their
// declaration. Null here is not taken for an empty list, in contrast to Gitea. Cards can be moved,
// so write_card_move is set, while board_not_found is null because there is no special explanation
// for a missing board.
const HostingService github_service{
    .label = "GitHub",
    .authorization = github_table::bearer,
    .media_type = "application/vnd.github+json",
    .api_version_header = "X-GitHub-Api-Version",
    .api_version = "2026-03-10",
    .paging = ListPaging::page_numbers,
    .null_list_is_empty = false,
    .api_root = github_table::api_root,
    .token_stays_on_api = true,
    .list_repositories = github_table::repositories,
    .list_review_requests = github_table::review_requests,
    .run_review_action = run_github_review_action,
    .merge_options = github_table::merge_options,
    .load_board = load_github_project_board,
    .discover_boards = discover_github_boards,
    .write_card_move = github_table::card_move,
    .board_not_found = nullptr,
};

}  // namespace quarn
