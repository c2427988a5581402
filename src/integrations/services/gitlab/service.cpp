// GitLab, on gitlab.com and self-hosted alike: the token in PRIVATE-TOKEN.
#include "integrations/lenient_json.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/gitlab/gitlab.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

// Appends to `out` without clearing it, so the pages of one listing add up in the order they are
// read. The numeric id is kept as text, 42 as "42", and review_requests_path later puts that text
// in the address.
void gitlab_repositories_to_records(const std::vector<GitLabProject>& page,
                                    std::vector<IntegrationRepository>& out) {
  for (const auto& project : page) {
    // A project without a description gets an empty one. The last value is true for the exact
    // visibility "private" alone, so an "internal" project is recorded as not private.
    out.push_back({std::to_string(project.id), project.name, project.path_with_namespace,
                   project.description.value_or(""), project.http_url_to_repo,
                   project.ssh_url_to_repo, project.web_url, project.last_activity_at,
                   project.visibility == "private"});
  }
}

// Describes the listing and leaves the requests to list_repositories. `membership` limits the
// answer to projects the token's user belongs to; without it GitLab would list every project the
// user can see. The most recently active come first, 100 to a page.
RepositoryList list_gitlab_repositories(const HttpClient& client, std::string_view base_url,
                                        std::string_view token) {
  // Without simple=true: GitLab's simple answer leaves out `visibility`, and
  // every private project would be listed as not private.
  RepositoryListing listing{
      "GitLab",
      "/api/v4/projects",
      {{"membership", "true"},
       {"order_by", "last_activity_at"},
       {"sort", "desc"},
       {"per_page", "100"},
       {"page", std::string(repository_page_number)}},
      headers_with("application/json", {"PRIVATE-TOKEN", std::string(token)}),
      RepositoryPaging::next_page_header,
      records_reader<std::vector<GitLabProject>>(gitlab_repositories_to_records),
  };
  return list_repositories(client, base_url, listing);
}

