// Each hosting service is one table: its name in messages, how its token
// travels, where its API lives and how it pages a list, and for each feature
// the code that builds its addresses and reads its answers. Features ask
// the table of the account's service and compare no provider names;
// hosting_service() is the one place that turns a provider identifier into
// its table. A further service is one more folder here and one more line
// there.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/issues/assignee_records.h"
#include "integrations/issues/assignees.h"
#include "integrations/issues/issue_actions.h"
#include "integrations/issues/issue_comments.h"
#include "integrations/issues/issue_creation.h"
#include "integrations/issues/issue_list.h"
#include "integrations/issues/issue_records.h"
#include "integrations/issues/labels.h"
#include "integrations/provider.h"
#include "integrations/repository_listing.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_creation.h"
#include "integrations/reviews/review_details.h"
#include "integrations/reviews/review_listing.h"
#include "integrations/reviews/review_merge_options.h"

namespace quarn {

using Segments = std::vector<std::string>;

// How a list of many pages is asked for.
enum class ListPaging {
  // "per_page", "limit" and "page" in the query; the items are the answer.
  page_numbers,
  // "$top" and "$skip"; the items are the answer's "value".
  top_and_skip,
};

// A table names only what its service has: a member it leaves out is empty,
// false, nullptr or paged by number, which the comments below read as "none"
// or the common way. Every table sets the pointers that have no default.
struct HostingService {
  // The service's name in messages: "GitHub", "Gitea", "GitLab", "Azure DevOps".
  std::string_view label;

  // The request client.
  // The header that carries the token; `user` is the Basic user where the
  // service reads one.
  HttpHeader (*authorization)(std::string_view user, std::string_view token);
  // The media type and API version the service's REST API asks for; empty
  // for none.
  std::string_view media_type;
  std::string_view api_version_header;
  std::string_view api_version;
  ListPaging paging = ListPaging::page_numbers;
  // An empty list answered as null.
  bool null_list_is_empty = false;
  // The REST root of an account's (normalised) base address.
  std::expected<std::string, std::string> (*api_root)(std::string_view base,
                                                      const GitHubEndpoints& endpoints);
  // The token goes to the program's own API addresses and nowhere else; a
  // board address lives on the service's web origin.
  bool token_stays_on_api = false;

  // How the service's REST API writes an issue.
  const IssueShape* issue_shape;

  // The query every REST address of the service carries; empty for none.
  std::string_view api_query;

  // Issues, labels and assignees: paths below the REST root, each name one
  // segment.
  // The comments of issue `number` of `repository`, and their query.
  std::expected<Segments, std::string> (*issue_comments_path)(std::string_view repository,
                                                              const std::string& number);
  QueryPairs issue_comments_query;
  // The issue, work item or review request an assignment names.
  std::expected<Segments, std::string> (*assignment_target_path)(const AssignmentTarget& target);
  // The labels of a repository, and their query.
  std::expected<Segments, std::string> (*label_list_path)(std::string_view repository);
  QueryPairs label_list_query;

  // The issues of the whole account: the service's own lister of a page
  // (`base` normalised, `user` the Basic user, `cursor` its number), else
  // the path below the REST root and the query of a list paged by number.
  IssuePageResult (*list_issue_page)(const HttpClient& client, std::string_view base,
                                     std::string_view user, std::string_view token,
                                     std::optional<std::uint64_t> cursor) = nullptr;
  std::string_view issue_list_path;
  QueryPairs issue_list_query;

  // Closing an issue: the service's own closer (nullptr: the request below),
  // else the method and body sent to the issue's address.
  std::expected<std::string, std::string> (*close_issue)(const HttpClient& client,
                                                         const IntegrationAccount& account,
                                                         std::string_view repository,
                                                         std::uint64_t number) = nullptr;
  std::string_view close_method;
  Json close_body;

  // Creating an issue: the service's own request (nullptr: "title" and the
  // description posted to the issue list), and the reader of the created
  // item given the normalised base (nullptr: an issue of the service's
  // shape).
  std::expected<IssueCreationRequest, std::string> (*create_issue_request)(
      std::string_view base_url, std::string_view repository, const std::string& title,
      std::string_view description, std::string_view work_item_type) = nullptr;
  IntegrationIssue (*read_created_issue)(const Json& answer, std::string_view base_url) = nullptr;

  // Issue comments: how the service writes one, whether a page names the
  // next by a continuation token (else by page number), the member a new
  // comment's text goes in and the query it is posted with.
  const IssueCommentShape* issue_comment_shape;
  bool comments_continue_by_token = false;
  std::string_view comment_text_member;
  QueryPairs comment_post_query;

  // Labels: whether a label is known by its numeric id (else by its name);
  // the reader of an issue's labels (nullptr: its "labels" list); whether
  // the label list is one answer of the form {"value": [...]} (else a list of
  // pages); the body that sets an issue's labels; and where and how it goes:
  // the issue's address, or the segment below it whose answer is the list.
  bool labels_have_ids = false;
  LabelList (*read_issue_labels)(const Json& issue) = nullptr;
  bool labels_in_one_answer = false;
  std::expected<Json, std::string> (*labels_body)(const std::vector<IntegrationLabel>& desired,
                                                  const Json& issue);
  std::string_view labels_write_segment;
  std::string_view labels_write_method;

