// Posting a new top-level comment on a pull or merge request. The comment is
// not read back; the discussion is read again with the details.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

inline constexpr std::size_t max_review_comment_characters = 100'000;

std::expected<void, std::string> post_review_comment(const HttpClient& client,
                                                     const IntegrationAccount& account,
                                                     std::string_view base_url,
                                                     const IntegrationReviewRequest& request,
                                                     std::string_view text,
                                                     const GitHubEndpoints& endpoints);

// The command's body: text, provider match, base URL, client, post.
std::expected<void, std::string> add_review_comment(const IntegrationAccount& account,
                                                    const IntegrationReviewRequest& request,
                                                    std::string_view body,
                                                    const GitHubEndpoints& endpoints);

CommandResult add_integration_review_comment_command(
    CommandContext& call, const GitHubEndpoints& endpoints,
    std::chrono::milliseconds limit = review_time_limit);

}  // namespace quarn
