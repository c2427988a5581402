// What the review-request commands share: the account's request headers,
// addressing one request on each service, the answer check of a write, the
// trimming of typed text and the time limit of a command.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/concurrency.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds review_time_limit = 35s;
inline constexpr std::string_view review_timeout_message =
    "The integration API did not respond within 35 seconds.";

// "Gitea", "GitHub", "GitLab", "Azure DevOps"; the identifier itself for
// any other provider.
std::string_view review_provider_label(std::string_view provider);

// Text without leading and trailing Unicode white space.
std::string_view trim_unicode_space(std::string_view text);
std::size_t count_code_points(std::string_view text);

// The service's headers with its media type and API version; a user name
// of Unicode white space only counts as none (Azure DevOps then sends
// "quarn").
std::vector<HttpHeader> review_headers(std::string_view provider, std::string_view username,
                                       std::string_view token);

// `root` with `segments` appended as encoded path segments; a root that does
// not parse gives "Could not reach {label}: {reason}".
std::expected<Url, std::string> review_url(std::string_view label, std::string_view root,
                                           const std::vector<std::string>& segments);
// `url` with one more encoded path segment.
std::expected<Url, std::string> review_url_below(Url url, std::string_view segment);
// Owner and name of a GitHub or Gitea repository: exactly two parts, none
// empty, "." or ".."; "Invalid repository name." otherwise.
std::expected<std::vector<std::string>, std::string> owner_and_name(std::string_view full_name);

// `root`, then `prefix`, the owner and name of the request's repository
// (GitHub's and Gitea's form), then `tail`.
std::expected<Url, std::string> repository_request_url(std::string_view root,
                                                       const std::vector<std::string>& prefix,
                                                       const IntegrationReviewRequest& request,
                                                       const std::vector<std::string>& tail);

// The address of the request's own resource, by provider: ".../pulls/{n}"
// (GitHub, Gitea), ".../merge_requests/{n}" (GitLab), the pull request's
// Azure DevOps address.
std::expected<Url, std::string> review_request_url(std::string_view base_url,
                                                   const IntegrationReviewRequest& request,
                                                   const GitHubEndpoints& endpoints);

// The comment list of the request: ".../issues/{n}/comments" (GitHub, Gitea),
// ".../merge_requests/{n}/notes" (GitLab), the pull request's threads (Azure
// DevOps, with api-version).
std::expected<Url, std::string> review_discussion_url(std::string_view base_url,
                                                      const IntegrationReviewRequest& request,
                                                      const GitHubEndpoints& endpoints);

// A 2xx answer is success and is not read; any other status gives
// "Could not {action} review request: {status error}".
std::expected<void, std::string> check_review_action_response(const HttpResponse& response,
                                                              std::string_view label,
                                                              std::string_view action);

}  // namespace quarn
