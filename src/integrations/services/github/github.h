// GitHub's review code, shared by the files of this folder.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/repository_listing.h"
#include "integrations/reviews/review_listing.h"
#include "integrations/services/github_shape.h"

namespace quarn {

// The record of a search item; nothing for an item that is an issue rather
// than a pull request.
std::optional<IntegrationReviewRequest> github_review_request_from_json(const Json& item);
// The records of a search's "items" (nullptr: none); for a state other than
// "open" each record takes that state, which the query selected.
std::vector<IntegrationReviewRequest> collect_github_review_requests(const Json* items,
                                                                     std::string_view state);

// The pull requests the account takes part in, in one state ("open",
// "merged", "closed"), found by GitHub's search.
ReviewRequestList list_github_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              const GitHubEndpoints& endpoints = {});

// Appends the page's records, mapped, in page order.
void github_repositories_to_records(const std::vector<GitHubRepository>& page,
                                    std::vector<IntegrationRepository>& out);
// The repositories the account can see, newest activity first.
RepositoryList list_github_repositories(const HttpClient& client, std::string_view base_url,
                                        std::string_view token,
                                        const GitHubEndpoints& endpoints = {});

// Boards: the projects (v2) of the account, one project's items as a board,
// and a card's move to another status.
DiscoveryResult discover_github_boards(const BoardRequestContext& context,
                                       BoardDirectory& directory);
BoardResult load_github_project_board(const BoardRequestContext& context,
                                      const BoardSegments& segments, std::string_view board_url);
// The query travels only with its variables: values never enter its text.
std::expected<Json, std::string> post_github_graphql(const BoardRequestContext& context,
                                                     std::string_view url, std::string_view query,
                                                     Json variables);
MoveResult write_github_card_move(const BoardRequestContext& context,
                                  const BoardColumn& target_column, const BoardCard& card);

namespace github_table {

extern const GitHubShape shape;

std::optional<Json> merge_body(std::string_view method);
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action);
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request);

}  // namespace github_table
}  // namespace quarn
