// Azure DevOps work items: the issue list (a WIQL query for the ids, newest
// first, then their details), the projects and enabled work-item types a
// new one is created in, and the states of a work item's type, which a
// write moves it between after testing the revision it read.
#include <algorithm>
#include <set>

#include "core/command.h"
#include "core/concurrency.h"
#include "core/text.h"
#include "http/service_address.h"
#include "integrations/issues/issue_list.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/azure_devops/azure_devops.h"

namespace quarn {
namespace {

constexpr std::string_view azure_name = "Azure DevOps";

// The context's username and token stay empty because the request already carries the
// Authorization header that azure_request put on it. A request built any other way would go out
// without credentials.
std::expected<Json, std::string> send_azure_issue_request(const HttpClient& client,
                                                          const HttpRequest& request) {
  IntegrationRequestContext context{provider_id::azure_devops, "", "", client};
  return send_for_json(context, request,
                       {.status_name = azure_name,
                        .unsent_prefix = "Could not reach Azure DevOps: ",
                        .unreadable_prefix = "Invalid Azure DevOps issue response: "});
}

// The base was checked for its scheme only: an address that does not parse
// fails as the request would have.
std::expected<HttpRequest, std::string> azure_request(std::string method, std::string_view address,
                                                      std::string_view user,
                                                      std::string_view token) {
  auto url = parse_url(address);
  if (!url)
    return std::unexpected("Could not reach " + std::string(azure_name) + ": " + url.error());
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(*url);
  request.add_secret_header("Authorization", basic_authorization(user, token));
  return request;
}

// Sends one work item request and reads its answer.
std::expected<Json, std::string> send_work_item_request(const HttpClient& client,
                                                        const IntegrationAccount& account,
                                                        std::string_view method, const Url& url,
                                                        const std::optional<Json>& body) {
  // The provider comes from the account here, while get_azure_json fixes it. A body of nullopt is
  // what the two reads pass; the PATCH of a state change passes its patch array.
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  return send_json(context, method, url, body, {});
}

// GET of an Azure list, read as JSON (the status message names
// "azure-devops"); the response is handed back for its headers.
std::expected<std::pair<HttpResponse, Json>, std::string> get_azure_json(
    const HttpClient& client, const IntegrationAccount& account, const Url& url) {
  IntegrationRequestContext context{provider_id::azure_devops, account.username, account.token,
                                    client};
  // Three steps can fail, and each returns its own error at once: building the request, sending
  // it, and reading the body as JSON.
  QUARN_TRY(HttpRequest request, build_service_request(context, "GET", url));
  QUARN_TRY(HttpResponse response, send_for_response(context, request, {}));
  QUARN_TRY(Json answer, read_json_body(response.body));
  return std::pair{std::move(response), std::move(answer)};
}

}  // namespace

// Pages by work item id. The ids come back in descending order, so the cursor is an exclusive
// upper bound: the last id of one page is where the next one starts below. The WIQL answer
// supplies ids, and a second request reads the fields shown in the list.
IssuePageResult list_azure_issues(const HttpClient& client, std::string_view base_url,
                                  std::string_view user, std::string_view token,
                                  std::optional<std::uint64_t> cursor) {
  // A cursor of 500 gives "[System.Id] < 500", so item 500, which ended the previous page, is not
  // listed twice. The condition is built from a number or a fixed text, so it needs no quoting
  // inside the query.
  std::string condition =
      cursor ? "[System.Id] < " + std::to_string(*cursor) : std::string("[System.Id] > 0");
  QUARN_TRY(HttpRequest query,
            azure_request("POST", std::string(base_url) + "/_apis/wit/wiql", user, token));
  // More rows are asked for than a page is meant to show, so that a surplus row reveals whether
  // another page follows without a separate count.
  append_query_pairs(query.url, {{"api-version", "7.1"}, {"$top", "101"}});
  query.add_header("Content-Type", "application/json");
  query.body = write_json(Json{{"query", "SELECT [System.Id] FROM WorkItems WHERE " + condition +
                                             " ORDER BY [System.Id] DESC"}});
  auto listed = send_azure_issue_request(client, query);
  if (!listed) return std::unexpected(std::move(listed.error()));
  const Json* work_items = json_member(*listed, "workItems");
  if (work_items == nullptr || !work_items->is_array())
    return std::unexpected("Azure DevOps returned no work item list.");

  std::vector<std::uint64_t> ids;
  for (const auto& item : *work_items) {
    // An entry without an unsigned id is skipped, since there is nothing to ask details for.
    if (auto id = json_unsigned(json_member(item, "id"))) ids.push_back(*id);
  }
  IntegrationIssuePage page;
  // Returning here avoids a details request with an empty id list. The page then has neither
  // issues nor a next cursor, which ends the paging.
  if (ids.empty()) return page;
  // The list is cut before the cursor is taken, so the cursor is the last id kept and not a
  // dropped one. With a page size of 2 and the ids 9, 8, 7, the page keeps 9 and 8, the cursor is
  // "8", and the next query starts with 7. Taking 7 as the cursor would lose that item.
  if (ids.size() > issues_per_page) {
    ids.resize(issues_per_page);
    page.next_cursor = std::to_string(ids.back());
  }
  // The comma goes in front of each id but the first, so 9 and 8 become "9,8".
  std::string joined;
  for (auto id : ids) joined += (joined.empty() ? "" : ",") + std::to_string(id);

  QUARN_TRY(HttpRequest details,
            azure_request("GET", std::string(base_url) + "/_apis/wit/workitems", user, token));
  append_query_pairs(details.url, {{"api-version", "7.1"}, {"ids", joined}});
  auto read = send_azure_issue_request(client, details);
  if (!read) return std::unexpected(std::move(read.error()));
  const Json* value = json_member(*read, "value");
  if (value == nullptr || !value->is_array())
    return std::unexpected("Azure DevOps returned no work item details.");
  for (const auto& item : *value)
    page.issues.push_back(integration_issue_from_work_item(item, base_url));
  // The page is put in descending number order whatever order the details came in, to match the
  // order the cursor depends on.
  std::stable_sort(page.issues.begin(), page.issues.end(),
                   [](const auto& a, const auto& b) { return a.number > b.number; });
  return page;
}

// Turns plain text into HTML one character at a time, so the ampersands it writes are not escaped
// again. Line feeds become HTML line breaks. Single quotes and carriage returns pass through
// unchanged, so a result placed in an attribute needs double quotes around it.
std::string escape_azure_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "<br>";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Follows continuation tokens until an answer carries none. The names gather in a set, so the
// result is sorted and free of duplicates. An error on a later page discards the names already
// read instead of returning a partial list.
std::expected<std::vector<std::string>, std::string> list_azure_projects(
    const IntegrationAccount& account) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  std::string token;
  std::set<std::string> seen_tokens;
  std::set<std::string> names;
  for (std::size_t page = 0;; ++page) {
    // Besides a repeated token, a service that hands out new ones forever
    // must not hold the worker for good.
    if (page == max_result_pages) return std::unexpected(std::string(too_many_pages_message));
    QUARN_TRY(Url url, azure_api_url(account.base_url, {"_apis", "projects"}));
    append_query_pairs(url, {{"$top", "100"}});
    // The first request has no token; later ones send the token the previous answer gave.
    if (!token.empty()) append_query_pairs(url, {{"continuationToken", token}});
    QUARN_TRY(auto answered, get_azure_json(client, account, url));
    // The token travels in a response header, which is why get_azure_json hands back the response
    // beside the JSON. A missing header and an empty one both become an empty string and end the
    // loop below.
    auto next = visible_header(answered.first, "x-ms-continuationtoken");
    std::string next_token = next ? std::string(*next) : std::string();
    const Json* value = json_member(answered.second, "value");
    if (value == nullptr || !value->is_array())
      return std::unexpected("Azure returned no project list.");
    for (const auto& project : *value) {
      std::string name = json_text(json_member(project, "name"));
      if (!name.empty()) names.insert(std::move(name));
    }
    if (next_token.empty()) break;
    // Insertion fails when the token was seen before, at whatever distance. If the answers give A,
    // B and then A, the third one stops the loop, which would otherwise circle between the same
    // pages.
    if (!seen_tokens.insert(next_token).second)
      return std::unexpected("Azure repeated a project page.");
    token = std::move(next_token);
  }
  return std::vector<std::string>(names.begin(), names.end());
}

