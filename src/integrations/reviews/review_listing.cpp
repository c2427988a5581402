#include "integrations/reviews/review_listing.h"

#include <algorithm>
#include <functional>

#include "core/concurrency.h"
#include "http/service_address.h"
#include "integrations/provider.h"
#include "integrations/repository_listing.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// One list request of a service: where it goes, what it sends and how its
// answer becomes records.
struct ReviewListing {
  std::string_view label;
  std::string_view list_name;  // "pull request list" or "merge request list"
  std::string root;
  std::vector<std::string> segments;
  QueryPairs query;
  std::vector<HttpHeader> headers;
  // The answer must be a JSON array (Gitea, GitLab); else any JSON value.
  bool array_answer;
  std::function<std::vector<IntegrationReviewRequest>(const Json&)> collect;
};

std::vector<HttpHeader> list_headers(std::string_view provider, std::string_view username,
                                     std::string_view token) {
  auto headers = review_headers(provider, username, token);
  // Services without a media type of their own are asked for plain JSON.
  const HostingService* service = hosting_service(provider);
  if (service == nullptr || service->media_type.empty())
    headers.push_back({"Accept", "application/json"});
  return headers;
}

ReviewRequestList fetch_review_list(const HttpClient& client, const ReviewListing& listing,
                                    std::string_view reach_prefix) {
  QUARN_TRY(Url url, review_url(listing.label, listing.root, listing.segments));
  append_query_pairs(url, listing.query);
  HttpRequest request;
  request.url = std::move(url);
  request.headers = listing.headers;
  auto response = send_review_request(client, std::move(request));
  if (!response) return std::unexpected(std::string(reach_prefix) + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, listing.label));
  std::string unreadable = std::string(listing.label) + " returned an unreadable " +
                           std::string(listing.list_name) + ": ";
  auto body = read_json_body(response->body);
  if (!body) return std::unexpected(unreadable + body.error());
  if (listing.array_answer && !body->is_array())
    return std::unexpected(unreadable + invalid_type(*body, "a sequence").message);
  return listing.collect(*body);
}

std::string reach(std::string_view label) { return "Could not reach " + std::string(label) + ": "; }

}  // namespace

ReviewRequestList list_gitea_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view token, std::string_view state) {
  std::string wanted(state);
  ReviewListing listing{
      "Gitea",
      "pull request list",
      std::string(base_url),
      {"api", "v1", "repos", "issues", "search"},
      {{"type", "pulls"}, {"state", state == "open" ? "open" : "closed"}, {"limit", "100"}},
      list_headers(provider_id::gitea, "", token),
      true,
      [wanted](const Json& items) { return collect_gitea_review_requests(items, wanted); },
  };
  return fetch_review_list(client, listing, reach("Gitea"));
}

ReviewRequestList list_github_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              const GitHubEndpoints& endpoints) {
  std::string qualifiers;
  if (state == "open") {
    qualifiers = "is:pr is:open";
  } else if (state == "merged") {
    qualifiers = "is:pr is:merged";
  } else if (state == "closed") {
    qualifiers = "is:pr is:closed is:unmerged";
  } else {
    return std::unexpected("Unsupported review state.");
  }
  // The search covers the whole service unless it names someone: only the
  // pull requests the account takes part in belong in its Review Center.
  qualifiers += " involves:@me";
  QUARN_TRY(auto api_base, resolve_github_api_base(base_url, endpoints));
  std::string wanted(state);
  ReviewListing listing{
      "GitHub",
      "pull request list",
      api_base,
      {"search", "issues"},
      {{"q", qualifiers}, {"sort", "updated"}, {"order", "desc"}, {"per_page", "100"}},
      list_headers(provider_id::github, "", token),
      false,
      [wanted](const Json& answer) {
        const Json* items = nullptr;
        if (answer.is_object()) {
          auto found = answer.find("items");
          if (found != answer.end()) items = &*found;
        }
        return collect_github_review_requests(items, wanted);
      },
  };
  return fetch_review_list(client, listing, reach("GitHub"));
}

ReviewRequestList list_gitlab_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              std::string_view provider) {
  std::string mapped;
  if (state == "open") {
    mapped = "opened";
  } else if (state == "merged" || state == "closed") {
    mapped = std::string(state);
  } else {
    return std::unexpected("Unsupported review state.");
  }
  std::string identifier(provider);
  ReviewListing listing{
      "GitLab",
      "merge request list",
      std::string(base_url),
      {"api", "v4", "merge_requests"},
      {{"scope", "all"},
       {"state", mapped},
       {"order_by", "updated_at"},
       {"sort", "desc"},
       {"per_page", "100"}},
      list_headers(provider, "", token),
      true,
      [identifier](const Json& items) {
        std::vector<IntegrationReviewRequest> records;
        for (const auto& item : items) {
          records.push_back(gitlab_review_request_from_json(identifier, item));
        }
        return records;
      },
  };
  return fetch_review_list(client, listing, reach("GitLab"));
}

