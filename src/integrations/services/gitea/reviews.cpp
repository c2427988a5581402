// Gitea's pull requests: the issue search that lists them, the merge methods
// and the actions, and the reading of their details.
#include "integrations/lenient_json.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/gitea/gitea.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Gitea names a branch by `ref`, falling back to `label` when `ref` is empty.
std::string gitea_branch(const Json& pull_request, std::string_view side) {
  // The side is "head" or "base", the two members of a pull request that describe a branch. A
  // missing ref reads as empty too and so also leads to the label.
  std::string ref = json_string_at_path(pull_request, {side, "ref"});
  return ref.empty() ? json_string_at_path(pull_request, {side, "label"}) : ref;
}

}  // namespace

// Texts, author and dates come from the item itself, while branches, merge state and head commit
// come from the nested pull_request. A reply of another layout must be brought into this one
// first, as read_created_review does.
std::optional<IntegrationReviewRequest> gitea_review_request_from_json(const Json& item) {
  if (json_member(item, "pull_request") == nullptr) return std::nullopt;
  // Indexing a const Json needs the key to exist, which the check above has ensured.
  const Json& pull_request = item["pull_request"];
  IntegrationReviewRequest request;
  request.number = json_u64_field(item, "number");
  request.provider = "gitea";
  // A missing repository reads as an empty object, so the record keeps an empty repository id
  // instead of failing.
  if (auto id = json_count(item.value("repository", Json::object()), "id"))
    request.repository_id = std::to_string(*id);
  request.repository_name = json_string_at_path(item, {"repository", "full_name"});
  // The identity is built from the provider, repository id and number, so these three must be set
  // before it.
  request.id = review_identity(request.provider, request.repository_id, request.number);
  request.title = json_string_at_path(item, {"title"});
  request.description = json_string_at_path(item, {"body"});
  request.author = json_string_at_path(item, {"user", "login"});
  // The merge date is looked at before the state, because a merged pull request also has the state
  // "closed". With both present the record says "merged"; testing the state first would lose that.
  if (json_present(pull_request, "merged_at") != nullptr) {
    request.state = "merged";
  } else {
    request.state = json_string_at_path(item, {"state"}) == "open" ? "open" : "closed";
  }
  request.source_branch = gitea_branch(pull_request, "head");
  request.target_branch = gitea_branch(pull_request, "base");
  request.web_url = json_string_at_path(item, {"html_url"});
  request.created_at = json_string_at_path(item, {"created_at"});
  request.updated_at = json_string_at_path(item, {"updated_at"});
  // The merge status is left as it was when the server gives no true or false, so an unknown
  // result is not shown as a conflict.
  if (const Json* mergeable = json_present(pull_request, "mergeable");
      mergeable != nullptr && mergeable->is_boolean()) {
    request.merge_status = mergeable->get<bool>() ? "mergeable" : "conflicts";
  }
  request.head_sha = review_sha_at(pull_request, {"head", "sha"});
  if (!request.head_sha) request.head_sha = review_sha_at(item, {"head", "sha"});
  return request;
}

// A reply that is not an array gives an empty list, not an error. Items that are not pull requests
// are dropped on the way.
std::vector<IntegrationReviewRequest> collect_gitea_review_requests(const Json& items,
                                                                    std::string_view state) {
  std::vector<IntegrationReviewRequest> records;
  if (!items.is_array()) return records;
  for (const auto& item : items) {
    auto record = gitea_review_request_from_json(item);
    // For "open" the query has already limited the items, so all are kept. For "merged" the server
    // was asked for closed ones, and this comparison drops those closed without a merge.
    if (record && (state == "open" || record->state == state))
      records.push_back(std::move(*record));
  }
  return records;
}

ReviewRequestList list_gitea_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view token, std::string_view state) {
  // The reader below keeps its own copy of the state, so it does not depend on how long the
  // caller's text lives.
  std::string wanted(state);
  // The query knows only open and closed here, so "merged" is asked as "closed" and sorted out by
  // the reader. A page may therefore yield fewer records than the server sent.
  ReviewListing listing{
      "Gitea",
      "pull request list",
      std::string(base_url),
      {"api", "v1", "repos", "issues", "search"},
      {{"type", "pulls"}, {"state", state == "open" ? "open" : "closed"}, {"limit", "100"}},
      review_list_headers(provider_id::gitea, "", token),
      true,
      [wanted](const Json& items) { return collect_gitea_review_requests(items, wanted); },
  };
  return fetch_review_list(client, listing, could_not_reach("Gitea"));
}

namespace gitea_table {
namespace {

// The normalised base address is the root Gitea's "api/v1" lies below.
std::expected<std::string, std::string> base_itself(std::string_view base, const GitHubEndpoints&) {
  return std::string(base);
}

}  // namespace

// The function supplies the root address and the three segments lead from there to the
// repositories. The shaped path functions used in the service table are instantiated from this
// value.
const GitHubShape shape{"Gitea", base_itself, {"api", "v1", "repos"}};

// "default" becomes {"Do": "merge"} and the five named methods are passed on unchanged, so
// "squash" gives {"Do": "squash"}. Another name gives no body. The names must match those that
// merge_options offers, or an offered method would have nothing to send.
std::optional<Json> merge_body(std::string_view method) {
  if (method == "default") return Json{{"Do", "merge"}};
  if (method == "merge" || method == "squash" || method == "rebase" || method == "rebase-merge" ||
      method == "fast-forward-only")
    return Json{{"Do", std::string(method)}};
  return std::nullopt;
}

// The shared pull request code does the work; Gitea supplies the HTTP verb, the member name for
// the head commit and the body of an approval.
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action) {
  return run_pulls_action(target, action,
                          {"POST", "head_commit_id", Json{{"event", "APPROVED"}, {"body", ""}}});
}

// The detail reply already passed in is enough, so the first parameter goes unused, no further
// request is made and the result is always success.
std::expected<void, std::string> read_review_details(const ReviewDetailsRead&, const Json& detail,
                                                     IntegrationReviewRequest& request) {
  read_pulls_details(detail, request, false);
  return {};
}

}  // namespace gitea_table
}  // namespace quarn
