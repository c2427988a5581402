// Azure DevOps: Basic with the account's user name (or "quarn"), lists in
// "value" paged by $top and $skip, and an organisation address as the base.
#include "core/text.h"
#include "http/service_address.h"
#include "http/url.h"
#include "integrations/base_url.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/reviews/review_http.h"
#include "integrations/reviews/review_readers.h"
#include "integrations/services/azure_devops/azure_devops.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

// Translates general requests about repositories, issues, labels, assignees and pull requests into
// Azure DevOps addresses, headers and JSON bodies, and the answers back into the program's own
// records. Control comes in through the table at the end, whose entries point at the functions and
// constants above it. Work items are written as JSON Patch lists, and changes to tags or the
// assignee first need the item as it was read, because its revision goes into the patch. Pull
// requests are addressed through their repository's ID instead. Most failures travel back as a
// message in std::expected, so a caller has to check before using a result.
std::vector<std::string> split_azure_tags(std::string_view text) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // The bound is inclusive, so a start equal to the size still runs once, which is valid for
  // substr and gives an empty piece. For "a; b;" the pieces are "a", "b" and a final empty one,
  // which is dropped; empty text gives no tags.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = trim(text.substr(start, end - start));
    if (!piece.empty()) tags.emplace_back(piece);
    // Steps past the semicolon. After the last piece, end is the text's size, so start becomes one
    // more than that and the loop ends.
    start = end + 1;
  }
  return tags;
}

// Normalises the base first, then takes its root, then appends the segments, and returns the first
// error met. The caller passes the segments as separate strings, not as one path joined with
// slashes.
std::expected<Url, std::string> azure_api_url(std::string_view base_url,
                                              const std::vector<std::string>& segments) {
  auto base = normalize_integration_base_url(base_url);
  if (!base) return std::unexpected(std::move(base.error()));
  auto url = segment_root(*base, "Invalid Azure URL.");
  if (!url) return url;
  append_path_segments(*url, segments);
  // Assigned, not appended: it replaces any query the address had, so further parameters must be
  // added after this call.
  url->query = "api-version=7.1";
  return url;
}

// Appends to the list and leaves what is already there. The records are filled by position, so the
// order here must follow the member order of IntegrationRepository. The third value joins project
// and repository: "site" in project "Web" becomes "Web/site".
void azure_repositories_to_records(const std::vector<AzureRepository>& page,
                                   std::vector<IntegrationRepository>& out) {
  for (const auto& repository : page) {
    // Azure DevOps repositories are never public to anyone outside the
    // organisation, so they all count as private.
    out.push_back({repository.id, repository.name, repository.project.name + "/" + repository.name,
                   "", repository.remote_url, repository.ssh_url, repository.web_url, "", true});
  }
}

// Describes the listing as data and leaves the requests to list_repositories, which gets the
// reader below as a callback. Paging is none here, although the service's other lists use $top and
// $skip.
RepositoryList list_azure_repositories(const HttpClient& client, std::string_view base_url,
                                       std::string_view username, std::string_view token) {
  RepositoryListing listing{
      "Azure DevOps",
      "/_apis/git/repositories",
      {{"api-version", "7.1"}},
      headers_with("application/json", {"Authorization", basic_authorization(username, token)}),
      RepositoryPaging::none,
      [](const Json& page,
         std::vector<IntegrationRepository>& out) -> std::expected<void, std::string> {
        auto list = JsonReader<AzureRepositoryList>::read(page);
        // Only the message of the reader's error is passed on, since the callback's error type is
        // a plain string. Nothing has been added to the output at this point.
        if (!list) return std::unexpected(list.error().message);
        azure_repositories_to_records(list->value, out);
        return {};
      },
  };
  return list_repositories(client, base_url, listing);
}