ReviewRequestList list_azure_project_review_requests(const AzureReviewScope& scope,
                                                     std::string_view project) {
  auto base = parse_url(scope.base_url);
  if (!base) return std::unexpected("Invalid Azure DevOps URL: " + base.error());
  Url url = *base;
  if (!append_path_segments(url, {std::string(project), "_apis", "git", "pullrequests"}))
    return std::unexpected("Invalid Azure DevOps URL.");
  const std::vector<IntegrationRepository>& repositories = scope.repositories;
  ReviewListing listing{
      "Azure DevOps",
      "pull request list",
      serialize_url(url),
      {},
      {{"searchCriteria.status", std::string(scope.status)},
       {"$top", "100"},
       {"api-version", "7.1"}},
      list_headers(provider_id::azure_devops, scope.username, scope.token),
      false,
      [&repositories](const Json& answer) {
        std::vector<IntegrationReviewRequest> records;
        if (!answer.is_object()) return records;
        auto value = answer.find("value");
        if (value == answer.end() || !value->is_array()) return records;
        for (const auto& pull_request : *value) {
          if (auto record = azure_review_request_for_repository(pull_request, repositories))
            records.push_back(std::move(*record));
        }
        return records;
      },
  };
  return fetch_review_list(scope.client, listing,
                           "Could not reach Azure DevOps project " + std::string(project) + ": ");
}

std::vector<ReviewRequestList> azure_project_worker(const AzureReviewScope& scope,
                                                    const std::vector<std::string>& chunk) {
  std::vector<ReviewRequestList> outcomes;
  outcomes.reserve(chunk.size());
  for (const auto& project : chunk) {
    outcomes.push_back(list_azure_project_review_requests(scope, project));
  }
  return outcomes;
}

std::vector<std::string> azure_projects(const std::vector<IntegrationRepository>& repositories) {
  std::vector<std::string> projects;
  for (const auto& repository : repositories) {
    auto slash = repository.full_name.find('/');
    if (slash != std::string::npos) projects.push_back(repository.full_name.substr(0, slash));
  }
  std::sort(projects.begin(), projects.end());
  projects.erase(std::unique(projects.begin(), projects.end()), projects.end());
  return projects;
}

std::vector<std::vector<std::string>> azure_project_chunks(
    const std::vector<std::string>& projects) {
  std::vector<std::vector<std::string>> chunks;
  if (projects.empty()) return chunks;
  std::size_t size = (projects.size() + 7) / 8;
  for (std::size_t at = 0; at < projects.size(); at += size) {
    auto end = projects.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, projects.size()));
    chunks.emplace_back(projects.begin() + static_cast<std::ptrdiff_t>(at), end);
  }
  return chunks;
}

ReviewRequestList merge_azure_project_outcomes(const std::vector<ReviewRequestList>& outcomes) {
  std::vector<IntegrationReviewRequest> records;
  std::vector<std::string> messages;
  bool any_succeeded = false;
  for (const auto& outcome : outcomes) {
    if (outcome) {
      any_succeeded = true;
      records.insert(records.end(), outcome->begin(), outcome->end());
    } else {
      messages.push_back(outcome.error());
    }
  }
  if (any_succeeded || messages.empty()) {
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
    return records;
  }
  std::string joined;
  for (std::size_t i = 0; i < messages.size() && i < 3; ++i) {
    if (i > 0) joined += "; ";
    joined += messages[i];
  }
  if (messages.size() > 3)
    joined += "; and " + std::to_string(messages.size() - 3) + " more project request(s) failed.";
  return std::unexpected(joined);
}

ReviewRequestList list_azure_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view username, std::string_view token,
                                             std::string_view state) {
  std::string_view status;
  if (state == "open") {
    status = "active";
  } else if (state == "merged") {
    status = "completed";
  } else if (state == "closed") {
    status = "abandoned";
  } else {
    return std::unexpected("Unsupported review state.");
  }
  QUARN_TRY(auto repositories, list_azure_repositories(client, base_url, username, token));
  auto chunks = azure_project_chunks(azure_projects(repositories));
  if (chunks.empty()) return std::vector<IntegrationReviewRequest>{};

  AzureReviewScope scope{client, base_url, username, token, status, repositories};
  using ChunkOutcome = std::expected<std::vector<ReviewRequestList>, std::string>;
  std::vector<std::future<ChunkOutcome>> workers;
  workers.reserve(chunks.size());
  for (const auto& chunk : chunks) {
    workers.push_back(start_side_work(
        [&scope, &chunk]() -> ChunkOutcome { return azure_project_worker(scope, chunk); }));
  }
  std::vector<ReviewRequestList> outcomes;
  for (auto& worker : workers) {
    auto chunk = join_side_work(std::move(worker), "Azure DevOps project worker failed.");
    if (!chunk) {
      outcomes.push_back(std::unexpected(chunk.error()));
      continue;
    }
    for (auto& outcome : *chunk) outcomes.push_back(std::move(outcome));
  }
  return merge_azure_project_outcomes(outcomes);
}

ReviewRequestList load_integration_review_requests(const IntegrationAccount& account,
                                                   std::string_view state,
                                                   const GitHubEndpoints& endpoints) {
  if (trim_unicode_space(account.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto base, normalize_integration_base_url(account.base_url));
  QUARN_TRY(auto client, build_integration_client());
  const HostingService* service = hosting_service(account.provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->list_review_requests(client, base, account, state, endpoints);
}

CommandResult list_integration_review_requests_command(CommandContext& call,
                                                       const GitHubEndpoints& endpoints,
                                                       std::chrono::milliseconds limit) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto state, read_arg<std::string>(call, "state"));
  return run_blocking_work_within(
      limit, review_timeout_message, "Could not load review requests",
      [account = std::move(account), state = std::move(state), endpoints]() -> CommandResult {
        QUARN_TRY(auto requests, load_integration_review_requests(account, state, endpoints));
        return Json(requests);
      });
}

}  // namespace quarn
