// GitLab, on gitlab.com and self-hosted alike: the token in PRIVATE-TOKEN.
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace gitlab_table {

// Hooks GitLab into the table of hosting services: thin adapters give the GitLab list calls the
// signatures shared by the table, and the constant at the end ties them to the review and board
// functions.
HttpHeader private_token(std::string_view, std::string_view token) {
  return {"PRIVATE-TOKEN", std::string(token), true};
}

// Drops the endpoints argument, which the shared signature carries but GitLab has no use for.
RepositoryList repositories(const HttpClient& client, std::string_view base,
                            const StoredIntegrationCredential& credential, const GitHubEndpoints&) {
  return list_gitlab_repositories(client, base, credential.token);
}

// The account's provider goes along so that each record keeps it and its id is built from it.
ReviewRequestList review_requests(const HttpClient& client, std::string_view base,
                                  const IntegrationAccount& account, std::string_view state,
                                  const GitHubEndpoints&) {
  return list_gitlab_review_requests(client, base, account.token, state, account.provider);
}

}  // namespace gitlab_table

// Board moves use the label writer, which needs the move targets load_gitlab_board stores in the
// columns.
const HostingService gitlab_service{
    .label = "GitLab",
    .authorization = gitlab_table::private_token,
    .media_type = {},
    .api_version_header = {},
    .api_version = {},
    .paging = ListPaging::page_numbers,
    .null_list_is_empty = false,
    .api_root = base_as_api_root,
    .token_stays_on_api = false,
    .list_repositories = gitlab_table::repositories,
    .list_review_requests = gitlab_table::review_requests,
    .run_review_action = run_gitlab_review_action,
    .merge_options = merge_options_from_squash_option,
    .load_board = load_gitlab_board,
    .discover_boards = discover_gitlab_boards,
    .write_card_move = write_label_card_move,
    .board_not_found = nullptr,
};

}  // namespace quarn