namespace azure_devops_table {

HttpHeader basic(std::string_view user, std::string_view token) {
  return {"Authorization", basic_authorization(user, token), true};
}

RepositoryList repositories(const HttpClient& client, std::string_view base,
                            const StoredIntegrationCredential& credential, const GitHubEndpoints&) {
  return list_azure_repositories(client, base, credential.username, credential.token);
}

ReviewRequestList review_requests(const HttpClient& client, std::string_view base,
                                  const IntegrationAccount& account, std::string_view state,
                                  const GitHubEndpoints&) {
  // A user name made only of white space counts as missing and gives way to the default user. Any
  // other name is passed on as stored, without trimming.
  std::string_view user =
      trim_unicode_space(account.username).empty() ? default_basic_user : account.username;
  return list_azure_review_requests(client, base, user, account.token, state);
}

// Every method can be asked for; the service checks its branch policies.
IntegrationMergeOptions merge_options(const Json& settings) {
  static const MergeSettingKeys keys{
      {"merge", ""}, {"squash", ""}, {"rebase", ""}, {"rebase-merge", ""}};
  return merge_options_from_keys(keys, settings);
}

// Fits the table's common signature to the Azure writer: the board itself is not needed, and the
// card goes before the target column.
MoveResult card_move(const BoardRequestContext& context, const IntegrationBoard&,
                     const BoardColumn& source, const BoardCard& card, const BoardColumn& target) {
  return write_azure_card_move(context, source, card, target);
}

// The repository argument fills the segment before "_apis", where Azure DevOps expects the
// project, because work items belong to a project and not to a Git repository.
std::expected<Segments, std::string> issue_comments_path(std::string_view repository,
                                                         const std::string& number) {
  return Segments{std::string(repository), "_apis", "wit", "workItems", number, "comments"};
}

std::expected<Segments, std::string> assignment_target_path(const AssignmentTarget& target) {
  std::string number = std::to_string(target.number);
  // An issue is a work item and needs only its project and number: number 42 in project "Web"
  // gives Web/_apis/wit/workitems/42. Any other kind is treated as a pull request.
  if (target.kind == "issue") {
    QUARN_TRY(auto project, azure_target_project(target));
    return Segments{project, "_apis", "wit", "workitems", number};
  }
  // Checked before the path is built, because the ID is a segment of its own in the middle of it.
  // Pull request 7 then ends in pullrequests/7/reviewers, so the address names the list of
  // reviewers and not the pull request.
  if (target.repository_id.empty()) return std::unexpected("Missing Azure repository ID.");
  QUARN_TRY(auto project, azure_target_project(target));
  return Segments{project,        "_apis", "git",      "repositories", target.repository_id,
                  "pullrequests", number,  "reviewers"};
}

std::expected<Segments, std::string> label_list_path(std::string_view repository) {
  return Segments{std::string(repository), "_apis", "wit", "tags"};
}

std::expected<Url, std::string> review_request_url(std::string_view base,
                                                   const IntegrationReviewRequest& request,
                                                   const GitHubEndpoints&) {
  return azure_pull_request_url(base, request.repository_name, request.repository_id,
                                request.number);
}

// The pull request's threads.
std::expected<Url, std::string> review_discussion_url(std::string_view base,
                                                      const IntegrationReviewRequest& request,
                                                      const GitHubEndpoints& endpoints) {
  // Builds on the pull request's own address, so a change to review_request_url also moves the
  // threads. An error from there is returned as it is.
  QUARN_TRY(auto pull_request, azure_devops_table::review_request_url(base, request, endpoints));
  return azure_url_below(pull_request, {"threads"});
}

// Work item tags stand for labels.
LabelList read_issue_labels(const Json& issue) {
  const Json* fields = json_member(issue, "fields");
  // An answer without a fields object is an error, not an item without labels; otherwise a
  // malformed answer would look like an untagged item.
  if (fields == nullptr || !fields->is_object())
    return std::unexpected("Azure returned no work item fields.");
  const Json* tags = json_member(*fields, "System.Tags");
  // A missing or null tag entry passes, as an item may have no tags. Only a value of another type,
  // such as a number or a list, is refused.
  if (tags != nullptr && !tags->is_null() && !tags->is_string())
    return std::unexpected("Azure returned an invalid tag list.");
  std::vector<IntegrationLabel> labels;
  for (const auto& tag : split_azure_tags(json_text(tags))) {
    // Each tag is only a name, so it is handed over as a bare JSON string. One tag that cannot be
    // converted fails the whole list, so a caller never gets part of the labels.
    QUARN_TRY(auto label, integration_label_from_json(Json(tag), provider_id::azure_devops));
    labels.push_back(std::move(label));
  }
  return labels;
}

std::expected<Json, std::string> labels_body(const std::vector<IntegrationLabel>& desired,
                                             const Json& issue) {
  for (const auto& label : desired) {
    // The tags are sent as one text separated by semicolons. A label named "a;b" would come back
    // from split_azure_tags as two tags, "a" and "b", so it is refused before anything is sent.
    if (label.name.find(';') != std::string::npos)
      return std::unexpected("Azure tag names cannot contain semicolons.");
  }
  // The revision comes from the item as last read. In JSON Patch a failed "test" fails the whole
  // patch, so tags worked out from an outdated item do not overwrite a newer change. Without a
  // revision there is no guard, so no body is made.
  auto rev = json_unsigned(json_member(issue, "rev"));
  if (!rev) return std::unexpected("Azure returned no work item revision.");
  return Json::array({Json{{"op", "test"}, {"path", "/rev"}, {"value", *rev}},
                      Json{{"op", "add"},
                           {"path", "/fields/System.Tags"},
                           {"value", joined_label_names(desired, "; ")}}});
}

// The service counts its formats Markdown 0, Html 1.
bool comment_is_html(const Json& comment) {
  // Takes the format as a name or as a number. The name must be exactly "html" in lower case.
  // Comparing with an optional holding 1 means an empty result is simply unequal, so a format that
  // cannot be read counts as not HTML.
  const Json* format = json_member(comment, "format");
  return (format && format->is_string() && *format == "html") ||
         json_unsigned(format) == std::optional<std::uint64_t>(1);
}

// Names the members in which Azure's comments keep their parts, so that a shared reader can find
// them. The format is tested by a function because it is decided for each comment, not once for
// the service.
const IssueCommentShape comment_shape{.fallback_id_member = "commentId",
                                      .author_member = "createdBy",
                                      .author_name_member = "displayName",
                                      .body_member = "text",
                                      .created_member = "createdDate",
                                      .body_is_html = comment_is_html};

std::expected<Segments, std::string> review_requests_path(const IntegrationRepository& repository) {
  // As a path segment it would be dropped and move the address up.
  if (repository.id == "." || repository.id == "..")
    return std::unexpected("Invalid repository name.");
  // There is no project segment here, unlike in the work item paths: the repository's ID is enough
  // to find it.
  return Segments{"_apis", "git", "repositories", repository.id, "pullrequests"};
}

// Azure expects full ref names, so the branches must come in short form: "feature/x" becomes
// "refs/heads/feature/x", and a name that already had the prefix would get it twice.
Json review_request_body(const NewReviewRequest& request) {
  return Json{{"sourceRefName", "refs/heads/" + request.source_branch},
              {"targetRefName", "refs/heads/" + request.target_branch},
              {"title", request.title},
              {"description", request.description}};
}

std::optional<IntegrationReviewRequest> read_created_review(std::string_view, Json answer,
                                                            const IntegrationRepository& repository,
                                                            std::string_view) {
  return azure_review_request_from_json(answer, repository);
}

// Uses the same builder as review_request_url, so reading a pull request and acting on it go to
// the same address.
std::expected<Url, std::string> review_action_url(const ReviewTarget& target) {
  return azure_pull_request_url(target.base_url, target.repository_name, target.repository_id,
                                target.number);
}

// A new thread of its own: the comment never lands inside another one.
Json review_comment_body(std::string_view text) {
  // The thread is sent with its first comment inside it, so a single request creates both.
  return Json{{"comments",
               Json::array({Json{{"parentCommentId", 0}, {"content", text}, {"commentType", 1}}})},
              {"status", 1}};
}

// A work item of the chosen type: its title and, when given, its
// description as HTML, as a JSON Patch list.
std::expected<IssueCreationRequest, std::string> create_work_item(std::string_view base_url,
                                                                  std::string_view repository,
                                                                  const std::string& title,
                                                                  std::string_view description,
                                                                  std::string_view work_item_type) {
  // The type becomes part of the address, after a "$"; a blank one would leave no type there. It
  // is only tested in trimmed form and is then used as given, so "Bug" ends the path with "$Bug".
  if (trim(work_item_type).empty()) return std::unexpected("Select a work item type.");
  QUARN_TRY(Url url, azure_api_url(base_url, {std::string(repository), "_apis", "wit", "workitems",
                                              "$" + std::string(work_item_type)}));
  // Json::array keeps this a list even with a single operation in it, and the description can then
  // be added as a second element.
  Json body =
      Json::array({Json{{"op", "add"}, {"path", "/fields/System.Title"}, {"value", title}}});
  // The field holds HTML while the text is plain, so it is escaped; a "<" in it would otherwise be
  // read as markup. An empty description sends no operation at all.
  if (!description.empty())
    body.push_back(Json{{"op", "add"},
                        {"path", "/fields/System.Description"},
                        {"value", escape_azure_html(description)}});
  return IssueCreationRequest{std::move(url), std::move(body)};
}

// The login comes from uniqueName and the shown name from displayName. The ID is a separate value,
// which is why assignment_body can fall back on it when the login is empty.
const AssigneeShape user_shape{
    .login_member = "uniqueName", .name_member = "displayName", .id_is_login = false};

// A work item has one assignee in its fields; a pull request's reviewers
// are the answer's "value".
std::expected<std::vector<IntegrationAssignee>, std::string> read_assignees(const Json& response,
                                                                            std::string_view kind) {
  if (kind != "issue")
    return assignees_from_list(json_member(response, "value"), provider_id::azure_devops);
  const Json* fields = json_member(response, "fields");
  // A missing fields object is read as nobody assigned, not as an error, which is more lenient
  // than read_issue_labels.
  const Json* assigned = fields ? json_member(*fields, "System.AssignedTo") : nullptr;
  // Absent, null and empty text all mean that nobody is assigned and give an empty list. An
  // identity that is present but unreadable is an error below, so it is not mistaken for an
  // unassigned item.
  if (assigned == nullptr || assigned->is_null() ||
      (assigned->is_string() && assigned->get_ref<const std::string&>().empty()))
    return std::vector<IntegrationAssignee>{};
  auto assignee = integration_assignee_from_json(provider_id::azure_devops, *assigned);
  if (!assignee) return std::unexpected("Azure returned an invalid assigned identity.");
  return std::vector<IntegrationAssignee>{std::move(*assignee)};
}

// A work item takes one assignee, guarded by its revision read before.
std::expected<Json, std::string> assignment_body(std::string_view kind,
                                                 const std::vector<IntegrationAssignee>& users,
                                                 const Json& current) {
  // For a pull request the body carries the users' IDs, and the current state is not looked at.
  if (kind != "issue") return assignee_ids_body(users);
  // Refused instead of cut down to the first user, so that no choice is dropped silently.
  if (users.size() > 1) return std::unexpected("Azure work items support one assignee.");
  auto rev = json_unsigned(json_member(current, "rev"));
  if (!rev) return std::unexpected("Azure returned no work item revision.");
  std::string value;
  // The login is preferred and the ID is used only when the login is empty. With no users the
  // value stays empty, which read_assignees takes as nobody assigned.
  if (!users.empty()) value = users[0].username.empty() ? users[0].id : users[0].username;
  return Json::array(
      {Json{{"op", "test"}, {"path", "/rev"}, {"value", *rev}},
       Json{{"op", "add"}, {"path", "/fields/System.AssignedTo"}, {"value", value}}});
}

// A work item is read for its revision and patched; a pull request's
// reviewers are replaced one by one.
std::expected<Json, std::string> write_assignees(const IntegrationRequestContext& context,
                                                 const Url& url,
                                                 const std::vector<IntegrationAssignee>& users,
                                                 std::string_view kind) {
  if (kind != "issue") return replace_azure_reviewers(context, url, users, kind);
  // The order matters: the patch needs the revision from this answer, so the item is read just
  // before it is changed. If someone else changes it in between, the "test" operation fails and
  // their change stays. An error in either of the first two steps returns before anything is
  // written.
  QUARN_TRY(Json item, send_integration_json(context, "GET", url, std::nullopt));
  QUARN_TRY(Json patch, assignment_request_body(context.provider, kind, users, item));
  return send_integration_json(context, "PATCH", url, patch);
}

}  // namespace azure_devops_table

