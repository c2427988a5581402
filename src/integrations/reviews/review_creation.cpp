/*
 * Lists a repository's branches and opens a new pull or merge request, with the differences
 * between services taken from HostingService. Both paths start at review_requests_url: creation
 * posts to that address, and the branch listing drops its last segment to reach the repository
 * itself. The two commands read their arguments first and then do the network work inside
 * run_blocking_work. A blank token is refused before a client is built.
 */
#include "integrations/reviews/review_creation.h"

#include <optional>

#include "core/concurrency.h"
#include "git/refs/branch_names.h"
#include "http/service_address.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
// Joins the service's API root with the path segments it gives for the repository. The segments
// are appended one by one to the parsed URL rather than pasted into the text, and a URL that
// cannot take them is reported as invalid.
std::expected<Url, std::string> review_requests_url(std::string_view provider,
                                                    std::string_view base_url,
                                                    const IntegrationRepository& repository,
                                                    const GitHubEndpoints& endpoints) {
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  QUARN_TRY(std::string base, service->api_root(base_url, endpoints));
  QUARN_TRY(Url url, parse_url(base + "/"));
  QUARN_TRY(Segments segments, service->review_requests_path(repository));
  if (!append_path_segments(url, segments))
    return std::unexpected(std::string(invalid_integration_url));
  // A fixed query of the service replaces whatever query the URL had. It stays on the address, so
  // callers that need more parameters append to it instead of assigning.
  if (!service->api_query.empty()) url.query = std::string(service->api_query);
  return url;
}

// Shared by the repository read and each branch page. It returns the response undecoded because
// the caller needs its headers as well as its body.
std::expected<HttpResponse, std::string> send_branch_list_request(const HttpClient& client,
                                                                  std::string_view provider,
                                                                  std::string_view token,
                                                                  std::string_view username,
                                                                  const Url& url) {
  if (hosting_service(provider) == nullptr)
    return std::unexpected("Unsupported integration provider.");
  HttpRequest request;
  request.url = url;
  // The Basic user goes as given, even when empty.
  request.headers = {{"User-Agent", "Quarn"},
                     {"Accept", "application/json"},
                     service_authorization(provider, username, token)};
  auto response = send_service_request(client, request);
  if (!response) return std::unexpected("Could not load branches: " + response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, provider));
  return response;
}

