// GitHub: a Bearer token that goes to GitHub's own API addresses only,
// whichever of its web or API addresses the account names.
#include "integrations/lenient_json.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/github/github.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

// The numeric id becomes text, and a description that is null or left out becomes an empty string.
// The values are matched by position, so their order must follow the fields of
// IntegrationRepository: two neighbouring strings swapped here would still compile.
void github_repositories_to_records(const std::vector<GitHubRepository>& page,
                                    std::vector<IntegrationRepository>& out) {
  for (const auto& repository : page) {
    out.push_back({std::to_string(repository.id), repository.name, repository.full_name,
                   repository.description.value_or(""), repository.clone_url, repository.ssh_url,
                   repository.html_url, repository.updated_at, repository.is_private});
  }
}

// An address that cannot be resolved ends the call before any request. Otherwise the listing
// describes the request and its reader: each answer is decoded into GitHubRepository records
// through the JsonRecord in github_shape.h, and github_repositories_to_records then appends them
// to the result.
RepositoryList list_github_repositories(const HttpClient& client, std::string_view base_url,
                                        std::string_view token, const GitHubEndpoints& endpoints) {
  auto root = resolve_github_api_base(base_url, endpoints);
  if (!root) return std::unexpected(std::move(root.error()));
  RepositoryListing listing{
      "GitHub",
      "/user/repos",
      {{"per_page", "100"},
       {"page", std::string(repository_page_number)},
       {"sort", "updated"},
       {"direction", "desc"}},
      headers_with("application/vnd.github+json",
                   {"Authorization", "Bearer " + std::string(token)}),
      RepositoryPaging::full_page,
      records_reader<std::vector<GitHubRepository>>(github_repositories_to_records),
  };
  // The same version text stands in github_service below, so the two must be changed together. The
  // header has to be added before list_repositories takes the listing.
  listing.headers.push_back({"X-GitHub-Api-Version", "2026-03-10"});
  return list_repositories(client, *root, listing);
}

namespace github_table {

using shaped = ShapedTable<shape>;

// The header is the same whatever the first argument says, so that parameter stays unnamed; it is
// there to fit the table's signature.
HttpHeader bearer(std::string_view, std::string_view token) {
  return {"Authorization", "Bearer " + std::string(token), true};
}

// Fits the table's signature by taking the token out of the stored credential.
RepositoryList repositories(const HttpClient& client, std::string_view base,
                            const StoredIntegrationCredential& credential,
                            const GitHubEndpoints& endpoints) {
  return list_github_repositories(client, base, credential.token, endpoints);
}

// Here the token comes from the account, not from a stored credential as in repositories above.
ReviewRequestList review_requests(const HttpClient& client, std::string_view base,
                                  const IntegrationAccount& account, std::string_view state,
                                  const GitHubEndpoints& endpoints) {
  return list_github_review_requests(client, base, account.token, state, endpoints);
}

// Pairs each merge method with the repository setting that allows it. The method names must stay
// among those merge_body in reviews.cpp accepts, or a method could be offered that it turns down.
// The settings are the repository's own object, which merge_settings_path addresses. The pairs are
// static, so they are built once, on the first call.
IntegrationMergeOptions merge_options(const Json& settings) {
  static const MergeSettingKeys keys{{"merge", "allow_merge_commit"},
                                     {"squash", "allow_squash_merge"},
                                     {"rebase", "allow_rebase_merge"}};
  return merge_options_from_keys(keys, settings);
}

// Neither the board nor the first of the two columns is needed to write the move. Mind the order:
// the target comes last here but before the card in write_github_card_move.
MoveResult card_move(const BoardRequestContext& context, const IntegrationBoard&,
                     const BoardColumn&, const BoardCard& card, const BoardColumn& target) {
  return write_github_card_move(context, target, card);
}

// Uses the same resolver as the shape's root, so paths joined to this root and addresses built by
// the shaped functions start at the same place.
std::expected<std::string, std::string> api_root(std::string_view base,
                                                 const GitHubEndpoints& endpoints) {
  return resolve_github_api_base(base, endpoints);
}

// GitHub's PUT on an issue's labels replaces the whole set, so desired must hold every label that
// is to stay. Starting from an explicit array makes an empty list {"labels": []}, which clears the
// labels, rather than a null. Labels bug and ui give {"labels": ["bug", "ui"]}.
std::expected<Json, std::string> labels_body(const std::vector<IntegrationLabel>& desired,
                                             const Json&) {
  Json names = Json::array();
  for (const auto& label : desired) names.push_back(label.name);
  return Json{{"labels", names}};
}

// Reshapes GitHub's answer to a creation until it looks like a search item, so that one reader
// serves both. The answer is taken by value, so these edits stay local.
std::optional<IntegrationReviewRequest> read_created_review(std::string_view, Json answer,
                                                            const IntegrationRepository& repository,
                                                            std::string_view api_root) {
  // Without this member the reader would take the answer for an issue and return nothing. Being
  // empty, it has no "merged_at", so the state comes from "state" and "draft".
  answer["pull_request"] = Json::object();
  // The record's repository id and identity are built from this address, so it must have the form
  // GitHub's search gives. For octo/app it is the API root followed by "/repos/octo/app".
  answer["repository_url"] = std::string(api_root) + "/repos/" + repository.full_name;
  return github_review_request_from_json(answer);
}

// GitHub assigns people by login, so the login also serves as the id.
const AssigneeShape user_shape{.login_member = "login", .name_member = "name", .id_is_login = true};

}  // namespace github_table

