// GitLab's merge requests: their list, the merge methods and the actions,
// the reading of their details and notes, and the project a clean-up reads.
#include <charconv>

#include "integrations/lenient_json.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/gitlab/gitlab.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Turns GitLab merge requests into the program's review records and carries out actions on them.
// Listing and details share the same status mapping, but only the details reading also fetches the
// diffs. For a clean-up, add_cleanup_project must first store the project inside the merge
// request, where gitlab_review_fields then looks for it. The fork rule compares source and target
// project ids, and a merge request without a source project id does not count as the same project.
bool same_gitlab_project(const Json& review) {
  if (json_present(review, "source_project_id") == nullptr) return false;
  auto target = review.find("target_project_id");
  return target != review.end() && *target == review.at("source_project_id");
}

}  // namespace

// At most one leading plus is cut, so "+12" gives 12 while "+" alone gives nothing. The digit
// check refuses signs, spaces and trailing text before parsing, and from_chars then reports a
// value too large for 64 bits, such as 18446744073709551616.
std::optional<std::uint64_t> read_decimal_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Folds GitLab's newer and older status words into four values. The fallback is deliberately the
// cautious one: a word not listed here, such as "not_approved", reads as "blocked" and not as
// mergeable.
std::string gitlab_detail_merge_status(std::string_view status) {
  if (status == "mergeable" || status == "can_be_merged") return "mergeable";
  if (status == "conflict" || status == "conflicts") return "conflicts";
  if (status == "checking" || status == "unchecked" || status == "preparing") return "checking";
  return "blocked";
}

// The empty case has to be caught before the mapping, which would turn it into "blocked" and claim
// something the list never said.
std::string gitlab_list_merge_status(const Json& merge_request) {
  std::string status = json_string_at_path(merge_request, {"detailed_merge_status"});
  return status.empty() ? std::string() : gitlab_detail_merge_status(status);
}

// Maps one merge request, from the list or on its own. Missing text members become empty strings
// rather than errors, so one thin entry does not spoil a page.
IntegrationReviewRequest gitlab_review_request_from_json(std::string_view provider,
                                                         const Json& merge_request) {
  IntegrationReviewRequest request;
  // The iid is the number within the project, the one seen after the "!" and used in project
  // addresses; the global id is not used.
  request.number = json_u64_field(merge_request, "iid");
  request.provider = std::string(provider);
  // A numeric project id is written out as text; otherwise the member is read as a string.
  if (auto id = json_count(merge_request, "project_id")) {
    request.repository_id = std::to_string(*id);
  } else {
    request.repository_id = json_string_at_path(merge_request, {"project_id"});
  }
  std::string reference = json_string_at_path(merge_request, {"references", "full"});
  // The full reference looks like acme/tools!42, and cutting at the last "!" leaves acme/tools.
  // Without a "!" the whole text is kept.
  auto bang = reference.rfind('!');
  request.repository_name = bang == std::string::npos ? reference : reference.substr(0, bang);
  // Built from the three values set above, so it has to follow them.
  request.id = review_identity(request.provider, request.repository_id, request.number);
  request.title = json_string_at_path(merge_request, {"title"});
  request.description = json_string_at_path(merge_request, {"description"});
  request.author = json_string_at_path(merge_request, {"author", "name"});
  std::string state = json_string_at_path(merge_request, {"state"});
  if (state == "opened") {
    // Either flag marks a draft, since GitLab has used both names. Drafts are told apart only
    // while the request is open: a merged one stays "merged" whatever its flags say.
    bool draft = json_is_true(json_member(merge_request, "draft")) ||
                 json_is_true(json_member(merge_request, "work_in_progress"));
    request.state = draft ? "draft" : "open";
  } else {
    // Any state besides opened and merged ends up as "closed", including "locked" and a missing
    // one.
    request.state = state == "merged" ? "merged" : "closed";
  }
  request.source_branch = json_string_at_path(merge_request, {"source_branch"});
  request.target_branch = json_string_at_path(merge_request, {"target_branch"});
  request.web_url = json_string_at_path(merge_request, {"web_url"});
  request.created_at = json_string_at_path(merge_request, {"created_at"});
  request.updated_at = json_string_at_path(merge_request, {"updated_at"});
  request.collaborators = json_array_field_strings(merge_request, "reviewers", "name");
  // GitLab sends this count as text and may cap it as "1000+". That form leaves the count unset
  // instead of showing a wrong number.
  request.changed_files = read_decimal_count(json_string_at_path(merge_request, {"changes_count"}));
  request.merge_status = gitlab_list_merge_status(merge_request);
  request.head_sha = review_sha_at(merge_request, {"sha"});
  return request;
}

// The branches, commit and state come from the merge request itself, the rest from the
// "quarn_repository" member. That member is there only after add_cleanup_project has run on the
// same JSON.
ReviewFields gitlab_review_fields(const Json& review) {
  ReviewFields fields;
  ReviewCleanupInfo& info = fields.info;
  info.source_branch = json_string_at_path(review, {"source_branch"});
  info.target_branch = json_string_at_path(review, {"target_branch"});
  info.source_commit = json_string_at_path(review, {"sha"});
  info.merged = json_string_at_path(review, {"state"}) == "merged";
  read_review_repository_fields(fields, json_member_or_empty(review, "quarn_repository"),
                                "default_branch");
  return fields;
}

