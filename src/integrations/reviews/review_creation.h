// Opening a new pull or merge request on a hosted repository: the branches
// to choose from (every page of them, with the repository's default branch)
// and the one POST that creates the request. A creation is never repeated:
// when its answer is lost or unreadable the user is told to look at the
// service before trying again.
#pragma once

#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

struct IntegrationBranchList {
  std::vector<std::string> branches;  // ascending by bytes, each once
  std::string default_branch;         // without "refs/heads/"
};

template <>
struct JsonRecord<IntegrationBranchList> {
  static constexpr std::string_view name = "IntegrationBranchList";
  static constexpr auto fields =
      std::make_tuple(json_field("branches", &IntegrationBranchList::branches),
                      json_field("defaultBranch", &IntegrationBranchList::default_branch));
};

inline constexpr std::size_t branch_page_size = 100;
inline constexpr std::size_t max_branch_pages = 1000;

// The collection address of the repository's review requests, each name
// and id one encoded path segment.
std::expected<Url, std::string> review_requests_url(std::string_view provider,
                                                    std::string_view base_url,
                                                    const IntegrationRepository& repository,
                                                    const GitHubEndpoints& endpoints);

// One authorised GET of a branch-list address; only a 2xx answer returns.
std::expected<HttpResponse, std::string> send_branch_list_request(const HttpClient& client,
                                                                  std::string_view provider,
                                                                  std::string_view token,
                                                                  std::string_view username,
                                                                  const Url& url);

struct HostedRepositoryArgs : IntegrationAccount {
  IntegrationRepository repository;
};

std::expected<IntegrationBranchList, std::string> load_repository_branches(
    const HostedRepositoryArgs& args, const GitHubEndpoints& endpoints);

struct NewReviewRequest {
  std::string source_branch;
  std::string target_branch;
  std::string title;
  std::string description;
};

std::expected<Json, std::string> build_review_request_body(std::string_view provider,
                                                           const NewReviewRequest& request);

std::expected<IntegrationReviewRequest, std::string> create_review_request(
    const HostedRepositoryArgs& args, const NewReviewRequest& request,
    const GitHubEndpoints& endpoints);

CommandResult list_integration_repository_branches_command(CommandContext& call,
                                                           const GitHubEndpoints& endpoints);
CommandResult create_integration_review_request_command(CommandContext& call,
                                                        const GitHubEndpoints& endpoints);

}  // namespace quarn