// Designated initialisers must follow the order in which HostingService declares its members, so a
// new entry cannot go just anywhere. The shapes are given by address and therefore have to be
// objects that live as long as the program. Some entries depend on each other: the PATCH methods
// fit the JSON Patch lists from labels_body and assignment_body, and comments name their own API
// version, which differs from the general one.
const HostingService azure_devops_service{
    .label = "Azure DevOps",
    .authorization = azure_devops_table::basic,
    .paging = ListPaging::top_and_skip,
    .api_root = base_as_api_root,
    .issue_shape = &rest_issue_shape,
    .api_query = "api-version=7.1",
    .issue_comments_path = azure_devops_table::issue_comments_path,
    .issue_comments_query = {{"api-version", "7.1-preview.4"}},
    .assignment_target_path = azure_devops_table::assignment_target_path,
    .label_list_path = azure_devops_table::label_list_path,
    .list_issue_page = list_azure_issues,
    .close_issue = close_azure_work_item,
    .create_issue_request = azure_devops_table::create_work_item,
    .read_created_issue = integration_issue_from_work_item,
    .issue_comment_shape = &azure_devops_table::comment_shape,
    .comments_continue_by_token = true,
    .comment_text_member = "text",
    .comment_post_query = {{"format", "markdown"}},
    .read_issue_labels = azure_devops_table::read_issue_labels,
    .labels_in_one_answer = true,
    .labels_body = azure_devops_table::labels_body,
    .labels_write_method = "PATCH",
    .assignee_shape = &azure_devops_table::user_shape,
    .read_assignees = azure_devops_table::read_assignees,
    .list_assignable = azure_team_members,
    .assignment_body = azure_devops_table::assignment_body,
    .assignment_method = "PATCH",
    .write_assignees = azure_devops_table::write_assignees,
    .list_repositories = azure_devops_table::repositories,
    .review_request_url = azure_devops_table::review_request_url,
    .review_discussion_url = azure_devops_table::review_discussion_url,
    .list_review_requests = azure_devops_table::review_requests,
    .review_kind = "pull request",
    .read_review_comments = azure_devops_table::read_review_comments,
    .read_review_details = azure_devops_table::read_review_details,
    .run_review_action = azure_devops_table::run_review_action,
    .merge_body = azure_devops_table::merge_body,
    .merge_reads_own_head = true,
    .merge_options = azure_devops_table::merge_options,
    .review_requests_path = azure_devops_table::review_requests_path,
    .default_branch_member = "defaultBranch",
    .branch_list_segments = {"refs"},
    .branch_page_size_name = "$top",
    .branches_are_refs = true,
    .review_request_body = azure_devops_table::review_request_body,
    .read_created_review = azure_devops_table::read_created_review,
    .review_comment_body = azure_devops_table::review_comment_body,
    .review_action_url = azure_devops_table::review_action_url,
    .review_fork_refusal = azure_fork_refusal,
    .read_review_fields = azure_review_fields,
    .load_board = load_azure_board,
    .discover_boards = discover_azure_boards,
    .write_card_move = azure_devops_table::card_move,
};

}  // namespace quarn