std::expected<std::vector<std::string>, std::string> list_azure_work_item_types(
    const IntegrationAccount& account, std::string_view project) {
  // A blank project is refused before a client is built or a request sent.
  if (trim(project).empty()) return std::unexpected("Select an Azure project.");
  QUARN_TRY(Url url, azure_api_url(account.base_url,
                                   {std::string(project), "_apis", "wit", "workitemtypes"}));
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(auto answered, get_azure_json(client, account, url));
  const Json* value = json_member(answered.second, "value");
  if (value == nullptr || !value->is_array())
    return std::unexpected("Azure returned no work item types.");
  return collect_enabled_names(*value);
}

// Needs two reads, because the states belong to a type and the type is known only from the item.
// The result keeps the item's address and the item itself, revision included, so that
// set_azure_work_item_state can write against exactly what was read here.
std::expected<AzureWorkItemStates, std::string> azure_work_item_type_states(
    const HttpClient& client, const IntegrationAccount& account, std::string_view repository,
    std::uint64_t number) {
  // The item's own address is its comments address with the last path segment removed. The query
  // is then replaced outright, so nothing meant for the comments request is carried over.
  QUARN_TRY(Url item_url,
            issue_comments_url(provider_id::azure_devops, account.base_url, repository, number));
  remove_last_path_segments(item_url, 1);
  item_url.query = "api-version=7.1";
  QUARN_TRY(Json work_item, send_work_item_request(client, account, "GET", item_url, std::nullopt));
  std::string type = json_string_at_path(work_item, {"fields", "System.WorkItemType"});
  if (type.empty()) return std::unexpected("Azure returned no work item type.");
  QUARN_TRY(std::string base, normalize_integration_base_url(account.base_url));
  auto states_url = parse_url(base);
  if (!states_url) return std::unexpected(std::move(states_url.error()));
  // The repository argument fills the first segment, the place where list_azure_work_item_types
  // puts the project. The type name just read, such as "Bug", becomes a segment of its own.
  if (!append_path_segments(
          *states_url, {std::string(repository), "_apis", "wit", "workitemtypes", type, "states"}))
    return std::unexpected("Invalid Azure URL.");
  states_url->query = "api-version=7.1";
  QUARN_TRY(Json states, send_work_item_request(client, account, "GET", *states_url, std::nullopt));
  return AzureWorkItemStates{std::move(item_url), std::move(work_item), std::move(states)};
}

