// Azure DevOps's review code, shared by the files of this folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_details.h"
#include "integrations/reviews/review_listing.h"

namespace quarn {

IntegrationReviewRequest azure_review_request_from_json(const Json& pull_request,
                                                        const IntegrationRepository& repository);
// Nothing when the pull request's repository is not among the account's.
std::optional<IntegrationReviewRequest> azure_review_request_for_repository(
    const Json& pull_request, const std::vector<IntegrationRepository>& repositories);
// The list's merge status: empty when the pull request gave none; the
// details' reading, where an unknown or missing value is "blocked".
std::string azure_list_merge_status(const Json& pull_request);
std::string azure_detail_merge_status(std::string_view status);

// A clean-up's reading of a pull request, and its fork rule.
ReviewFields azure_review_fields(const Json& review);
std::optional<std::string_view> azure_fork_refusal(const Json& review);

// What every Azure DevOps project request shares.
struct AzureReviewScope {
  const HttpClient& client;
  std::string_view base_url;
  std::string_view username;
  std::string_view token;
  std::string_view status;  // "active", "completed", "abandoned"
  const std::vector<IntegrationRepository>& repositories;
};

ReviewRequestList list_azure_project_review_requests(const AzureReviewScope& scope,
                                                     std::string_view project);
// One worker's chunk, project by project; a project's failure stays its own.
std::vector<ReviewRequestList> azure_project_worker(const AzureReviewScope& scope,
                                                    const std::vector<std::string>& chunk);
// The distinct projects of the repositories, in byte order.
std::vector<std::string> azure_projects(const std::vector<IntegrationRepository>& repositories);
// Consecutive chunks of ceil(n / 8) projects: at most eight workers.
std::vector<std::vector<std::string>> azure_project_chunks(
    const std::vector<std::string>& projects);
// The records of every project that answered, newest `updatedAt` first;
// when none answered, the first three messages and how many more failed.
ReviewRequestList merge_azure_project_outcomes(const std::vector<ReviewRequestList>& outcomes);
// The account's repositories, then one request per project, side by side.
ReviewRequestList list_azure_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view username, std::string_view token,
                                             std::string_view state);

namespace azure_devops_table {

std::optional<Json> merge_body(std::string_view method);
// Without a head commit a merge reads the pull request's current one first.
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action);
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request);
// The comments of every thread, without the deleted ones.
std::vector<IntegrationReviewComment> read_review_comments(const Json& answer);

}  // namespace azure_devops_table
}  // namespace quarn