  // Assignees: how a user is written; the reader of an item's assignees
  // (nullptr: its "assignees" list); the people an item may be given, as the
  // path of their list below the REST root or the service's own lister; the
  // body that sets an item's assignees (nullptr: assignee_ids_body) and the
  // method it is sent with, or the service's own writer, which answers the
  // item as it is after the write.
  const AssigneeShape* assignee_shape;
  std::expected<std::vector<IntegrationAssignee>, std::string> (*read_assignees)(
      const Json& response, std::string_view kind) = nullptr;
  std::expected<Segments, std::string> (*assignable_users_path)(const AssignmentTarget& target) =
      nullptr;
  std::expected<std::vector<Json>, std::string> (*list_assignable)(
      const IntegrationRequestContext& context, const IntegrationAccount& account,
      const AssignmentTarget& target) = nullptr;
  std::expected<Json, std::string> (*assignment_body)(std::string_view kind,
                                                      const std::vector<IntegrationAssignee>& users,
                                                      const Json& current) = nullptr;
  std::string_view assignment_method;
  std::expected<Json, std::string> (*write_assignees)(const IntegrationRequestContext& context,
                                                      const Url& url,
                                                      const std::vector<IntegrationAssignee>& users,
                                                      std::string_view kind) = nullptr;

  // Repositories.
  RepositoryList (*list_repositories)(const HttpClient& client, std::string_view base,
                                      const StoredIntegrationCredential& credential,
                                      const GitHubEndpoints& endpoints);

  // Review requests and their actions.
  // The request's own address, and the address of its comments.
  std::expected<Url, std::string> (*review_request_url)(std::string_view base,
                                                        const IntegrationReviewRequest& request,
                                                        const GitHubEndpoints& endpoints);
  std::expected<Url, std::string> (*review_discussion_url)(std::string_view base,
                                                           const IntegrationReviewRequest& request,
                                                           const GitHubEndpoints& endpoints);
  ReviewRequestList (*list_review_requests)(const HttpClient& client, std::string_view base,
                                            const IntegrationAccount& account,
                                            std::string_view state,
                                            const GitHubEndpoints& endpoints);
  // What the service calls a review request: "pull request" or "merge
  // request".
  std::string_view review_kind;
  // The query of the first page of a request's discussion, and the reader of
  // that page.
  QueryPairs review_comments_query;
  std::vector<IntegrationReviewComment> (*read_review_comments)(const Json& answer);
  // Fills `request` from its details `detail`, with the further reads the
  // service needs (line counts, changed files); fails only when such a read
  // cannot reach the service at all.
  std::expected<void, std::string> (*read_review_details)(const ReviewDetailsRead& read,
                                                          const Json& detail,
                                                          IntegrationReviewRequest& request);
  std::expected<void, std::string> (*run_review_action)(const ReviewTarget& target,
                                                        const ReviewAction& action);
  // The body of a merge for a method ("default" when none was chosen);
  // nothing for a method the service does not know.
  std::optional<Json> (*merge_body)(std::string_view method);
  // Whether review actions ask for a plain JSON answer.
  bool review_writes_accept_json = false;
  // Whether a merge reads the request's head commit itself; else a merge
  // without one from the interface reads it first.
  bool merge_reads_own_head = false;
  // The merge methods a repository's settings allow, and the preferred one.
  IntegrationMergeOptions (*merge_options)(const Json& settings);
  // The path of the settings the merge methods are read from, below the REST
  // root; nullptr when every method is offered and nothing is read.
  std::expected<Segments, std::string> (*merge_settings_path)(
      std::string_view repository_id, std::string_view repository_name) = nullptr;

  // Opening a review request: the path of a repository's review requests
  // below the REST root; the member naming the repository's default branch;
  // the path of its branch list below the repository's address, the query
  // name of a page's size, and whether the branches are refs listed in
  // "value" and paged by a continuation token (else plain names paged by
  // number); the body of a new request; and the reader of the answer to its
  // creation (`api_root` the REST root).
  std::expected<Segments, std::string> (*review_requests_path)(
      const IntegrationRepository& repository);
  std::string_view default_branch_member;
  Segments branch_list_segments;
  std::string_view branch_page_size_name;
  bool branches_are_refs = false;
  Json (*review_request_body)(const NewReviewRequest& request);
  std::optional<IntegrationReviewRequest> (*read_created_review)(
      std::string_view provider, Json answer, const IntegrationRepository& repository,
      std::string_view api_root);

  // The body of a new comment on a review request.
  Json (*review_comment_body)(std::string_view text);

  // Cleaning up after a review request: the request's address for its
  // actions, the fork rule and the reader of what a clean-up needs.
  std::expected<Url, std::string> (*review_action_url)(const ReviewTarget& target);
  std::optional<std::string_view> (*review_fork_refusal)(const Json& review);
  ReviewFields (*read_review_fields)(const Json& review);
  // Adds to the request's answer what its reader needs from elsewhere;
  // nullptr when the answer holds it all.
  std::expected<void, std::string> (*complete_cleanup_review)(const ReviewTarget& target,
                                                              Json& review) = nullptr;

  // Boards.
  BoardLoader load_board;
  DiscoveryResult (*discover_boards)(const BoardRequestContext& context, BoardDirectory& directory);
  // Writes one card's move; nullptr when cards of the service are not moved.
  MoveResult (*write_card_move)(const BoardRequestContext& context, const IntegrationBoard& board,
                                const BoardColumn& source, const BoardCard& card,
                                const BoardColumn& target) = nullptr;
  // The message of a board request answered 404; nullptr for the status text.
  std::string (*board_not_found)(const BoardRequestContext& context) = nullptr;
};

extern const HostingService github_service;
extern const HostingService gitea_service;
extern const HostingService gitlab_service;
extern const HostingService azure_devops_service;

// The table of a provider identifier; nullptr for one no service has.
const HostingService* hosting_service(std::string_view provider);

// A REST root that is the normalised base itself.
std::expected<std::string, std::string> base_as_api_root(std::string_view base,
                                                         const GitHubEndpoints& endpoints);

}  // namespace quarn