// Gives a state only when the choice is unambiguous. With "Done" as the single state in the
// Completed category the result is "Done"; with both "Done" and "Closed" there, or with none, the
// user is sent to Azure to choose. An answer without a state list ends in the same error as one
// with no completed state.
std::expected<std::string, std::string> azure_completed_state(const Json& states) {
  std::vector<std::string> completed;
  const Json* value = json_member(states, "value");
  if (value != nullptr && value->is_array()) {
    for (const auto& state : *value) {
      std::string name = json_text(json_member(state, "name"));
      const Json* category = json_member(state, "category");
      if (!name.empty() && category && category->is_string() && *category == "Completed")
        completed.push_back(std::move(name));
    }
  }
  if (completed.size() != 1)
    return std::unexpected(
        "No unique completed state is configured for this work item type. Open the issue in "
        "Azure to select its state.");
  return completed[0];
}

// Checks the requested state against the configured ones, writes it under a revision test, and
// reports success only if the answer shows it. The item must come from
// azure_work_item_type_states, since its address, revision and states are used together. Names are
// compared exactly, case included.
std::expected<std::string, std::string> set_azure_work_item_state(const HttpClient& client,
                                                                  const AzureWorkItemStates& item,
                                                                  const IntegrationAccount& account,
                                                                  std::string_view state) {
  bool configured = false;
  const Json* value = json_member(item.states, "value");
  // An empty state is ruled out first, because it could otherwise match an entry that has no name.
  if (!state.empty() && value != nullptr && value->is_array()) {
    for (const auto& entry : *value) {
      if (json_text(json_member(entry, "name")) == state) configured = true;
    }
  }
  if (!configured) return std::unexpected("This state is not configured for the work item type.");
  // The revision is required even when the item turns out to be in the requested state already, as
  // this check comes first.
  auto rev = json_unsigned(json_member(item.work_item, "rev"));
  if (!rev) return std::unexpected("Azure returned no revision.");
  // Nothing is written when the item is already there, which spares it a pointless new revision.
  if (json_string_at_path(item.work_item, {"fields", "System.State"}) == state)
    return std::string(state);
  // A JSON Patch applies as a whole or not at all, and its test operation comes first. If revision
  // 7 was read and someone has since saved revision 8, the test fails and the state is left alone.
  // The add operation replaces the value of a field that already exists.
  Json patch =
      Json::array({Json{{"op", "test"}, {"path", "/rev"}, {"value", *rev}},
                   Json{{"op", "add"}, {"path", "/fields/System.State"}, {"value", state}}});
  QUARN_TRY(Json updated, send_work_item_request(client, account, "PATCH", item.item_url, patch));
  // A successful status is not enough: the state in the returned item must equal the requested
  // one.
  if (json_string_at_path(updated, {"fields", "System.State"}) != state)
    return std::unexpected("Azure did not confirm the requested state.");
  return std::string(state);
}