namespace gitlab_table {

// The Basic user is ignored: GitLab takes the bare token in a header of its own, with no user name
// beside it.
HttpHeader private_token(std::string_view, std::string_view token) {
  return {"PRIVATE-TOKEN", std::string(token), true};
}

// Fits the lister to the table's signature; of the credential only the token is used, and the
// GitHub endpoints have no part here.
RepositoryList repositories(const HttpClient& client, std::string_view base,
                            const StoredIntegrationCredential& credential, const GitHubEndpoints&) {
  return list_gitlab_repositories(client, base, credential.token);
}

// The account's provider is passed on because this one table serves both GitLab identifiers, so
// the lister could not tell from the table which of them the account has.
ReviewRequestList review_requests(const HttpClient& client, std::string_view base,
                                  const IntegrationAccount& account, std::string_view state,
                                  const GitHubEndpoints&) {
  return list_gitlab_review_requests(client, base, account.token, state, account.provider);
}

// The repository stays one segment even when it is a path: "group/app" has to reach GitLab as
// "group%2Fapp", since a bare slash would split it into two segments. GitLab's name for comments
// is "notes".
std::expected<Segments, std::string> issue_comments_path(std::string_view repository,
                                                         const std::string& number) {
  return Segments{"api", "v4", "projects", std::string(repository), "issues", number, "notes"};
}

// Every kind other than "issue" is addressed as a merge request. Issue 7 of project 42 gives
// api/v4/projects/42/issues/7; any other kind gives .../merge_requests/7.
std::expected<Segments, std::string> assignment_target_path(const AssignmentTarget& target) {
  return Segments{"api",
                  "v4",
                  "projects",
                  target.repository,
                  target.kind == "issue" ? "issues" : "merge_requests",
                  std::to_string(target.number)};
}

std::expected<Segments, std::string> label_list_path(std::string_view repository) {
  return Segments{"api", "v4", "projects", std::string(repository), "labels"};
}

// The merge request's address followed by `tail`.
std::expected<Url, std::string> merge_request_url_with(std::string_view base,
                                                       const IntegrationReviewRequest& request,
                                                       const Segments& tail) {
  // The project is named by its id and not by its path, so the address still holds after a project
  // is renamed or moved. The number is the one counted within the project, which GitLab expects at
  // this place.
  Segments segments{"api",
                    "v4",
                    "projects",
                    request.repository_id,
                    "merge_requests",
                    std::to_string(request.number)};
  // An empty `tail` leaves the merge request itself; {"notes"} makes the address end in
  // merge_requests/7/notes.
  segments.insert(segments.end(), tail.begin(), tail.end());
  return review_url(review_provider_label(request.provider), base, segments);
}

std::expected<Url, std::string> review_request_url(std::string_view base,
                                                   const IntegrationReviewRequest& request,
                                                   const GitHubEndpoints&) {
  return merge_request_url_with(base, request, {});
}

std::expected<Url, std::string> review_discussion_url(std::string_view base,
                                                      const IntegrationReviewRequest& request,
                                                      const GitHubEndpoints&) {
  return merge_request_url_with(base, request, {"notes"});
}

// GitLab replaces the whole label set with this one string, which is why the issue's current
// labels are not looked at. The comma is the separator, so a label named "a,b" would arrive as two
// labels; one such name refuses the whole change before a body is built.
std::expected<Json, std::string> labels_body(const std::vector<IntegrationLabel>& desired,
                                             const Json&) {
  for (const auto& label : desired) {
    if (label.name.find(',') != std::string::npos)
      return std::unexpected("GitLab label names cannot contain commas for this operation.");
  }
  return Json{{"labels", joined_label_names(desired, ",")}};
}

const IssueCommentShape comment_shape{.author_member = "author",
                                      .author_name_member = "username",
                                      .body_member = "body",
                                      .created_member = "created_at"};

std::expected<Segments, std::string> review_requests_path(const IntegrationRepository& repository) {
  // As a path segment it would be dropped and move the address up.
  if (repository.id == "." || repository.id == "..")
    return std::unexpected("Invalid repository name.");
  return Segments{"api", "v4", "projects", repository.id, "merge_requests"};
}

// No target project is named, so GitLab takes both branches from the project in the address.
Json review_request_body(const NewReviewRequest& request) {
  return Json{{"source_branch", request.source_branch},
              {"target_branch", request.target_branch},
              {"title", request.title},
              {"description", request.description}};
}

// The repository and the API root go unused because the answer alone is enough for the reader. An
// empty result is handed on to the caller as it is.
std::optional<IntegrationReviewRequest> read_created_review(std::string_view provider, Json answer,
                                                            const IntegrationRepository&,
                                                            std::string_view) {
  return gitlab_review_request_from_json(provider, answer);
}

// A blank or dot id is refused before it becomes a segment: with ".." the address would fold from
// projects/../merge_requests/7 to merge_requests/7 and name something else. Trimming serves the
// test alone; the id goes into the address unchanged.
std::expected<Url, std::string> review_action_url(const ReviewTarget& target) {
  std::string id(target.repository_id);
  if (trim_unicode_space(id).empty() || is_dot_segment(id))
    return std::unexpected("GitLab returned an invalid project identifier.");
  return review_url("GitLab", target.base_url,
                    {"api", "v4", "projects", id, "merge_requests", std::to_string(target.number)});
}

Json review_comment_body(std::string_view text) { return Json{{"body", text}}; }

// An issue's project: its reference up to "#", else its project id; a
// card's: the reference up to "#", or all of it.
std::string issue_project(const Json& item) {
  // For "group/app#7" the last "#" is at index 9, which leaves "group/app". Without a "#" the
  // project id is written as text, and a missing or unreadable id becomes "0".
  std::string full = json_string_at_path(item, {"references", "full"});
  if (auto hash = full.rfind('#'); hash != std::string::npos) return full.substr(0, hash);
  return std::to_string(json_unsigned(json_member(item, "project_id")).value_or(0));
}

// Unlike issue_project this has no numeric fallback: a reference without "#" is returned whole.
std::string card_project(const Json& item) {
  std::string reference = json_string_at_path(item, {"references", "full"});
  auto hash = reference.rfind('#');
  return hash == std::string::npos ? reference : reference.substr(0, hash);
}

// The number is read from "iid", which counts within a project and is what the issue addresses
// take; GitLab's "id" counts across the whole instance and would address the wrong issue.
const IssueShape gitlab_issue_shape{.number_member = "iid",
                                    .description_member = "description",
                                    .web_url_member = "web_url",
                                    .author_member = "author",
                                    .login_member = "username",
                                    .issue_repository = issue_project,
                                    .card_repository = card_project};

// A user's id is kept apart from the login because assignment_body needs the numeric id and
// refuses a name in its place.
const AssigneeShape user_shape{
    .login_member = "username", .name_member = "name", .id_is_login = false};

// "members/all" also lists people who belong to the project through a parent group; "members"
// alone would leave them out.
std::expected<Segments, std::string> assignable_users_path(const AssignmentTarget& target) {
  return Segments{"api", "v4", "projects", target.repository, "members", "all"};
}

// Sends the complete set of assignees, so the item's kind and current state are not needed. Ids
// "12" and "34" give {"assignee_ids": [12, 34]}, and no users give [0].
std::expected<Json, std::string> assignment_body(std::string_view,
                                                 const std::vector<IntegrationAssignee>& users,
                                                 const Json&) {
  Json ids = Json::array();
  for (const auto& user : users) {
    auto id = parse_unsigned_decimal(user.id);
    // One bad id refuses the whole change. Zero is refused as well, because GitLab would not take
    // it as a user.
    if (!id || *id == 0) return std::unexpected("Invalid GitLab user ID.");
    ids.push_back(*id);
  }
  // GitLab reads the id 0 as "nobody".
  if (ids.empty()) ids.push_back(0);
  return Json{{"assignee_ids", ids}};
}

// The merge settings are members of the project itself, so the path ends at its id and the
// repository name is not used. An empty or dot id would address the project list or a level above
// it.
std::expected<Segments, std::string> merge_settings_path(std::string_view repository_id,
                                                         std::string_view) {
  if (repository_id.empty() || is_dot_segment(repository_id))
    return std::unexpected("Invalid project identifier.");
  return Segments{"api", "v4", "projects", std::string(repository_id)};
}

}  // namespace gitlab_table

