// Gitea: a "token" authorisation, lists that answer null when empty, and
// boards that can be read but whose cards are not moved.
#include <charconv>

#include "integrations/lenient_json.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/gitea/gitea.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

// Records are added behind those already in the list, so successive pages can fill the same one.
// The values are matched to the record by position, and most are plain text, so swapping two of
// them would still compile and put an address or a name in the wrong member.
void gitea_repositories_to_records(const std::vector<GiteaRepository>& page,
                                   std::vector<IntegrationRepository>& out) {
  for (const auto& repository : page) {
    out.push_back({std::to_string(repository.id), repository.name, repository.full_name,
                   repository.description, repository.clone_url, repository.ssh_url,
                   repository.html_url, repository.updated_at, repository.is_private});
  }
}

// Each page is parsed as a list of GiteaRepository and mapped by gitea_repositories_to_records.
// The listing asks for 100 entries a page; the order by last update comes from the server and the
// mapping keeps it.
RepositoryList list_gitea_repositories(const HttpClient& client, std::string_view base_url,
                                       std::string_view token) {
  RepositoryListing listing{
      "Gitea",
      "/api/v1/user/repos",
      {{"limit", "100"}, {"page", std::string(repository_page_number)}, {"sort", "updated"}},
      headers_with("application/json", {"Authorization", "token " + std::string(token)}),
      RepositoryPaging::full_page_or_link_next,
      records_reader<std::vector<GiteaRepository>>(gitea_repositories_to_records),
  };
  return list_repositories(client, base_url, listing);
}

namespace gitea_table {

using shaped = ShapedTable<shape>;

// The first parameter is ignored, so the header is the same whatever address is asked. Gitea's
// scheme word here is "token", where the GitHub table sends "Bearer".
HttpHeader token_header(std::string_view, std::string_view token) {
  return {"Authorization", "token " + std::string(token), true};
}

// Fits the listing to the signature the service table expects. The endpoints are dropped because
// Gitea's API lies below the account's own base address.
RepositoryList repositories(const HttpClient& client, std::string_view base,
                            const StoredIntegrationCredential& credential, const GitHubEndpoints&) {
  return list_gitea_repositories(client, base, credential.token);
}

// Takes only the token from the account; the state goes on unchanged, since the listing itself
// maps "merged" to a query the server understands.
ReviewRequestList review_requests(const HttpClient& client, std::string_view base,
                                  const IntegrationAccount& account, std::string_view state,
                                  const GitHubEndpoints&) {
  return list_gitea_review_requests(client, base, account.token, state);
}

IntegrationMergeOptions merge_options(const Json& settings) {
  // The left side is a method name as merge_body accepts it, the right side the repository setting
  // that allows it. For example, allow_rebase_explicit stands for "rebase-merge", not for
  // "rebase". The table is built once, on the first call.
  static const MergeSettingKeys keys{{"merge", "allow_merge_commits"},
                                     {"rebase", "allow_rebase"},
                                     {"rebase-merge", "allow_rebase_explicit"},
                                     {"squash", "allow_squash_merge"},
                                     {"fast-forward-only", "allow_fast_forward_only_merge"}};
  return merge_options_from_keys(keys, settings);
}

// After a 404 for a board: does the server publish the projects interface at
// all?
std::string gitea_board_not_found(const BoardRequestContext& context) {
  auto address = integration_url_with_segments(context.base_url, {"swagger.v1.json"});
  if (!address) return address.error();
  // This text is the answer whenever the question stays open: the description cannot be requested,
  // fetched or parsed, or has no paths object. It names the URL and the token as causes to check
  // first.
  constexpr std::string_view unknown =
      "Gitea returned 404 for this board. Check the board URL and token access; the server may "
      "not support the Projects/Columns API.";
  auto request = build_board_request(context, "GET", *address);
  if (!request) return std::string(unknown);
  auto response = send_service_request(context.client, *request);
  if (!response || !response->succeeded()) return std::string(unknown);
  auto body = read_json_body(response->body);
  if (!body) return std::string(unknown);
  const Json* paths = json_member(*body, "paths");
  // If the columns path is published, the 404 must come from something else, such as a wrong id or
  // a token without access, so the general text is right. Only a readable list of paths without
  // that entry allows the definite answer below. Discovery tests the shorter projects path
  // instead.
  if (paths == nullptr || !paths->is_object() ||
      paths->contains("/repos/{owner}/{repo}/projects/{id}/columns"))
    return std::string(unknown);
  return "This Gitea server publishes no Projects/Columns API. Boards can exist in the web "
         "interface but cannot be imported with an API token. Open the original board.";
}

// Labels with the ids "12" and "15" give {"labels": [12, 15]}, and an empty selection gives an
// empty array.
std::expected<Json, std::string> labels_body(const std::vector<IntegrationLabel>& desired,
                                             const Json&) {
  Json ids = Json::array();
  for (const auto& label : desired) {
    auto id = parse_unsigned_decimal(label.id);
    // Text that is not a number, and the number 0, are refused. One bad id refuses the whole
    // change, so a shortened set of labels is never sent.
    if (!id || *id == 0) return std::unexpected("Invalid Gitea label ID.");
    ids.push_back(*id);
  }
  return Json{{"labels", ids}};
}

// A repository id as a number; 0 for one that is not plain digits.
std::uint64_t decimal_or_zero(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must have been consumed: "42" gives 42, but "42a" stops early and gives 0.
  // Empty text, a leading minus sign and a number too large for 64 bits give 0 as well.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return value;
}

// The reply to a creation is the pull request itself, not an item of the issue search. It is
// reshaped into such an item so that the same mapping serves both and a new record looks like a
// listed one.
std::optional<IntegrationReviewRequest> read_created_review(std::string_view, Json answer,
                                                            const IntegrationRepository& repository,
                                                            std::string_view) {
  // The mapping looks for branches, merge date and head commit below pull_request, while the reply
  // has them at the top level.
  answer["pull_request"] = answer;
  // The repository comes from the caller's record, not from the reply. Its id is turned into a
  // number because the mapping reads it as a count: "42" goes in as 42 and comes out as the
  // repository id "42" again.
  answer["repository"] =
      Json{{"id", decimal_or_zero(repository.id)}, {"full_name", repository.full_name}};
  return gitea_review_request_from_json(answer);
}

// The login serves as the user's id as well, so no separate numeric id is kept for assignment.
const AssigneeShape user_shape{
    .login_member = "login", .name_member = "full_name", .id_is_login = true};

// Gitea answers a list of assignees, or one assignee, or neither as null.
std::expected<std::vector<IntegrationAssignee>, std::string> read_assignees(const Json& response,
                                                                            std::string_view) {
  // A list that is not null wins, even if it is empty; the single assignee is looked at only after
  // that. With assignees null and one user in assignee, the result is a list of that one user.
  const Json* list = json_member(response, "assignees");
  if (list != nullptr && !list->is_null()) return assignees_from_list(list, provider_id::gitea);
  const Json* single = json_member(response, "assignee");
  if (single != nullptr && !single->is_null()) {
    auto assignee = integration_assignee_from_json(provider_id::gitea, *single);
    // A user that cannot be read is an error, since an empty list would claim that nobody is
    // assigned.
    if (!assignee) return std::unexpected("Gitea returned an invalid assigned user.");
    return std::vector<IntegrationAssignee>{std::move(*assignee)};
  }
  // A member that is present but null means nobody is assigned. When both members are absent the
  // reply says nothing about assignment, and that is reported as an error.
  if (list != nullptr || single != nullptr) return std::vector<IntegrationAssignee>{};
  return std::unexpected(std::string(no_assignment_list));
}

}  // namespace gitea_table