// Keeps the names in the order the service lists them. An answer without usable names is an error,
// not an empty list.
std::expected<std::vector<std::string>, std::string> list_azure_states(
    const IntegrationAccount& account, std::string_view repository, std::uint64_t number) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(auto item, azure_work_item_type_states(client, account, repository, number));
  std::vector<std::string> names;
  const Json* value = json_member(item.states, "value");
  if (value != nullptr && value->is_array()) {
    for (const auto& entry : *value) {
      std::string name = json_text(json_member(entry, "name"));
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  if (names.empty()) return std::unexpected("Azure returned no work item states.");
  return names;
}

// The completed state is chosen from the same read whose revision the write tests, so an edit made
// to the item in between makes the close fail instead of overwriting it.
std::expected<std::string, std::string> close_azure_work_item(const HttpClient& client,
                                                              const IntegrationAccount& account,
                                                              std::string_view repository,
                                                              std::uint64_t number) {
  QUARN_TRY(auto item, azure_work_item_type_states(client, account, repository, number));
  QUARN_TRY(auto completed, azure_completed_state(item.states));
  return set_azure_work_item_state(client, item, account, completed);
}

// Builds its own client, unlike close_azure_work_item, which borrows the caller's. The item is
// read afresh for each call, so the revision tested is the current one and not that of an earlier
// listing.
std::expected<std::string, std::string> set_azure_state(const IntegrationAccount& account,
                                                        std::string_view repository,
                                                        std::uint64_t number,
                                                        std::string_view state) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(auto item, azure_work_item_type_states(client, account, repository, number));
  return set_azure_work_item_state(client, item, account, state);
}

// The arguments are read before the blocking work starts, so a bad one fails without network
// traffic. The lambda captures locals by reference and so relies on run_blocking_work not
// returning until it has finished; the other commands below do the same.
CommandResult list_azure_issue_projects_command(CommandContext& call) {
  QUARN_TRY(auto account, read_azure_account_args(call));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto projects, list_azure_projects(account));
    return Json(projects);
  });
}

CommandResult list_azure_issue_types_command(CommandContext& call) {
  QUARN_TRY(auto account, read_azure_account_args(call));
  QUARN_TRY(auto project, read_arg<std::string>(call, "project"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto types, list_azure_work_item_types(account, project));
    return Json(types);
  });
}

CommandResult list_azure_issue_states_command(CommandContext& call) {
  QUARN_TRY(auto account, read_azure_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto states, list_azure_states(account, repository, number));
    return Json(states);
  });
}