// The initialisers have to keep the order in which HostingService declares its members.
// list_issue_page, close_issue and write_assignees are left at nullptr, so the list path and
// query, the close method and body, and assignment_body stand in for them. The API root is the
// bare base address, which is why the paths here spell out api/v4 themselves.
const HostingService gitlab_service{
    .label = "GitLab",
    .authorization = gitlab_table::private_token,
    .api_root = base_as_api_root,
    .issue_shape = &gitlab_table::gitlab_issue_shape,
    .issue_comments_path = gitlab_table::issue_comments_path,
    .assignment_target_path = gitlab_table::assignment_target_path,
    .label_list_path = gitlab_table::label_list_path,
    .label_list_query = {{"include_ancestor_groups", "true"}},
    .issue_list_path = "/api/v4/issues",
    .issue_list_query = {{"scope", "all"},
                         {"state", "all"},
                         {"order_by", "created_at"},
                         {"sort", "desc"},
                         {"per_page", "100"}},
    .close_method = "PUT",
    .close_body = {{"state_event", "close"}},
    .issue_comment_shape = &gitlab_table::comment_shape,
    .comment_text_member = "body",
    .labels_body = gitlab_table::labels_body,
    .labels_write_method = "PUT",
    .assignee_shape = &gitlab_table::user_shape,
    .assignable_users_path = gitlab_table::assignable_users_path,
    .assignment_body = gitlab_table::assignment_body,
    .assignment_method = "PUT",
    .list_repositories = gitlab_table::repositories,
    .review_request_url = gitlab_table::review_request_url,
    .review_discussion_url = gitlab_table::review_discussion_url,
    .list_review_requests = gitlab_table::review_requests,
    .review_kind = "merge request",
    .review_comments_query = {{"per_page", "100"}, {"sort", "asc"}},
    .read_review_comments = gitlab_table::read_review_comments,
    .read_review_details = gitlab_table::read_review_details,
    .run_review_action = gitlab_table::run_review_action,
    .merge_body = gitlab_table::merge_body,
    .review_writes_accept_json = true,
    .merge_options = merge_options_from_squash_option,
    .merge_settings_path = gitlab_table::merge_settings_path,
    .review_requests_path = gitlab_table::review_requests_path,
    .default_branch_member = "default_branch",
    .branch_list_segments = {"repository", "branches"},
    .branch_page_size_name = "per_page",
    .review_request_body = gitlab_table::review_request_body,
    .read_created_review = gitlab_table::read_created_review,
    .review_comment_body = gitlab_table::review_comment_body,
    .review_action_url = gitlab_table::review_action_url,
    .review_fork_refusal = gitlab_fork_refusal,
    .read_review_fields = gitlab_review_fields,
    .complete_cleanup_review = gitlab_table::add_cleanup_project,
    .load_board = load_gitlab_board,
    .discover_boards = discover_gitlab_boards,
    .write_card_move = write_label_card_move,
};

}  // namespace quarn