// No value means the clean-up may go on; a value is the reason to show. The view points at a
// string literal and so stays valid after the return.
std::optional<std::string_view> gitlab_fork_refusal(const Json& review) {
  if (same_gitlab_project(review)) return std::nullopt;
  return "Automatic cleanup is only supported for merge requests within the same project. "
         "Disable cleanup for this fork MR.";
}

// Checks the state before anything is sent. Only "open" needs another word, "opened"; "merged" and
// "closed" are the same in GitLab, and anything else is an error.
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
  // The mapping function below holds its own copy of this string, so it does not depend on the
  // caller's view.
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
// An empty object and no value mean different things: "default" sends no squash choice and leaves
// it to GitLab, while an unknown method gives nothing. "merge" says false outright, so that a
// squash setting on the merge request does not apply.
std::optional<Json> merge_body(std::string_view method) {
  if (method == "default") return Json::object();
  if (method == "merge") return Json{{"squash", false}};
  if (method == "squash") return Json{{"squash", true}};
  return std::nullopt;
}

// All actions start from the merge request's address. Merge and approve go to an address below it,
// while close and reopen update the merge request itself.
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action) {
  QUARN_TRY(Url url, review_action_url(target));
  if (action.action == "merge") {
    // "sha" is the field GitLab compares with the head of the source branch, refusing the merge
    // when they differ. The body is made first, so an error there ends the action before anything
    // is sent.
    QUARN_TRY(auto body, pinned_merge_body(target.provider, action, "sha"));
    QUARN_TRY(Url merge, review_url_below(url, "merge"));
    return send_review_action(target, action.action, "PUT", std::move(merge), body);
  }
  if (action.action == "close" || action.action == "reopen") {
    // The action names are already GitLab's own state events, so they pass unchanged, in the query
    // and without a body.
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
  // Works on a copy, because the segments and the query are appended in place and read.url must
  // stay as it is.
  Url diffs_url = read.url;
  append_path_segments(diffs_url, {"diffs"});
  append_query_pairs(diffs_url, {{"per_page", "100"}});
  auto diffs = review_get(read.client, read.account, std::move(diffs_url));
  // Only a request that got no answer at all is an error, and it returns before the record is
  // touched. An answer with a failing status still lets the other details through.
  if (!diffs) return std::unexpected("Could not load GitLab diffs: " + diffs.error());
  std::optional<Json> diff_list;
  if (diffs->succeeded()) {
    auto body = read_json_body(diffs->body);
    // Anything but an array leaves diff_list unset. An empty array does count as read and sets the
    // changed files to 0.
    if (body && body->is_array()) diff_list = std::move(*body);
  }
  request.collaborators = json_array_field_strings(detail, "reviewers", "name");
  request.changed_files = read_decimal_count(json_string_at_path(detail, {"changes_count"}));
  request.merge_status =
      gitlab_detail_merge_status(json_string_at_path(detail, {"detailed_merge_status"}));
  // Has to come after the count from the details, which it replaces.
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
  // An answer that is not an array gives an empty list, not an error.
  std::vector<IntegrationReviewComment> comments;
  if (!answer.is_array()) return comments;
  for (const auto& item : answer) {
    // The object check comes first because value() throws on other JSON types. Comparing with a
    // JSON true means that a missing flag, or one of another type, keeps the note.
    if (item.is_object() && item.value("system", Json()) == Json(true)) continue;
    comments.push_back(review_comment_from(item, "author", "name", "body", "created_at"));
  }
  return comments;
}

// A merge request holds no clone URLs or default branch; its project does,
// and goes under "quarn_repository".
std::expected<void, std::string> add_cleanup_project(const ReviewTarget& target, Json& review) {
  // The id becomes a path segment. A blank one would name no project, and "." or ".." could be
  // resolved as a step in the path and change the address.
  std::string id(target.repository_id);
  if (trim_unicode_space(id).empty() || is_dot_segment(id))
    return std::unexpected("GitLab returned an invalid project identifier.");
  QUARN_TRY(Url url, review_url("GitLab", target.base_url, {"api", "v4", "projects", id}));
  HttpRequest request;
  request.url = std::move(url);
  request.headers = {{"User-Agent", "Quarn"}, {"PRIVATE-TOKEN", std::string(target.token), true}};
  auto response = send_service_request(target.client, request);
  // No answer, a failing status and an unreadable body each end the call with an error. The merge
  // request is changed only after all three checks, so a failure leaves it as it was.
  if (!response) return std::unexpected(response.error());
  if (!response->succeeded()) return std::unexpected(provider_status_error(*response, "GitLab"));
  QUARN_TRY(auto project, read_json_body(response->body));
  // An answer that is not an object is refused as a fork afterwards.
  if (review.is_object()) review["quarn_repository"] = std::move(project);
  return {};
}

}  // namespace gitlab_table
}  // namespace quarn
