#include "integrations/reviews/review_creation.h"

#include <charconv>
#include <optional>

#include "core/concurrency.h"
#include "git/refs/branch_names.h"
#include "http/service_address.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_readers.h"

namespace quarn {
namespace {

constexpr std::string_view refs_heads = "refs/heads/";

std::vector<HttpHeader> creation_headers(std::string_view provider, std::string_view username,
                                         std::string_view token, bool basic_user_as_given) {
  std::vector<HttpHeader> headers{{"User-Agent", "Quarn"}, {"Accept", "application/json"}};
  std::string value(token);
  if (provider == provider_id::gitea) {
    headers.push_back({"Authorization", "token " + value, true});
  } else if (provider == provider_id::github) {
    headers.push_back({"Authorization", "Bearer " + value, true});
  } else if (is_gitlab_provider(provider)) {
    headers.push_back({"PRIVATE-TOKEN", value, true});
  } else {
    std::string_view user =
        username.empty() && !basic_user_as_given ? default_basic_user : username;
    headers.push_back({"Authorization", basic_authorization(user, token), true});
  }
  return headers;
}

std::uint64_t decimal_or_zero(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return value;
}

// The answer of a creation turned into the record by the provider's reader.
std::optional<IntegrationReviewRequest> read_created(std::string_view provider, Json answer,
                                                     const IntegrationRepository& repository,
                                                     std::string_view github_api) {
  if (!answer.is_object()) return std::nullopt;
  if (provider == provider_id::gitea) {
    answer["pull_request"] = answer;
    answer["repository"] =
        Json{{"id", decimal_or_zero(repository.id)}, {"full_name", repository.full_name}};
    return gitea_review_request_from_json(answer);
  }
  if (provider == provider_id::github) {
    answer["pull_request"] = Json::object();
    answer["repository_url"] = std::string(github_api) + "/repos/" + repository.full_name;
    return github_review_request_from_json(answer);
  }
  if (is_gitlab_provider(provider)) return gitlab_review_request_from_json(provider, answer);
  return azure_review_request_from_json(answer, repository);
}

}  // namespace

std::expected<Url, std::string> review_requests_url(std::string_view provider,
                                                    std::string_view base_url,
                                                    const IntegrationRepository& repository,
                                                    const GitHubEndpoints& endpoints) {
  std::string base;
  if (provider == provider_id::github) {
    QUARN_TRY(base, resolve_github_api_base(base_url, endpoints));
  } else {
    QUARN_TRY(base, normalize_integration_base_url(base_url));
  }
  QUARN_TRY(Url url, parse_url(base + "/"));
  std::vector<std::string> segments;
  if (provider == provider_id::github || provider == provider_id::gitea) {
    QUARN_TRY(auto parts, owner_and_name(repository.full_name));
    segments = provider == provider_id::github ? std::vector<std::string>{"repos"}
                                               : std::vector<std::string>{"api", "v1", "repos"};
    segments.insert(segments.end(), parts.begin(), parts.end());
    segments.emplace_back("pulls");
  } else if (is_review_provider(provider) && (repository.id == "." || repository.id == "..")) {
    // As a path segment it would be dropped and move the address up.
    return std::unexpected("Invalid repository name.");
  } else if (is_gitlab_provider(provider)) {
    segments = {"api", "v4", "projects", repository.id, "merge_requests"};
  } else if (provider == provider_id::azure_devops) {
    segments = {"_apis", "git", "repositories", repository.id, "pullrequests"};
  } else {
    return std::unexpected("Unsupported integration provider.");
  }
  if (!append_path_segments(url, segments))
    return std::unexpected(std::string(invalid_integration_url));
  if (provider == provider_id::azure_devops) append_query_pairs(url, {{"api-version", "7.1"}});
  return url;
}

std::expected<HttpResponse, std::string> send_branch_list_request(const HttpClient& client,
                                                                  std::string_view provider,
                                                                  std::string_view token,
                                                                  std::string_view username,
                                                                  const Url& url) {
  if (!is_review_provider(provider)) return std::unexpected("Unsupported integration provider.");
  HttpRequest request;
  request.url = url;
  request.headers = creation_headers(provider, username, token, true);
  auto response = send_review_request(client, std::move(request));
  if (!response) return std::unexpected("Could not load branches: " + response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, provider));
  return response;
}

