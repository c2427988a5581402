// GitHub's pull requests: the search that lists them, the merge methods and
// the actions, and the reading of their details.
#include "integrations/lenient_json.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/github/github.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

// Items without "pull_request" are turned down first, since GitHub describes issues and pull
// requests in one format. The repository's id is its "repository_url", and both the name and the
// record's identity derive from it, so repository_id must be set before the lines that read it.
// read_created_review in service.cpp uses this reader too, after adding the two members it relies
// on.
std::optional<IntegrationReviewRequest> github_review_request_from_json(const Json& item) {
  if (json_member(item, "pull_request") == nullptr) return std::nullopt;
  IntegrationReviewRequest request;
  request.number = json_u64_field(item, "number");
  request.provider = "github";
  request.repository_id = json_string_at_path(item, {"repository_url"});
  request.repository_name = full_name_from_repository_url(request.repository_id);
  request.id = review_identity(request.provider, request.repository_id, request.number);
  request.title = json_string_at_path(item, {"title"});
  request.description = json_string_at_path(item, {"body"});
  request.author = json_string_at_path(item, {"user", "login"});
  // Merged is tested first because GitHub gives a merged pull request the state "closed" as well.
  // A draft is told apart only while open: state "closed" with draft true ends as "closed".
  if (json_present(item["pull_request"], "merged_at") != nullptr) {
    request.state = "merged";
  } else if (json_string_at_path(item, {"state"}) == "open") {
    request.state = json_is_true(json_member(item, "draft")) ? "draft" : "open";
  } else {
    request.state = "closed";
  }
  request.web_url = json_string_at_path(item, {"html_url"});
  request.created_at = json_string_at_path(item, {"created_at"});
  request.updated_at = json_string_at_path(item, {"updated_at"});
  request.head_sha = review_sha_at(item, {"head", "sha"});
  return request;
}

std::vector<IntegrationReviewRequest> collect_github_review_requests(const Json* items,
                                                                     std::string_view state) {
  std::vector<IntegrationReviewRequest> records;
  // A missing or non-array "items" counts as no results, not as an error.
  if (items == nullptr || !items->is_array()) return records;
  for (const auto& item : *items) {
    auto record = github_review_request_from_json(item);
    if (!record) continue;
    // Open is left out so that a record read as "draft" keeps that state.
    if (state != "open") record->state = std::string(state);
    records.push_back(std::move(*record));
  }
  return records;
}

// The state is checked before the base address is resolved, so an unsupported one ends here
// without a request.
ReviewRequestList list_github_review_requests(const HttpClient& client, std::string_view base_url,
                                              std::string_view token, std::string_view state,
                                              const GitHubEndpoints& endpoints) {
  std::string qualifiers;
  if (state == "open") {
    qualifiers = "is:pr is:open";
  } else if (state == "merged") {
    qualifiers = "is:pr is:merged";
  } else if (state == "closed") {
    // GitHub counts merged pull requests as closed, so is:unmerged keeps them out. The whole query
    // becomes "is:pr is:closed is:unmerged involves:@me".
    qualifiers = "is:pr is:closed is:unmerged";
  } else {
    return std::unexpected("Unsupported review state.");
  }
  // The search covers the whole service unless it names someone: only the
  // pull requests the account takes part in belong in its Review Center.
  qualifiers += " involves:@me";
  QUARN_TRY(auto api_base, resolve_github_api_base(base_url, endpoints));
  // The reader below captures its own string, because state is only a view of the caller's text.
  std::string wanted(state);
  ReviewListing listing{
      "GitHub",
      "pull request list",
      api_base,
      {"search", "issues"},
      {{"q", qualifiers}, {"sort", "updated"}, {"order", "desc"}, {"per_page", "100"}},
      review_list_headers(provider_id::github, "", token),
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
  return fetch_review_list(client, listing, could_not_reach("GitHub"));
}

namespace github_table {

// The extern declaration in github.h gives this constant external linkage, which service.cpp needs
// to name it as the argument of ShapedTable.
const GitHubShape shape{"GitHub", resolve_github_api_base, {"repos"}};

// "default" gives an empty object, which leaves the method to GitHub, while nothing means the
// method is unknown. "squash" gives {"merge_method": "squash"}.
std::optional<Json> merge_body(std::string_view method) {
  if (method == "default") return Json::object();
  if (method == "merge" || method == "squash" || method == "rebase")
    return Json{{"merge_method", std::string(method)}};
  return std::nullopt;
}

// For GitHub a merge is a PUT whose commit key is "sha", and an approval is a review with the
// event "APPROVE".
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action) {
  return run_pulls_action(target, action, {"PUT", "sha", Json{{"event", "APPROVE"}}});
}

// The details alone are enough here, so the read context goes unused and the result is always
// success. Passing true lets the details replace both branch names even when they are empty.
std::expected<void, std::string> read_review_details(const ReviewDetailsRead&, const Json& detail,
                                                     IntegrationReviewRequest& request) {
  read_pulls_details(detail, request, true);
  return {};
}

}  // namespace github_table
}  // namespace quarn