// This table is how the general code reaches everything Gitea does differently. Designated
// initialisers must follow the order in which the members are declared, so a new entry has to go
// in at its declared place. Entries not named keep their defaults; no card move is set, which
// matches boards that are only read. The shaped functions derive their paths from
// gitea_table::shape, so a change of that prefix reaches them all.
const HostingService gitea_service{
    .label = "Gitea",
    .authorization = gitea_table::token_header,
    .null_list_is_empty = true,
    .api_root = base_as_api_root,
    .issue_shape = &rest_issue_shape,
    .issue_comments_path = gitea_table::shaped::issue_comments_path,
    .assignment_target_path = gitea_table::shaped::assignment_target_path,
    .label_list_path = gitea_table::shaped::label_list_path,
    .issue_list_path = "/api/v1/repos/issues/search",
    .issue_list_query = {{"type", "issues"}, {"state", "all"}, {"limit", "100"}},
    .close_method = "PATCH",
    .close_body = {{"state", "closed"}},
    .issue_comment_shape = &login_comment_shape,
    .comment_text_member = "body",
    .labels_have_ids = true,
    .labels_body = gitea_table::labels_body,
    .labels_write_segment = "labels",
    .labels_write_method = "PUT",
    .assignee_shape = &gitea_table::user_shape,
    .read_assignees = gitea_table::read_assignees,
    .assignable_users_path = gitea_table::shaped::assignable_users_path,
    .assignment_method = "PATCH",
    .list_repositories = gitea_table::repositories,
    .review_request_url = gitea_table::shaped::review_request_url,
    .review_discussion_url = gitea_table::shaped::review_discussion_url,
    .list_review_requests = gitea_table::review_requests,
    .review_kind = "pull request",
    .review_comments_query = {{"limit", "100"}},
    .read_review_comments = read_user_comments,
    .read_review_details = gitea_table::read_review_details,
    .run_review_action = gitea_table::run_review_action,
    .merge_body = gitea_table::merge_body,
    .review_writes_accept_json = true,
    .merge_options = gitea_table::merge_options,
    .merge_settings_path = gitea_table::shaped::merge_settings_path,
    .review_requests_path = gitea_table::shaped::review_requests_path,
    .default_branch_member = "default_branch",
    .branch_list_segments = {"branches"},
    .branch_page_size_name = "limit",
    .review_request_body = pulls_request_body,
    .read_created_review = gitea_table::read_created_review,
    .review_comment_body = body_comment,
    .review_action_url = gitea_table::shaped::review_action_url,
    .review_fork_refusal = hosted_fork_refusal,
    .read_review_fields = hosted_review_fields,
    .load_board = load_gitea_board,
    .discover_boards = discover_gitea_boards,
    .board_not_found = gitea_table::gitea_board_not_found,
};

}  // namespace quarn
