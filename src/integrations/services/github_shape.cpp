/*
 * Builds the addresses, paths and bodies of pull request calls for REST APIs of GitHub's form,
 * sends the merge, close, reopen and approve actions, and reads the answers into records. The
 * address and path builders take a GitHubShape and put its leading segments in front of the
 * repository's owner and name; those that return a full address also call its root function. The
 * body makers and readers need no shape, because the JSON keys are the same for each service. Bad
 * names and unresolved roots come back as error text, and nothing is kept between calls.
 */
#include "integrations/services/github_shape.h"

#include "integrations/lenient_json.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_readers.h"

namespace quarn {
namespace {

// The shared step of the two builders below: it resolves the service's root, then leaves joining
// the segments, the repository and the tail to repository_request_url. An error from the root is
// passed on unchanged.
std::expected<Url, std::string> repository_url(const GitHubShape& shape, std::string_view base,
                                               const IntegrationReviewRequest& request,
                                               const std::vector<std::string>& tail,
                                               const GitHubEndpoints& endpoints) {
  QUARN_TRY(std::string root, shape.root(base, endpoints));
  return repository_request_url(root, shape.repos, request, tail);
}

}  // namespace

// Pull request 7 has the tail "pulls", "7".
std::expected<Url, std::string> shaped_review_url(const GitHubShape& shape, std::string_view base,
                                                  const IntegrationReviewRequest& request,
                                                  const GitHubEndpoints& endpoints) {
  return repository_url(shape, base, request, {"pulls", std::to_string(request.number)}, endpoints);
}

// The general conversation of a pull request lives under the issue of the same number. In GitHub's
// API, "comments" below "pulls" holds the remarks on lines of the diff instead.
std::expected<Url, std::string> shaped_discussion_url(const GitHubShape& shape,
                                                      std::string_view base,
                                                      const IntegrationReviewRequest& request,
                                                      const GitHubEndpoints& endpoints) {
  return repository_url(shape, base, request,
                        {"issues", std::to_string(request.number), "comments"}, endpoints);
}

// Starts from a ReviewTarget rather than a listed request, so it splits the name itself, before
// the root is resolved. With the segment "repos", pull request 7 of octo/app becomes repos, octo,
// app, pulls, 7 below the root.
std::expected<Url, std::string> shaped_action_url(const GitHubShape& shape,
                                                  const ReviewTarget& target) {
  auto parts = split_review_repository_name(target.repository_name);
  if (!parts)
    return std::unexpected(std::string(shape.label) + " returned an invalid repository name.");
  auto& [owner, repository] = *parts;
  QUARN_TRY(auto root, shape.root(target.base_url, target.endpoints));
  // The shape is shared and constant, so the path grows in a copy.
  std::vector<std::string> segments = shape.repos;
  segments.insert(segments.end(), {owner, repository, "pulls", std::to_string(target.number)});
  return review_url(shape.label, root, segments);
}

// Gives segments below the root, not a full address, and ends at "pulls" without a number: GitHub
// both lists and creates pull requests there.
std::expected<std::vector<std::string>, std::string> shaped_review_requests_path(
    const GitHubShape& shape, const IntegrationRepository& repository) {
  QUARN_TRY(auto parts, owner_and_name(repository.full_name));
  std::vector<std::string> segments = shape.repos;
  segments.insert(segments.end(), {parts[0], parts[1], "pulls"});
  return segments;
}

// Only the name decides the path; the repository id is ignored.
std::expected<std::vector<std::string>, std::string> shaped_repository_path(
    const GitHubShape& shape, std::string_view, std::string_view repository_name) {
  auto parts = split_review_repository_name(repository_name);
  if (!parts) return std::unexpected("Invalid repository name.");
  auto& [owner, repository] = *parts;
  std::vector<std::string> segments = shape.repos;
  segments.insert(segments.end(), {owner, repository});
  return segments;
}

// "head" is the branch the changes come from and "base" the one they go into; swapping them would
// reverse the pull request.
Json pulls_request_body(const NewReviewRequest& request) {
  return Json{{"head", request.source_branch},
              {"base", request.target_branch},
              {"title", request.title},
              {"body", request.description}};
}

Json body_comment(std::string_view text) { return Json{{"body", text}}; }

// Runs over a record already filled from the list and overwrites it. The flag matters only for an
// empty branch name: with false, a missing head "ref" leaves the listed source branch in place,
// while with true it is cleared. Each branch is decided on its own.
void read_pulls_details(const Json& detail, IntegrationReviewRequest& request,
                        bool branches_always_named) {
  request.additions = json_count(detail, "additions");
  request.deletions = json_count(detail, "deletions");
  request.changed_files = json_count(detail, "changed_files");
  request.collaborators = json_array_field_strings(detail, "requested_reviewers", "login");
  std::string head = json_string_at_path(detail, {"head", "ref"});
  std::string base = json_string_at_path(detail, {"base", "ref"});
  if (branches_always_named || !head.empty()) request.source_branch = head;
  if (branches_always_named || !base.empty()) request.target_branch = base;
  request.merge_status = mergeable_flag_status(detail);
  request.head_sha = json_string_at_path(detail, {"head", "sha"});
}

// An answer that is not an array yields no comments rather than an error.
std::vector<IntegrationReviewComment> read_user_comments(const Json& answer) {
  std::vector<IntegrationReviewComment> comments;
  if (!answer.is_array()) return comments;
  for (const auto& item : answer)
    comments.push_back(review_comment_from(item, "user", "login", "body", "created_at"));
  return comments;
}

// Each action starts from the pull request's own address: closing and reopening PATCH it directly,
// while merging and approving go to "merge" and "reviews" below it. An unknown action returns an
// error with nothing sent.
std::expected<void, std::string> run_pulls_action(const ReviewTarget& target,
                                                  const ReviewAction& action,
                                                  const PullsActions& shape) {
  QUARN_TRY(Url url, review_action_url(target));
  if (action.action == "merge") {
    // Body and address are both built before sending, so a failure in either leaves the pull
    // request untouched. The key for the commit comes from the service, "sha" for GitHub.
    QUARN_TRY(auto body, pinned_merge_body(target.provider, action, shape.commit_key));
    QUARN_TRY(Url merge, review_url_below(url, "merge"));
    return send_review_action(target, action.action, shape.merge_method, std::move(merge), body);
  }
  if (action.action == "close")
    return send_review_action(target, action.action, "PATCH", url, Json{{"state", "closed"}});
  if (action.action == "reopen")
    return send_review_action(target, action.action, "PATCH", url, Json{{"state", "open"}});
  if (action.action == "approve") {
    QUARN_TRY(Url reviews, review_url_below(url, "reviews"));
    return send_review_action(target, action.action, "POST", std::move(reviews), shape.approval);
  }
  return std::unexpected(std::string(unsupported_review_action));
}

namespace {

// The head and base repositories are one.
bool same_hosted_repository(const Json& review) {
  const Json* head_id = json_member_at(review, {"head", "repo", "id"});
  const Json* base_id = json_member_at(review, {"base", "repo", "id"});
  return head_id != nullptr && base_id != nullptr && !head_id->is_null() && !base_id->is_null() &&
         *head_id == *base_id;
}

}  // namespace

// Nothing means no objection. A review whose repository ids cannot be read is refused as well,
// since it is not shown to lie within one repository.
std::optional<std::string_view> hosted_fork_refusal(const Json& review) {
  if (same_hosted_repository(review)) return std::nullopt;
  return "Automatic local and remote cleanup is only supported for PRs within the same "
         "repository. Disable cleanup for this fork PR.";
}

// Reads the repository from "base", the side that receives the changes. Forks are not turned away
// here; that is left to hosted_fork_refusal.
ReviewFields hosted_review_fields(const Json& review) {
  ReviewFields fields;
  // A reference, so the lines below fill the fields that are returned.
  ReviewCleanupInfo& info = fields.info;
  info.source_branch = json_string_at_path(review, {"head", "ref"});
  info.target_branch = json_string_at_path(review, {"base", "ref"});
  info.source_commit = json_string_at_path(review, {"head", "sha"});
  info.merged = json_is_true(json_member(review, "merged"));
  read_review_repository_fields(
      fields, json_member_or_empty(json_member_or_empty(review, "base"), "repo"), "default_branch");
  return fields;
}

}  // namespace quarn
