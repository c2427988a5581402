// Azure DevOps's own code, shared by the files of this folder and bound by
// the command table where the service has commands of its own.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/json_read.h"
#include "http/http_client.h"
#include "http/url.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/issues/assignees.h"
#include "integrations/issues/issue_list.h"
#include "integrations/provider.h"
#include "integrations/repository_listing.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_actions.h"
#include "integrations/reviews/review_cleanup_reads.h"
#include "integrations/reviews/review_details.h"
#include "integrations/reviews/review_listing.h"

namespace quarn {

struct AzureProject {
  std::string name;
};

template <>
struct JsonRecord<AzureProject> {
  static constexpr std::string_view name = "AzureProject";
  static constexpr auto fields = std::make_tuple(json_field("name", &AzureProject::name));
};

struct AzureRepository {
  std::string id;
  std::string name;
  AzureProject project;
  std::string remote_url;
  std::string ssh_url;
  std::string web_url;
};

template <>
struct JsonRecord<AzureRepository> {
  static constexpr std::string_view name = "AzureRepository";
  static constexpr auto fields = std::make_tuple(
      json_field("id", &AzureRepository::id), json_field("name", &AzureRepository::name),
      json_field("project", &AzureRepository::project),
      json_default_field("remoteUrl", &AzureRepository::remote_url),
      json_default_field("sshUrl", &AzureRepository::ssh_url),
      json_default_field("webUrl", &AzureRepository::web_url));
};

struct AzureRepositoryList {
  std::vector<AzureRepository> value;
};

template <>
struct JsonRecord<AzureRepositoryList> {
  static constexpr std::string_view name = "AzureRepositoryList";
  static constexpr auto fields =
      std::make_tuple(json_default_field("value", &AzureRepositoryList::value));
};

// Appends the page's records, mapped, in page order.
void azure_repositories_to_records(const std::vector<AzureRepository>& page,
                                   std::vector<IntegrationRepository>& out);

// Azure DevOps tags: split at ";", trimmed, empty pieces dropped.
std::vector<std::string> split_azure_tags(std::string_view text);
// An Azure DevOps REST address; its whole query is "api-version=7.1".
std::expected<Url, std::string> azure_api_url(std::string_view base_url,
                                              const std::vector<std::string>& segments);

IntegrationReviewRequest azure_review_request_from_json(const Json& pull_request,
                                                        const IntegrationRepository& repository);
// Nothing when the pull request's repository is not among the account's.
std::optional<IntegrationReviewRequest> azure_review_request_for_repository(
    const Json& pull_request, const std::vector<IntegrationRepository>& repositories);
// The list's merge status: empty when the pull request gave none; the
// details' reading, where an unknown or missing value is "blocked".
std::string azure_list_merge_status(const Json& pull_request);
std::string azure_detail_merge_status(std::string_view status);

// A clean-up's reading of a pull request, and its fork rule.
ReviewFields azure_review_fields(const Json& review);
std::optional<std::string_view> azure_fork_refusal(const Json& review);

// What every Azure DevOps project request shares.
struct AzureReviewScope {
  const HttpClient& client;
  std::string_view base_url;
  std::string_view username;
  std::string_view token;
  std::string_view status;  // "active", "completed", "abandoned"
  const std::vector<IntegrationRepository>& repositories;
};

ReviewRequestList list_azure_project_review_requests(const AzureReviewScope& scope,
                                                     std::string_view project);
// One worker's chunk, project by project; a project's failure stays its own.
std::vector<ReviewRequestList> azure_project_worker(const AzureReviewScope& scope,
                                                    const std::vector<std::string>& chunk);
// The distinct projects of the repositories, in byte order.
std::vector<std::string> azure_projects(const std::vector<IntegrationRepository>& repositories);
// Consecutive chunks of ceil(n / 8) projects: at most eight workers.
std::vector<std::vector<std::string>> azure_project_chunks(
    const std::vector<std::string>& projects);
// The records of every project that answered, newest `updatedAt` first;
// when none answered, the first three messages and how many more failed.
ReviewRequestList merge_azure_project_outcomes(const std::vector<ReviewRequestList>& outcomes);
// The account's repositories, then one request per project, side by side.
ReviewRequestList list_azure_review_requests(const HttpClient& client, std::string_view base_url,
                                             std::string_view username, std::string_view token,
                                             std::string_view state);

// The repositories the account can see, newest activity first.
// `username` is the Basic user exactly as passed.
RepositoryList list_azure_repositories(const HttpClient& client, std::string_view base_url,
                                       std::string_view username, std::string_view token);

// Boards: the teams' boards of the account's projects, one as columns of
// cards, and a card's move to another column.
DiscoveryResult discover_azure_boards(const BoardRequestContext& context,
                                      BoardDirectory& directory);
BoardResult load_azure_board(const BoardRequestContext& context, const BoardSegments& segments,
                             std::string_view board_url);
MoveResult write_azure_card_move(const BoardRequestContext& context,
                                 const BoardColumn& source_column, const BoardCard& card,
                                 const BoardColumn& target_column);
// The JSON patch of a move: a revision test, then the fields.
std::expected<Json, std::string> azure_card_move_patch(const Json& work_item,
                                                       const Json& target_move_target);
// The query language takes values only as quoted literals and fields only
// as checked reference names.
std::expected<std::string, std::string> wiql_field_reference(std::string_view name);
std::string wiql_quote(std::string_view text);
// Backlog rank, then id: the card order of a board.
bool compare_azure_cards(const Json& a, const Json& b);

// The work items of the account as the issue list: `base_url` normalised,
// `user` the Basic user ("quarn" for a blank one).
IssuePageResult list_azure_issues(const HttpClient& client, std::string_view base_url,
                                  std::string_view user, std::string_view token,
                                  std::optional<std::uint64_t> cursor);

// The REST address of one Azure DevOps pull request: the project (the name
// before its first "/"), "_apis/git/repositories/{id}/pullrequests/{number}"
// as encoded segments after the base's path, and api-version=7.1.
std::expected<Url, std::string> azure_pull_request_url(std::string_view base_url,
                                                       std::string_view repository_name,
                                                       std::string_view repository_id,
                                                       std::uint64_t number);

// `url` without its query, with `segments` appended and api-version=7.1
// (after `query`) as its query.
std::expected<Url, std::string> azure_url_below(const Url& url,
                                                const std::vector<std::string>& segments,
                                                const QueryPairs& query = {});

// Assignees.
// The raw people of a project: every team's members in team order.
std::expected<std::vector<Json>, std::string> azure_team_members(
    const IntegrationRequestContext& context, const IntegrationAccount& account,
    const AssignmentTarget& target);
// Adds the missing reviewers, removes the others, and reads the list again.
std::expected<Json, std::string> replace_azure_reviewers(
    const IntegrationRequestContext& context, const Url& reviewers_url,
    const std::vector<IntegrationAssignee>& users, std::string_view kind);
// An Azure DevOps work item; `base_url` is the normalised organisation URL.
IntegrationIssue integration_issue_from_work_item(const Json& item, std::string_view base_url);
// The project of an assignment: the repository of an issue, the part before
// the "/" of a review request's.
std::expected<std::string, std::string> azure_target_project(const AssignmentTarget& target);

namespace azure_devops_table {

std::optional<Json> merge_body(std::string_view method);
// Without a head commit a merge reads the pull request's current one first.
std::expected<void, std::string> run_review_action(const ReviewTarget& target,
                                                   const ReviewAction& action);
std::expected<void, std::string> read_review_details(const ReviewDetailsRead& read,
                                                     const Json& detail,
                                                     IntegrationReviewRequest& request);
// The comments of every thread, without the deleted ones.
std::vector<IntegrationReviewComment> read_review_comments(const Json& answer);

}  // namespace azure_devops_table

// Work items.
// A description as the HTML a work item holds.
std::string escape_azure_html(std::string_view text);

// The enabled items' names in the answer's order, repeats kept.
std::vector<std::string> collect_enabled_names(const Json& items);
std::expected<std::vector<std::string>, std::string> list_azure_projects(
    const IntegrationAccount& account);
std::expected<std::vector<std::string>, std::string> list_azure_work_item_types(
    const IntegrationAccount& account, std::string_view project);

// The states of a work item's type: listing those it allows and moving the
// item to one. Every write is confirmed from the answer and first tests the
// revision it read.
struct AzureWorkItemStates {
  Url item_url;  // with exactly "api-version=7.1"
  Json work_item;
  Json states;
};

std::expected<AzureWorkItemStates, std::string> azure_work_item_type_states(
    const HttpClient& client, const IntegrationAccount& account, std::string_view repository,
    std::uint64_t number);
std::expected<std::string, std::string> azure_completed_state(const Json& states);
std::expected<std::string, std::string> set_azure_work_item_state(const HttpClient& client,
                                                                  const AzureWorkItemStates& item,
                                                                  const IntegrationAccount& account,
                                                                  std::string_view state);

// Sets the work item's one completed state.
std::expected<std::string, std::string> close_azure_work_item(const HttpClient& client,
                                                              const IntegrationAccount& account,
                                                              std::string_view repository,
                                                              std::uint64_t number);
std::expected<std::vector<std::string>, std::string> list_azure_states(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number);
std::expected<std::string, std::string> set_azure_state(const IntegrationAccount& account,
                                                        std::string_view repository,
                                                        std::uint64_t number,
                                                        std::string_view state);
CommandResult list_azure_issue_states_command(CommandContext& call);
CommandResult set_azure_issue_state_command(CommandContext& call);

CommandResult list_azure_issue_projects_command(CommandContext& call);
CommandResult list_azure_issue_types_command(CommandContext& call);

}  // namespace quarn
