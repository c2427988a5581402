// GitLab's merge requests: their list, the merge methods and the actions,
// the reading of their details and notes, and the project a clean-up reads.
#include "integrations/lenient_json.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/gitlab/gitlab.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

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
      review_list_headers(provider, "", token),
      true,
      [identifier](const Json& items) {
        std::vector<IntegrationReviewRequest> records;
        for (const auto& item : items) {
          records.push_back(gitlab_review_request_from_json(identifier, item));
        }
        return records;
      },
  };
  return fetch_review_list(client, listing, could_not_reach("GitLab"));
}

namespace gitlab_table {
std::optional<Json> merge_body(std::string_view method) {
  if (method == "default") return Json::object();
  if (method == "merge") return Json{{"squash", false}};
  if (method == "squash") return Json{{"squash", true}};
  return std::nullopt;
}

std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action) {
  QUARN_TRY(Url url, review_action_url(target));
  if (action.action == "merge") {
    QUARN_TRY(auto body, pinned_merge_body(target.provider, action, "sha"));
    QUARN_TRY(Url merge, review_url_below(url, "merge"));
    return send_review_action(target, action.action, "PUT", std::move(merge), body);
  }
  if (action.action == "close" || action.action == "reopen") {
    append_query_pairs(url, {{"state_event", std::string(action.action)}});
    return send_review_action(target, action.action, "PUT", std::move(url), std::nullopt);
  }
  if (action.action == "approve") {
    QUARN_TRY(Url approve, review_url_below(url, "approve"));
    return send_review_action(target, action.action, "POST", std::move(approve), std::nullopt);
  }
  return std::unexpected(std::string(unsupported_review_action));
}

// The line counts and changed files come from the first page of diffs; a
// failing or unreadable page leaves the details' own count.
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request) {
  Url diffs_url = read.url;
  append_path_segments(diffs_url, {"diffs"});
  append_query_pairs(diffs_url, {{"per_page", "100"}});
  auto diffs = review_get(read.client, read.account, std::move(diffs_url));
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
  return {};
}

// The notes without the system's own.
std::vector<IntegrationReviewComment> read_review_comments(const Json& answer) {
  std::vector<IntegrationReviewComment> comments;
  if (!answer.is_array()) return comments;
  for (const auto& item : answer) {
    if (item.is_object() && item.value("system", Json()) == Json(true)) continue;
    comments.push_back(review_comment_from(item, "author", "name", "body", "created_at"));
  }
  return comments;
}

// A merge request holds no clone URLs or default branch; its project does,
// and goes under "quarn_repository".
std::expected<void, std::string> add_cleanup_project(const ReviewTarget& target, Json& review) {
  std::string id(target.repository_id);
  if (trim_unicode_space(id).empty() || is_dot_segment(id))
    return std::unexpected("GitLab returned an invalid project identifier.");
  QUARN_TRY(Url url, review_url("GitLab", target.base_url, {"api", "v4", "projects", id}));
  HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"User-Agent", "Quarn"}, {"PRIVATE-TOKEN", std::string(target.token), true}};
  auto response = send_service_request(target.client, request);
  if (!response) return std::unexpected(response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, "GitLab"));
  QUARN_TRY(auto project, read_json_body(response->body));
  // An answer that is not an object is refused as a fork afterwards.
  if (review.is_object()) review["quarn_repository"] = std::move(project);
  return {};
}

}  // namespace gitlab_table
}  // namespace quarn
