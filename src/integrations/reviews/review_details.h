// One pull or merge request in detail: its line counts, changed files,
// requested reviewers, merge status and discussion, filled into the record
// the interface handed back. Nothing else of the record is rebuilt.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

struct DiffLineCounts {
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
};

// One GET with the account's headers.
std::expected<HttpResponse, std::string> review_get(const HttpClient& client,
                                                    const IntegrationAccount& account, Url url);

// A comment of the discussion: its id, the author's `author_name` under
// `author_key`, its text and its date.
IntegrationReviewComment review_comment_from(const Json& item, std::string_view author_key,
                                             std::string_view author_name,
                                             std::string_view body_key, std::string_view date_key);

// What a service's reader of the details may ask further: the request's own
// address, and the client and account to ask with.
struct ReviewDetailsRead {
  const HttpClient& client;
  const IntegrationAccount& account;
  const Url& url;
};

// Added and deleted lines over the `diff` texts of GitLab's diff entries;
// "+++" and "---" headers are not lines of the change.
DiffLineCounts count_diff_lines(const Json& diffs);

// The discussion as the service gives it, first page only.
std::expected<std::vector<IntegrationReviewComment>, std::string> load_review_comments(
    const HttpClient& client, const IntegrationAccount& account, std::string_view base_url,
    const IntegrationReviewRequest& request, const GitHubEndpoints& endpoints);

std::expected<IntegrationReviewRequest, std::string> load_review_details(
    const HttpClient& client, const IntegrationAccount& account, std::string_view base_url,
    IntegrationReviewRequest request, const GitHubEndpoints& endpoints);

// The command's body: token, base URL, client, provider match, details.
std::expected<IntegrationReviewRequest, std::string> get_review_details(
    const IntegrationAccount& account, IntegrationReviewRequest request,
    const GitHubEndpoints& endpoints);

CommandResult get_integration_review_details_command(
    CommandContext& call, const GitHubEndpoints& endpoints,
    std::chrono::milliseconds limit = review_time_limit);

}  // namespace quarn
