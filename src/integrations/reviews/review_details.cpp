#include "integrations/reviews/review_details.h"

#include "http/service_address.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_readers.h"

namespace quarn {
namespace {

std::expected<HttpResponse, std::string> get(const HttpClient& client,
                                             const IntegrationAccount& account, Url url) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = review_headers(account.provider, account.username, account.token);
  return send_review_request(client, std::move(request));
}

std::string unreadable_details(std::string_view provider) {
  std::string_view label = review_provider_label(provider);
  std::string_view kind = is_gitlab_provider(provider) ? "merge request" : "pull request";
  return std::string(label) + " returned unreadable " + std::string(kind) + " details: ";
}

// The number of files in the latest iteration's changes; nothing when any
// of the two reads fails.
std::optional<std::uint64_t> azure_changed_files(const HttpClient& client,
                                                 const IntegrationAccount& account,
                                                 const Url& pull_request) {
  auto iterations_url = azure_url_below(pull_request, {"iterations"});
  if (!iterations_url) return std::nullopt;
  auto iterations = get(client, account, *iterations_url);
  if (!iterations || !iterations->succeeded()) return std::nullopt;
  auto list = read_json_body(iterations->body);
  if (!list || !list->is_object()) return std::nullopt;
  auto value = list->find("value");
  if (value == list->end() || !value->is_array() || value->empty()) return std::nullopt;
  auto latest = json_count(value->back(), "id");
  if (!latest) return std::nullopt;
  auto changes_url =
      azure_url_below(*iterations_url, {std::to_string(*latest), "changes"}, {{"$top", "2000"}});
  if (!changes_url) return std::nullopt;
  auto changes = get(client, account, *changes_url);
  if (!changes || !changes->succeeded()) return std::nullopt;
  auto answer = read_json_body(changes->body);
  if (!answer) return std::nullopt;
  if (answer->is_object()) {
    auto entries = answer->find("changeEntries");
    if (entries != answer->end() && entries->is_array()) return entries->size();
  }
  return 0;
}

IntegrationReviewComment comment_from(const Json& item, std::string_view author_key,
                                      std::string_view author_name, std::string_view body_key,
                                      std::string_view date_key) {
  return {json_id_string(item), json_string_at_path(item, {author_key, author_name}),
          json_string_at_path(item, {body_key}), json_string_at_path(item, {date_key})};
}

}  // namespace

DiffLineCounts count_diff_lines(const Json& diffs) {
  DiffLineCounts counts;
  if (!diffs.is_array()) return counts;
  for (const auto& entry : diffs) {
    if (!entry.is_object()) continue;
    auto diff = entry.find("diff");
    if (diff == entry.end() || !diff->is_string()) continue;
    std::string_view text = diff->get_ref<const std::string&>();
    while (!text.empty()) {
      auto end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (line.starts_with('+') && !line.starts_with("+++")) ++counts.additions;
      if (line.starts_with('-') && !line.starts_with("---")) ++counts.deletions;
    }
  }
  return counts;
}

std::expected<std::vector<IntegrationReviewComment>, std::string> load_review_comments(
    const HttpClient& client, const IntegrationAccount& account, std::string_view base_url,
    const IntegrationReviewRequest& request, const GitHubEndpoints& endpoints) {
  const std::string& provider = request.provider;
  std::string_view label = review_provider_label(provider);
  QUARN_TRY(Url url, review_discussion_url(base_url, request, endpoints));
  if (provider == provider_id::gitea) {
    append_query_pairs(url, {{"limit", "100"}});
  } else if (provider == provider_id::github) {
    append_query_pairs(url, {{"per_page", "100"}});
  } else if (is_gitlab_provider(provider)) {
    append_query_pairs(url, {{"per_page", "100"}, {"sort", "asc"}});
  }
  auto response = get(client, account, std::move(url));
  if (!response)
    return std::unexpected("Could not load " + std::string(label) +
                           " comments: " + response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, label));
  auto answer = read_json_body(response->body);
  if (!answer)
    return std::unexpected(std::string(label) + " returned unreadable comments: " + answer.error());

  std::vector<IntegrationReviewComment> comments;
  if (provider == provider_id::azure_devops) {
    if (!answer->is_object()) return comments;
    auto threads = answer->find("value");
    if (threads == answer->end() || !threads->is_array()) return comments;
    for (const auto& thread : *threads) {
      if (!thread.is_object()) continue;
      auto items = thread.find("comments");
      if (items == thread.end() || !items->is_array()) continue;
      for (const auto& item : *items) {
        if (item.is_object() && item.value("isDeleted", Json()) == Json(true)) continue;
        auto comment = comment_from(item, "author", "displayName", "content", "publishedDate");
        comment.id = json_id_string(thread) + ":" + json_id_string(item);
        comments.push_back(std::move(comment));
      }
    }
    return comments;
  }
  if (!answer->is_array()) return comments;
  bool gitlab = is_gitlab_provider(provider);
  for (const auto& item : *answer) {
    if (gitlab && item.is_object() && item.value("system", Json()) == Json(true)) continue;
    comments.push_back(gitlab ? comment_from(item, "author", "name", "body", "created_at")
                              : comment_from(item, "user", "login", "body", "created_at"));
  }
  return comments;
}