// Ties GitHub's parts together: the shaped functions build paths and addresses from the shape in
// reviews.cpp, the functions of github_table adapt signatures or supply GitHub's own values, and
// the pulls, body, user and hosted functions are those shared through github_shape.cpp. Designated
// initialisers must follow the order in which HostingService declares its members, so a new entry
// goes at its declared place. Entries that describe one call belong together: labels_body, for
// example, fits only a write that replaces the set, which is why its method is PUT.
const HostingService github_service{
    .label = "GitHub",
    .authorization = github_table::bearer,
    .media_type = "application/vnd.github+json",
    .api_version_header = "X-GitHub-Api-Version",
    .api_version = "2026-03-10",
    .api_root = github_table::api_root,
    .token_stays_on_api = true,
    .issue_shape = &rest_issue_shape,
    .issue_comments_path = github_table::shaped::issue_comments_path,
    .assignment_target_path = github_table::shaped::assignment_target_path,
    .label_list_path = github_table::shaped::label_list_path,
    .issue_list_path = "/issues",
    .issue_list_query = {{"filter", "all"},
                         {"state", "all"},
                         {"sort", "created"},
                         {"direction", "desc"},
                         {"per_page", "100"}},
    .close_method = "PATCH",
    .close_body = {{"state", "closed"}},
    .issue_comment_shape = &login_comment_shape,
    .comment_text_member = "body",
    .labels_body = github_table::labels_body,
    .labels_write_segment = "labels",
    .labels_write_method = "PUT",
    .assignee_shape = &github_table::user_shape,
    .assignable_users_path = github_table::shaped::assignable_users_path,
    .assignment_method = "PATCH",
    .list_repositories = github_table::repositories,
    .review_request_url = github_table::shaped::review_request_url,
    .review_discussion_url = github_table::shaped::review_discussion_url,
    .list_review_requests = github_table::review_requests,
    .review_kind = "pull request",
    .review_comments_query = {{"per_page", "100"}},
    .read_review_comments = read_user_comments,
    .read_review_details = github_table::read_review_details,
    .run_review_action = github_table::run_review_action,
    .merge_body = github_table::merge_body,
    .merge_options = github_table::merge_options,
    .merge_settings_path = github_table::shaped::merge_settings_path,
    .review_requests_path = github_table::shaped::review_requests_path,
    .default_branch_member = "default_branch",
    .branch_list_segments = {"branches"},
    .branch_page_size_name = "per_page",
    .review_request_body = pulls_request_body,
    .read_created_review = github_table::read_created_review,
    .review_comment_body = body_comment,
    .review_action_url = github_table::shaped::review_action_url,
    .review_fork_refusal = hosted_fork_refusal,
    .read_review_fields = hosted_review_fields,
    .load_board = load_github_project_board,
    .discover_boards = discover_github_boards,
    .write_card_move = github_table::card_move,
};

}  // namespace quarn
