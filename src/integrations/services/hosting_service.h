// Each hosting service is one table: its name in messages, how its token
// travels, where its API lives and how it pages a list, and for each feature
// the code that builds its addresses and reads its answers. Features ask
// the table of the account's service and compare no provider names;
// hosting_service() is the one place that turns a provider identifier into
// its table. A further service is one more file in this folder and one more
// line there.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/provider.h"
#include "integrations/repository_listing.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_listing.h"
#include "integrations/reviews/review_merge_options.h"

namespace quarn {

// How a list of many pages is asked for.
enum class ListPaging {
  // "per_page", "limit" and "page" in the query; the items are the answer.
  page_numbers,
  // "$top" and "$skip"; the items are the answer's "value".
  top_and_skip,
};

struct HostingService {
  // The service's name in messages: "GitHub", "Gitea", "GitLab", "Azure DevOps".
  std::string_view label;

  // The request client.
  // The header that carries the token; `user` is the Basic user where the
  // service reads one.
  HttpHeader (*authorization)(std::string_view user, std::string_view token);
  // The media type and API version the service's REST API asks for; empty
  // for none.
  std::string_view media_type;
  std::string_view api_version_header;
  std::string_view api_version;
  ListPaging paging;
  // An empty list answered as null.
  bool null_list_is_empty;
  // The REST root of an account's (normalised) base address.
  std::expected<std::string, std::string> (*api_root)(std::string_view base,
                                                      const GitHubEndpoints& endpoints);
  // The token goes to the program's own API addresses and nowhere else; a
  // board address lives on the service's web origin.
  bool token_stays_on_api;

  // Repositories.
  RepositoryList (*list_repositories)(const HttpClient& client, std::string_view base,
                                      const StoredIntegrationCredential& credential,
                                      const GitHubEndpoints& endpoints);

  // Review requests and their actions.
  ReviewRequestList (*list_review_requests)(const HttpClient& client, std::string_view base,
                                            const IntegrationAccount& account,
                                            std::string_view state,
                                            const GitHubEndpoints& endpoints);
  std::expected<void, std::string> (*run_review_action)(const ReviewTarget& target,
                                                        const ReviewAction& action);
  // The merge methods a repository's settings allow, and the preferred one.
  IntegrationMergeOptions (*merge_options)(const Json& settings);

  // Boards.
  BoardLoader load_board;
  DiscoveryResult (*discover_boards)(const BoardRequestContext& context, BoardDirectory& directory);
  // Writes one card's move; nullptr when cards of the service are not moved.
  MoveResult (*write_card_move)(const BoardRequestContext& context, const IntegrationBoard& board,
                                const BoardColumn& source, const BoardCard& card,
                                const BoardColumn& target);
  // The message of a board request answered 404; nullptr for the status text.
  std::string (*board_not_found)(const BoardRequestContext& context);
};

extern const HostingService github_service;
extern const HostingService gitea_service;
extern const HostingService gitlab_service;
extern const HostingService azure_devops_service;

// The table of a provider identifier; nullptr for one no service has.
const HostingService* hosting_service(std::string_view provider);

// A REST root that is the normalised base itself.
std::expected<std::string, std::string> base_as_api_root(std::string_view base,
                                                         const GitHubEndpoints& endpoints);

}  // namespace quarn
