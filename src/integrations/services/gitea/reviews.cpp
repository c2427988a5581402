// Gitea's pull requests: the issue search that lists them, the merge methods
// and the actions, and the reading of their details.
#include "integrations/reviews/review_readers.h"
#include "integrations/services/gitea/gitea.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

ReviewRequestList list_gitea_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view token, std::string_view state) {
  std::string wanted(state);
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

const GitHubShape shape{"Gitea", base_itself, {"api", "v1", "repos"}};

std::optional<Json> merge_body(std::string_view method) {
  if (method == "default") return Json{{"Do", "merge"}};
  if (method == "merge" || method == "squash" || method == "rebase" || method == "rebase-merge" ||
      method == "fast-forward-only")
    return Json{{"Do", std::string(method)}};
  return std::nullopt;
}

std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action) {
  return run_pulls_action(target, action,
                          {"POST", "head_commit_id", Json{{"event", "APPROVED"}, {"body", ""}}});
}

std::expected<void, std::string> read_review_details(const ReviewDetailsRead&, const Json& detail,
                                                     IntegrationReviewRequest& request) {
  read_pulls_details(detail, request, false);
  return {};
}

}  // namespace gitea_table
}  // namespace quarn
