// The Review Center's list: an account's pull or merge requests in one state,
// asked of the account's service (each service's lister lives with its
// table), the first 100 of each answer.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

using ReviewRequestList = std::expected<std::vector<IntegrationReviewRequest>, std::string>;

// One list request of a service: where it goes, what it sends and how its
// answer becomes records.
struct ReviewListing {
  std::string_view label;
  std::string_view list_name;  // "pull request list" or "merge request list"
  std::string root;
  std::vector<std::string> segments;
  QueryPairs query;
  std::vector<HttpHeader> headers;
  // The answer must be a JSON array; else any JSON value.
  bool array_answer;
  std::function<std::vector<IntegrationReviewRequest>(const Json&)> collect;
};

// The service's review headers, asking for plain JSON where the service has
// no media type of its own.
std::vector<HttpHeader> review_list_headers(std::string_view provider, std::string_view username,
                                            std::string_view token);
// Sends the list request; a failure to reach the service is `reach_prefix`
// and the reason.
ReviewRequestList fetch_review_list(const HttpClient& client, const ReviewListing& listing,
                                    std::string_view reach_prefix);
// "Could not reach {label}: ".
std::string could_not_reach(std::string_view label);

// The command's body: token, base URL, client, then the provider's list.
ReviewRequestList load_integration_review_requests(const IntegrationAccount& account,
                                                   std::string_view state,
                                                   const GitHubEndpoints& endpoints);

CommandResult list_integration_review_requests_command(
    CommandContext& call, const GitHubEndpoints& endpoints,
    std::chrono::milliseconds limit = review_time_limit);

}  // namespace quarn
