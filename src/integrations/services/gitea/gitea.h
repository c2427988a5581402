// Gitea's review code, shared by the files of this folder.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/repository_listing.h"
#include "integrations/reviews/review_listing.h"
#include "integrations/services/github_shape.h"

namespace quarn {

// The record of an issue search item; nothing for an issue that is not a
// pull request.
std::optional<IntegrationReviewRequest> gitea_review_request_from_json(const Json& item);
// The records of an issue search for the state asked for: all of them for
// "open", else only those in exactly that state.
std::vector<IntegrationReviewRequest> collect_gitea_review_requests(const Json& items,
                                                                    std::string_view state);

// The pull requests of the account's issue search in one state: all of them
// for "open", else the closed ones in exactly that state.
ReviewRequestList list_gitea_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view token, std::string_view state);

// Appends the page's records, mapped, in page order.
void gitea_repositories_to_records(const std::vector<GiteaRepository>& page,
                                   std::vector<IntegrationRepository>& out);
// The repositories the account can see, newest activity first.
RepositoryList list_gitea_repositories(const HttpClient& client, std::string_view base_url,
                                       std::string_view token);

// Boards: the account's boards, and one as columns of cards.
DiscoveryResult discover_gitea_boards(const BoardRequestContext& context,
                                      BoardDirectory& directory);
BoardResult load_gitea_board(const BoardRequestContext& context, const BoardSegments& segments,
                             std::string_view board_url);

namespace gitea_table {

extern const GitHubShape shape;

std::optional<Json> merge_body(std::string_view method);
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action);
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request);

}  // namespace gitea_table
}  // namespace quarn
