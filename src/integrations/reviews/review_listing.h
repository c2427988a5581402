// The Review Center's list: an account's pull or merge requests in one state,
// one request per service (Azure DevOps: the repositories, then one request
// per project, side by side), the first 100 of each answer.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

using ReviewRequestList = std::expected<std::vector<IntegrationReviewRequest>, std::string>;

ReviewRequestList list_gitea_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view token, std::string_view state);
ReviewRequestList list_github_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              const GitHubEndpoints& endpoints = {});
ReviewRequestList list_gitlab_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              std::string_view provider);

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
ReviewRequestList list_azure_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view username, std::string_view token,
                                             std::string_view state);

// The command's body: token, base URL, client, then the provider's list.
ReviewRequestList load_integration_review_requests(const IntegrationAccount& account,
                                                   std::string_view state,
                                                   const GitHubEndpoints& endpoints);

CommandResult list_integration_review_requests_command(
    CommandContext& call, const GitHubEndpoints& endpoints,
    std::chrono::milliseconds limit = review_time_limit);

}  // namespace quarn