std::expected<IntegrationBranchList, std::string> load_repository_branches(
    const HostedRepositoryArgs& args, const GitHubEndpoints& endpoints) {
  const std::string& provider = args.provider;
  if (trim_unicode_space(args.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto client, build_integration_client());
  QUARN_TRY(Url repository_url,
            review_requests_url(provider, args.base_url, args.repository, endpoints));
  if (repository_url.opaque_path) return std::unexpected("Invalid repository URL");
  repository_url.path.erase(repository_url.path.rfind('/'));
  bool azure = provider == provider_id::azure_devops;

  QUARN_TRY(auto repository_answer,
            send_branch_list_request(client, provider, args.token, args.username, repository_url));
  auto repository = read_json_body(repository_answer.body);
  if (!repository) return std::unexpected("Invalid repository response: " + repository.error());
  IntegrationBranchList list;
  auto default_member = repository->is_object()
                            ? repository->find(azure ? "defaultBranch" : "default_branch")
                            : repository->end();
  if (repository->is_object() && default_member != repository->end() && default_member->is_string())
    list.default_branch = strip_refs_heads(default_member->get<std::string>(), true);

  std::set<std::string> names;
  std::optional<std::string> continuation;
  for (std::size_t page = 1; page <= max_branch_pages; ++page) {
    Url page_url = repository_url;
    if (is_gitlab_provider(provider)) {
      append_path_segments(page_url, {"repository", "branches"});
    } else {
      append_path_segments(page_url, {azure ? "refs" : "branches"});
    }
    std::string number = std::to_string(page);
    if (azure) {
      QueryPairs query{{"filter", "heads/"}, {"$top", "100"}};
      if (continuation) query.emplace_back("continuationToken", *continuation);
      append_query_pairs(page_url, query);
    } else {
      append_query_pairs(
          page_url,
          {{"page", number}, {provider == provider_id::gitea ? "limit" : "per_page", "100"}});
    }
    QUARN_TRY(auto response,
              send_branch_list_request(client, provider, args.token, args.username, page_url));
    std::optional<std::string> next;
    if (azure) {
      auto header = visible_header(response, "x-ms-continuationtoken");
      if (header && !header->empty()) next = std::string(*header);
    }
    auto answer = read_json_body(response.body);
    if (!answer) return std::unexpected("Invalid branch response: " + answer.error());
    const Json* items = &*answer;
    if (azure) {
      items = nullptr;
      if (answer->is_object()) {
        auto value = answer->find("value");
        if (value != answer->end()) items = &*value;
      }
    }
    if (items == nullptr || !items->is_array()) return std::unexpected("Invalid branch list.");
    for (const auto& item : *items) {
      if (!item.is_object()) continue;
      auto name = item.find("name");
      if (name == item.end() || !name->is_string()) continue;
      std::string text = name->get<std::string>();
      if (azure) text = strip_refs_heads(text);
      if (!text.empty()) names.insert(std::move(text));
    }
    if (!azure && items->size() < branch_page_size) {
      list.branches.assign(names.begin(), names.end());
      return list;
    }
    if (azure) {
      if (!next) {
        list.branches.assign(names.begin(), names.end());
        return list;
      }
      if (continuation && *next == *continuation)
        return std::unexpected("The server repeated its branch pagination token.");
      continuation = std::move(next);
    }
  }
  return std::unexpected("The repository has too many branches to load completely.");
}

std::expected<Json, std::string> build_review_request_body(std::string_view provider,
                                                           const NewReviewRequest& request) {
  if (trim_unicode_space(request.title).empty() ||
      trim_unicode_space(request.source_branch).empty() ||
      trim_unicode_space(request.target_branch).empty())
    return std::unexpected("Title, source branch and target branch are required.");
  if (request.source_branch == request.target_branch)
    return std::unexpected("Source and target branch must be different.");
  if (provider == provider_id::github || provider == provider_id::gitea)
    return Json{{"head", request.source_branch},
                {"base", request.target_branch},
                {"title", request.title},
                {"body", request.description}};
  if (is_gitlab_provider(provider))
    return Json{{"source_branch", request.source_branch},
                {"target_branch", request.target_branch},
                {"title", request.title},
                {"description", request.description}};
  if (provider == provider_id::azure_devops)
    return Json{{"sourceRefName", std::string(refs_heads) + request.source_branch},
                {"targetRefName", std::string(refs_heads) + request.target_branch},
                {"title", request.title},
                {"description", request.description}};
  return std::unexpected("Unsupported integration provider.");
}

std::expected<IntegrationReviewRequest, std::string> create_review_request(
    const HostedRepositoryArgs& args, const NewReviewRequest& request,
    const GitHubEndpoints& endpoints) {
  const std::string& provider = args.provider;
  if (trim_unicode_space(args.token).empty())
    return std::unexpected("No token is stored for this integration.");
  NewReviewRequest cleaned{strip_refs_heads(trim_unicode_space(request.source_branch)),
                           strip_refs_heads(trim_unicode_space(request.target_branch)),
                           std::string(trim_unicode_space(request.title)), request.description};
  QUARN_TRY(auto body, build_review_request_body(provider, cleaned));
  QUARN_TRY(Url url, review_requests_url(provider, args.base_url, args.repository, endpoints));
  QUARN_TRY(auto client, build_integration_client());
  HttpRequest post;
  post.method = "POST";
  post.url = std::move(url);
  post.headers = creation_headers(provider, args.username, args.token, false);
  post.add_header("Content-Type", "application/json");
  post.body = write_json(body);
  auto response = send_review_request(client, std::move(post));
  if (!response)
    return std::unexpected(
        "The creation response could not be received. Check the original repository before "
        "trying again.");
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, provider));
  auto answer = read_json_body(response->body);
  if (!answer)
    return std::unexpected(
        "The request was created, but its response could not be read. Refresh the Review Center "
        "before trying again.");
  std::string github_api;
  if (provider == provider_id::github) {
    QUARN_TRY(github_api, resolve_github_api_base(args.base_url, endpoints));
  }
  auto record = read_created(provider, std::move(*answer), args.repository, github_api);
  if (!record) return std::unexpected("Could not read the created PR.");
  record->repository_name = args.repository.full_name;
  record->source_branch = cleaned.source_branch;
  record->target_branch = cleaned.target_branch;
  return std::move(*record);
}

