// GitLab's review code, shared by the files of this folder.
#pragma once

#include <string_view>

#include "http/http_client.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_details.h"
#include "integrations/reviews/review_listing.h"

namespace quarn {

// The merge requests the account can see in one state; `provider` ("gitlab"
// or "gitlab-self-hosted") is carried into the records.
ReviewRequestList list_gitlab_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              std::string_view provider);

namespace gitlab_table {

std::optional<Json> merge_body(std::string_view method);
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action);
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request);
std::vector<IntegrationReviewComment> read_review_comments(const Json& answer);
std::expected<void, std::string> add_cleanup_project(const ReviewTarget& target, Json& review);

}  // namespace gitlab_table
}  // namespace quarn