std::expected<IntegrationReviewRequest, std::string> load_review_details(
    const HttpClient& client, const IntegrationAccount& account, std::string_view base_url,
    IntegrationReviewRequest request, const GitHubEndpoints& endpoints) {
  const std::string provider = request.provider;
  std::string_view label = review_provider_label(provider);
  QUARN_TRY(Url url, review_request_url(base_url, request, endpoints));
  auto response = get(client, account, url);
  if (!response)
    return std::unexpected("Could not reach " + std::string(label) + ": " + response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, label));
  auto parsed = read_json_body(response->body);
  if (!parsed) return std::unexpected(unreadable_details(provider) + parsed.error());
  // Only an object (or null, read as empty) holds the details; an array or a
  // bare value is not the request at all.
  if (!parsed->is_object() && !parsed->is_null())
    return std::unexpected(unreadable_details(provider) + invalid_type(*parsed, "a map").message);
  const Json& detail = *parsed;

  if (provider == provider_id::gitea || provider == provider_id::github) {
    request.additions = json_count(detail, "additions");
    request.deletions = json_count(detail, "deletions");
    request.changed_files = json_count(detail, "changed_files");
    request.collaborators = json_array_field_strings(detail, "requested_reviewers", "login");
    std::string head = json_string_at_path(detail, {"head", "ref"});
    std::string base = json_string_at_path(detail, {"base", "ref"});
    if (provider == provider_id::github || !head.empty()) request.source_branch = head;
    if (provider == provider_id::github || !base.empty()) request.target_branch = base;
    request.merge_status = mergeable_flag_status(detail);
    request.head_sha = json_string_at_path(detail, {"head", "sha"});
  } else if (is_gitlab_provider(provider)) {
    Url diffs_url = url;
    append_path_segments(diffs_url, {"diffs"});
    append_query_pairs(diffs_url, {{"per_page", "100"}});
    auto diffs = get(client, account, std::move(diffs_url));
    if (!diffs) return std::unexpected("Could not load GitLab diffs: " + diffs.error());
    std::optional<Json> diff_list;
    if (diffs->succeeded()) {
      auto body = read_json_body(diffs->body);
      if (body && body->is_array()) diff_list = std::move(*body);
    }
    request.collaborators = json_array_field_strings(detail, "reviewers", "name");
    request.changed_files = read_decimal_count(json_string_at_path(detail, {"changes_count"}));
    request.merge_status =
        gitlab_detail_merge_status(json_string_at_path(detail, {"detailed_merge_status"}));
    if (diff_list) {
      auto counts = count_diff_lines(*diff_list);
      request.additions = counts.additions;
      request.deletions = counts.deletions;
      request.changed_files = diff_list->size();
    }
    request.head_sha = json_string_at_path(detail, {"sha"});
  } else {
    auto changed = azure_changed_files(client, account, url);
    request.collaborators = json_array_field_strings(detail, "reviewers", "displayName");
    request.changed_files = changed;
    request.merge_status = azure_detail_merge_status(json_string_at_path(detail, {"mergeStatus"}));
    request.head_sha = json_string_at_path(detail, {"lastMergeSourceCommit", "commitId"});
  }
  if (request.head_sha && request.head_sha->empty()) request.head_sha.reset();

  auto comments = load_review_comments(client, account, base_url, request, endpoints);
  request.comments = comments ? std::move(*comments) : std::vector<IntegrationReviewComment>{};
  return request;
}

std::expected<IntegrationReviewRequest, std::string> get_review_details(
    const IntegrationAccount& account, IntegrationReviewRequest request,
    const GitHubEndpoints& endpoints) {
  if (trim_unicode_space(account.token).empty())
    return std::unexpected("No token is stored for this integration.");
  QUARN_TRY(auto base, normalize_integration_base_url(account.base_url));
  QUARN_TRY(auto client, build_integration_client());
  if (account.provider != request.provider)
    return std::unexpected("Review provider does not match the selected integration.");
  return load_review_details(client, account, base, std::move(request), endpoints);
}

CommandResult get_integration_review_details_command(CommandContext& call,
                                                     const GitHubEndpoints& endpoints,
                                                     std::chrono::milliseconds limit) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto request, read_arg<IntegrationReviewRequest>(call, "request"));
  return run_blocking_work_within(
      limit, review_timeout_message, "Could not load review details",
      [account = std::move(account), request = std::move(request), endpoints]() -> CommandResult {
        QUARN_TRY(auto details, get_review_details(account, request, endpoints));
        return Json(details);
      });
}

}  // namespace quarn