namespace {

std::expected<HostedRepositoryArgs, std::string> read_hosted_repository(CommandContext& call) {
  HostedRepositoryArgs args;
  QUARN_TRY(static_cast<IntegrationAccount&>(args), read_account_args(call));
  QUARN_TRY(args.repository, read_arg<IntegrationRepository>(call, "repository"));
  return args;
}

}  // namespace

CommandResult list_integration_repository_branches_command(CommandContext& call,
                                                           const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto args, read_hosted_repository(call));
  return run_blocking_work("Could not load branches", [&]() -> CommandResult {
    QUARN_TRY(auto list, load_repository_branches(args, endpoints));
    return Json(list);
  });
}

CommandResult create_integration_review_request_command(CommandContext& call,
                                                        const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto args, read_hosted_repository(call));
  NewReviewRequest request;
  QUARN_TRY(request.source_branch, read_arg<std::string>(call, "sourceBranch"));
  QUARN_TRY(request.target_branch, read_arg<std::string>(call, "targetBranch"));
  QUARN_TRY(request.title, read_arg<std::string>(call, "title"));
  QUARN_TRY(request.description, read_arg<std::string>(call, "description"));
  return run_blocking_work("Could not create review request", [&]() -> CommandResult {
    QUARN_TRY(auto created, create_review_request(args, request, endpoints));
    return Json(created);
  });
}

}  // namespace quarn