// Answers with the state name that Azure confirmed, or with the error of whichever step refused
// it.
CommandResult set_azure_issue_state_command(CommandContext& call) {
  QUARN_TRY(auto account, read_azure_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  QUARN_TRY(auto state, read_arg<std::string>(call, "state"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto confirmed, set_azure_state(account, repository, number, state));
    return Json(confirmed);
  });
}

// Reads the project's teams, then the members of each team in turn. Someone who belongs to two
// teams appears twice, as duplicates are not removed here. A failure on one team ends the whole
// read.
std::expected<std::vector<Json>, std::string> azure_team_members(
    const IntegrationRequestContext& context, const IntegrationAccount& account,
    const AssignmentTarget& target) {
  QUARN_TRY(auto project, azure_target_project(target));
  QUARN_TRY(Url teams_url, provider_api_url(account.provider, account.base_url,
                                            {"_apis", "projects", project, "teams"}));
  QUARN_TRY(auto teams, fetch_all_pages(context, teams_url));
  std::vector<Json> items;
  for (const auto& team : teams) {
    const Json* id = json_member(team, "id");
    // The id becomes a path segment of the members address, so a team without a text id cannot be
    // followed.
    if (id == nullptr || !id->is_string())
      return std::unexpected("Azure returned an invalid team.");
    QUARN_TRY(Url members_url, provider_api_url(account.provider, account.base_url,
                                                {"_apis", "projects", project, "teams",
                                                 id->get<std::string>(), "members"}));
    QUARN_TRY(auto members, fetch_all_pages(context, members_url));
    for (const auto& member : members) {
      const Json* identity = json_member(member, "identity");
      // A member without an identity still takes a place in the list, as a null entry.
      items.push_back(identity != nullptr ? *identity : Json(nullptr));
    }
  }
  return items;
}

// For a review the repository is written "project/repository", so "Shop/web" gives "Shop". A
// review name with no slash, or with nothing before it, gives an empty project and the error
// below. For other kinds the whole text is taken as the project.
std::expected<std::string, std::string> azure_target_project(const AssignmentTarget& target) {
  std::string project = target.repository;
  if (target.kind == "review") {
    auto slash = project.find('/');
    project = slash == std::string::npos ? std::string() : project.substr(0, slash);
  }
  if (project.empty()) return std::unexpected("Select an Azure project.");
  return project;
}

// Builds an issue even from an incomplete item: an item without a "fields" member is read as an
// empty object, and a missing id becomes 0.
IntegrationIssue integration_issue_from_work_item(const Json& item, std::string_view base_url) {
  // Static because the reference below may bind to it and must refer to an object that outlives
  // that line.
  static const Json no_fields = Json::object();
  const Json* found = json_member(item, "fields");
  const Json& fields = found != nullptr ? *found : no_fields;
  std::uint64_t id = json_unsigned(json_member(item, "id")).value_or(0);
  IntegrationIssue issue;
  issue.id = "azure-devops:" + std::to_string(id);
  issue.number = id;
  issue.title = json_text(json_member(fields, "System.Title"));
  issue.description = json_text(json_member(fields, "System.Description"));
  issue.description_html = true;
  issue.repository_name = json_text(json_member(fields, "System.TeamProject"));
  issue.author = json_string_at_path(fields, {"System.CreatedBy", "displayName"});
  issue.state = json_text(json_member(fields, "System.State"));
  std::string tags = json_text(json_member(fields, "System.Tags"));
  issue.labels = split_azure_tags(tags);
  // A work item has one assignee at most, so the list gets a single name or stays empty.
  std::string assigned = json_string_at_path(fields, {"System.AssignedTo", "displayName"});
  if (!assigned.empty()) issue.assignees.push_back(std::move(assigned));
  // The base address is joined as given and is expected to have no trailing slash.
  issue.web_url = std::string(base_url) + "/_workitems/edit/" + std::to_string(id);
  issue.updated_at = json_text(json_member(fields, "System.ChangedDate"));
  return issue;
}

}  // namespace quarn