// Reads the repository record for the default branch, then collects branch pages until the service
// signals the last one. Services with `branches_are_refs` are paged by a continuation token, the
// others by page number. Any failed page fails the whole call, so a partial list is never
// returned.
std::expected<IntegrationBranchList, std::string> load_repository_branches(
    const HostedRepositoryArgs& args, const GitHubEndpoints& endpoints) {
  const std::string& provider = args.provider;
  if (trim_unicode_space(args.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto client, build_integration_client());
  QUARN_TRY(Url repository_url,
            review_requests_url(provider, args.base_url, args.repository, endpoints));
  // An opaque path has no segments, so the cut below would have nothing meaningful to remove.
  if (repository_url.opaque_path) return std::unexpected("Invalid repository URL");
  // Drops the last segment to get from the request collection to its repository: a path
  // "/x/y/items" becomes "/x/y". This relies on the service's path ending in exactly one segment
  // after the repository.
  repository_url.path.erase(repository_url.path.rfind('/'));
  // The lookup can be dereferenced here because review_requests_url has already refused an unknown
  // provider.
  const HostingService& service = *hosting_service(provider);
  bool refs = service.branches_are_refs;

  QUARN_TRY(auto repository_answer,
            send_branch_list_request(client, provider, args.token, args.username, repository_url));
  auto repository = read_json_body(repository_answer.body);
  if (!repository) return std::unexpected("Invalid repository response: " + repository.error());
  IntegrationBranchList list;
  // `find` is used only on an object; any other JSON falls back to the end iterator. A missing or
  // non-text member leaves the default branch empty rather than failing the listing.
  auto default_member =
      repository->is_object() ? repository->find(service.default_branch_member) : repository->end();
  if (repository->is_object() && default_member != repository->end() && default_member->is_string())
    list.default_branch = strip_refs_heads(default_member->get<std::string>(), true);

  // The set sorts the names and drops repeats, such as a branch that shows up on two pages because
  // the list shifted between reads.
  std::set<std::string> names;
  std::optional<std::string> continuation;
  for (std::size_t page = 1; page <= max_branch_pages; ++page) {
    // Each page starts from a fresh copy, so segments and query pairs do not pile up from one
    // round to the next.
    Url page_url = repository_url;
    append_path_segments(page_url, service.branch_list_segments);
    std::string number = std::to_string(page);
    if (refs) {
      QueryPairs query{{"filter", "heads/"}, {std::string(service.branch_page_size_name), "100"}};
      if (continuation) query.emplace_back("continuationToken", *continuation);
      append_query_pairs(page_url, query);
    } else {
      append_query_pairs(page_url,
                         {{"page", number}, {std::string(service.branch_page_size_name), "100"}});
    }
    QUARN_TRY(auto response,
              send_branch_list_request(client, provider, args.token, args.username, page_url));
    // In token mode a missing or empty header means there is no further page; `next` stays unset
    // and the loop ends below.
    std::optional<std::string> next;
    if (refs) {
      auto header = visible_header(response, "x-ms-continuationtoken");
      if (header && !header->empty()) next = std::string(*header);
    }
    auto answer = read_json_body(response.body);
    if (!answer) return std::unexpected("Invalid branch response: " + answer.error());
    const Json* items = &*answer;
    // The token-paged answer wraps its list in an object under "value", while the others are the
    // array itself. `items` stays null when the wrapper is absent, which is then reported as an
    // invalid list.
    if (refs) {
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
      if (refs) text = strip_refs_heads(text);
      if (!text.empty()) names.insert(std::move(text));
    }
    // A page shorter than branch_page_size is the last one. The raw item count is compared, not
    // the names kept, so entries skipped above do not end the listing early. A full page always
    // leads to another read, and an empty page after it ends the loop.
    if (!refs && items->size() < branch_page_size) {
      list.branches.assign(names.begin(), names.end());
      return list;
    }
    if (refs) {
      if (!next) {
        list.branches.assign(names.begin(), names.end());
        return list;
      }
      // The same token twice in a row would fetch the same page again, so it fails at once instead
      // of using up the page limit.
      if (continuation && *next == *continuation)
        return std::unexpected("The server repeated its branch pagination token.");
      continuation = std::move(next);
    }
  }
  // Reached only when the last permitted page still did not signal the end.
  return std::unexpected("The repository has too many branches to load completely.");
}

// Blankness is tested on trimmed text, but the branches are compared exactly as given: " main" and
// "main" count as different here. create_review_request therefore cleans the names before calling.
std::expected<Json, std::string> build_review_request_body(std::string_view provider,
                                                           const NewReviewRequest& request) {
  if (trim_unicode_space(request.title).empty() ||
      trim_unicode_space(request.source_branch).empty() ||
      trim_unicode_space(request.target_branch).empty())
    return std::unexpected("Title, source branch and target branch are required.");
  if (request.source_branch == request.target_branch)
    return std::unexpected("Source and target branch must be different.");
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  return service->review_request_body(request);
}

std::expected<IntegrationReviewRequest, std::string> create_review_request(
    const HostedRepositoryArgs& args, const NewReviewRequest& request,
    const GitHubEndpoints& endpoints) {
  const std::string& provider = args.provider;
  if (trim_unicode_space(args.token).empty())
    return std::unexpected("No token is stored for this integration.");
  // The description is passed on unchanged, since its spacing may be intended. The cleaned branch
  // names are used both for the body and for the returned record.
  NewReviewRequest cleaned{strip_refs_heads(trim_unicode_space(request.source_branch)),
                           strip_refs_heads(trim_unicode_space(request.target_branch)),
                           std::string(trim_unicode_space(request.title)), request.description};
  // The body is built before the address and the client, so missing or equal branches are refused
  // without touching the network.
  QUARN_TRY(auto body, build_review_request_body(provider, cleaned));
  QUARN_TRY(Url url, review_requests_url(provider, args.base_url, args.repository, endpoints));
  QUARN_TRY(auto client, build_integration_client());
  HttpRequest post;
  post.method = "POST";
  post.url = std::move(url);
  post.headers = service_headers(provider, args.username, args.token, HeaderSet::json);
  post.add_header("Content-Type", "application/json");
  post.body = write_json(body);
  auto response = send_service_request(client, post);
  // Without a response it is unknown whether the service created the request. The message asks for
  // a check first, because a blind retry could create a second one.
  if (!response)
    return std::unexpected(
        "The creation response could not be received. Check the original repository before "
        "trying again.");
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, provider));
  auto answer = read_json_body(response->body);
  // The status already reported success, so this failure must not read as if nothing had been
  // created.
  if (!answer)
    return std::unexpected(
        "The request was created, but its response could not be read. Refresh the Review Center "
        "before trying again.");
  std::optional<IntegrationReviewRequest> record;
  if (answer->is_object()) {
    const HostingService& service = *hosting_service(provider);
    QUARN_TRY(std::string api_root, service.api_root(args.base_url, endpoints));
    // The reader takes over the JSON, so `answer` must not be used after this.
    record = service.read_created_review(provider, std::move(*answer), args.repository, api_root);
  }
  // Covers both an answer that is not an object and one the service's reader could not turn into a
  // record.
  if (!record) return std::unexpected("Could not read the created PR.");
  // These three fields come from what was asked for, not from the answer, so the record matches
  // the caller's repository and cleaned branch names.
  record->repository_name = args.repository.full_name;
  record->source_branch = cleaned.source_branch;
  record->target_branch = cleaned.target_branch;
  return std::move(*record);
}

namespace {

std::expected<HostedRepositoryArgs, std::string> read_hosted_repository(CommandContext& call) {
  HostedRepositoryArgs args;
  // Assigns only the account part of `args` through its base class; the repository is filled
  // separately below.
  QUARN_TRY(static_cast<IntegrationAccount&>(args), read_account_args(call));
  QUARN_TRY(args.repository, read_arg<IntegrationRepository>(call, "repository"));
  return args;
}

}  // namespace

CommandResult list_integration_repository_branches_command(CommandContext& call,
                                                           const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto args, read_hosted_repository(call));
  // The lambda borrows `args` and `endpoints` from this call, so the work has to finish before the
  // function returns. Adding a time limit would require moving the values in, as the comment
  // command does.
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
  // The arguments have been read by now, so a missing one is reported before any blocking work
  // starts.
  return run_blocking_work("Could not create review request", [&]() -> CommandResult {
    QUARN_TRY(auto created, create_review_request(args, request, endpoints));
    return Json(created);
  });
}

}  // namespace quarn
