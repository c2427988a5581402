// Turning one service's JSON for a pull or merge request into the review
// record. The readers never fail: whatever is missing or of another type
// gives the field's empty value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "git/refs/branch_names.h"
#include "integrations/lenient_json.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

// Nothing for a search item that is an issue rather than a pull request.
std::optional<IntegrationReviewRequest> github_review_request_from_json(const Json& item);
std::optional<IntegrationReviewRequest> gitea_review_request_from_json(const Json& item);
// `provider` is "gitlab" or "gitlab-self-hosted", carried into the record.
IntegrationReviewRequest gitlab_review_request_from_json(std::string_view provider,
                                                         const Json& merge_request);
IntegrationReviewRequest azure_review_request_from_json(const Json& pull_request,
                                                        const IntegrationRepository& repository);
// Nothing when the pull request's repository is not among the account's.
std::optional<IntegrationReviewRequest> azure_review_request_for_repository(
    const Json& pull_request, const std::vector<IntegrationRepository>& repositories);

// The non-empty strings under `field` of the elements of the array `key`.
std::vector<std::string> json_array_field_strings(const Json& object, std::string_view key,
                                                  std::string_view field);

// The lists' merge-status readings: empty when the service gave no text.
std::string gitlab_list_merge_status(const Json& merge_request);
std::string azure_list_merge_status(const Json& pull_request);
// The details' readings: an unknown or missing value is "blocked" (GitLab,
// Azure DevOps) or "checking" (a mergeable flag that is not a boolean).
std::string gitlab_detail_merge_status(std::string_view status);
std::string azure_detail_merge_status(std::string_view status);
std::string mergeable_flag_status(const Json& pull_request);

// An unsigned decimal count as GitLab writes `changes_count`: an optional
// "+" and digits only, fitting 64 bits; nothing otherwise ("1000+").
std::optional<std::uint64_t> read_decimal_count(std::string_view text);

// The records of a Gitea issue search for the state asked for: all of them
// for "open", else only those in exactly that state.
std::vector<IntegrationReviewRequest> collect_gitea_review_requests(const Json& items,
                                                                    std::string_view state);
// The records of a GitHub search's "items" (nullptr: none); for a state other
// than "open" each record takes that state, which the query selected.
std::vector<IntegrationReviewRequest> collect_github_review_requests(const Json* items,
                                                                     std::string_view state);

}  // namespace quarn
