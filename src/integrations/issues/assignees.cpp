/*
 * Lists assignable people, reads the current assignees and replaces them, with the service table
 * choosing between a provider's own functions and the common request path. Reads and writes both
 * end in the same response reader, which is how a write is checked: the people in its answer are
 * compared with those asked for. The commands at the end read their arguments first and then run
 * the network part as blocking work.
 */
#include "integrations/issues/assignees.h"

#include <algorithm>
#include <set>

#include "core/concurrency.h"
#include "core/text.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/orderings.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

constexpr std::string_view invalid_assigned_user = "Invalid assigned user.";

// Ids are trimmed for this test alone; an id of spaces counts as blank, but a usable id is passed
// on with its spaces. An empty list has no blank id and passes.
bool has_blank_id(const std::vector<IntegrationAssignee>& users) {
  return std::any_of(users.begin(), users.end(),
                     [](const IntegrationAssignee& user) { return trim(user.id).empty(); });
}

// Makes two lists comparable without regard to letter case, order or repeats: "Ann", "bob", "ann"
// becomes the set {"ann", "bob"}.
std::set<std::string> lowered_ids(const std::vector<IntegrationAssignee>& users) {
  std::set<std::string> ids;
  for (const auto& user : users) ids.insert(unicode_lower(user.id));
  return ids;
}

}  // namespace

// Collects raw entries from the service's own lister or from all pages of its users address, then
// filters, removes repeats and sorts them by name.
AssigneeList list_assignable_users(const IntegrationAccount& account,
                                   const AssignmentTarget& target,
                                   const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  const std::string& provider = account.provider;
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported assignment provider.");
  std::vector<Json> items;
  if (service->list_assignable != nullptr) {
    QUARN_TRY(items, service->list_assignable(context, account, target));
  } else {
    QUARN_TRY(auto segments, service->assignable_users_path(target));
    QUARN_TRY(Url url, provider_api_url(provider, account.base_url, segments, endpoints));
    QUARN_TRY(items, fetch_all_pages(context, url));
  }
  std::vector<IntegrationAssignee> people;
  std::set<std::string> seen;
  for (const auto& item : items) {
    const Json* state = json_member(item, "state");
    // Drops entries whose state is a string other than "active". An entry with no state, or one
    // that isn't a string, is kept, so services that don't report a state lose nobody.
    if (state != nullptr && state->is_string() && *state != "active") continue;
    if (json_is_true(json_member(item, "isContainer"))) continue;
    auto person = integration_assignee_from_json(provider, item);
    // Entries without a usable id are skipped here instead of failing the list. The first entry
    // with an id wins; this comparison is case-sensitive, unlike the one that confirms a write.
    // The set takes its own copy of the id, so the person can be moved afterwards.
    if (!person || !seen.insert(person->id).second) continue;
    people.push_back(std::move(*person));
  }
  // People who compare equal stay in the order the provider gave.
  std::stable_sort(people.begin(), people.end(), compare_assignee_names<IntegrationAssignee>);
  return people;
}

// Fetches the target itself and picks the people out of the answer; the target's kind goes along
// because a service's reader may need it to tell an issue from a review request.
AssigneeList get_assignees(const IntegrationAccount& account, const AssignmentTarget& target,
                           const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url, assignment_target_url(account.provider, account.base_url, target, endpoints));
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  QUARN_TRY(Json answer, send_integration_json(context, "GET", url, std::nullopt));
  return assignees_from_response(answer, account.provider, target.kind);
}

std::expected<Json, std::string> assignment_request_body(
    std::string_view provider, std::string_view kind, const std::vector<IntegrationAssignee>& users,
    const Json& current) {
  // Checked here as well as in set_assignees, because this function can be called on its own.
  if (has_blank_id(users)) return std::unexpected(std::string(invalid_assigned_user));
  const HostingService* service = hosting_service(provider);
  if (service != nullptr && service->assignment_body != nullptr)
    return service->assignment_body(kind, users, current);
  // Also the body for a provider the table doesn't know, so building a body never fails for that
  // reason; set_assignees rejects such a provider earlier.
  return assignee_ids_body(users);
}

Json assignee_ids_body(const std::vector<IntegrationAssignee>& users) {
  // Starts as an array, not null, so that no users gives {"assignees": []} instead of
  // {"assignees": null}. Users with ids "7" and "9" give {"assignees": ["7", "9"]}.
  Json ids = Json::array();
  for (const auto& user : users) ids.push_back(user.id);
  return Json{{"assignees", ids}};
}

// Replaces the whole assignment with the given users and returns the people named in the
// provider's answer, not the caller's records. An error after the write has been sent doesn't mean
// that nothing changed.
AssigneeList set_assignees(const IntegrationAccount& account, const AssignmentTarget& target,
                           const std::vector<IntegrationAssignee>& users,
                           const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url, assignment_target_url(account.provider, account.base_url, target, endpoints));
  // Stands before both write paths, since a service's own writer doesn't go through
  // assignment_request_body and its check.
  if (has_blank_id(users)) return std::unexpected(std::string(invalid_assigned_user));
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  const std::string& provider = account.provider;
  const HostingService* service = hosting_service(provider);
  if (service == nullptr) return std::unexpected("Unsupported assignment provider.");
  Json source;
  if (service->write_assignees != nullptr) {
    QUARN_TRY(source, service->write_assignees(context, url, users, target.kind));
  } else {
    // No work item was read before this write, hence the null for the current state.
    QUARN_TRY(Json body, assignment_request_body(provider, target.kind, users, Json(nullptr)));
    QUARN_TRY(source, send_integration_json(context, service->assignment_method, url, body));
  }
  QUARN_TRY(auto confirmed, assignees_from_response(source, provider, target.kind));
  // A successful answer isn't enough, as a provider may accept a request and apply part of it.
  // Asking for "Ann" and "bob" and getting "bob" and "ann" passes; getting "bob" alone fails, and
  // so does an extra person.
  if (lowered_ids(confirmed) != lowered_ids(users))
    return std::unexpected(
        "The provider did not confirm all assignments. Reload and check your permissions or the "
        "provider's assignee limit.");
  return confirmed;
}

CommandResult list_integration_assignees_command(CommandContext& call,
                                                 const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto target, read_arg<AssignmentTarget>(call, "target"));
  // The lambda holds the account and target by reference, so it has to finish before this function
  // returns. The same goes for the two commands below.
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto people, list_assignable_users(account, target, endpoints));
    return Json(people);
  });
}

CommandResult get_integration_assignees_command(CommandContext& call,
                                                const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto target, read_arg<AssignmentTarget>(call, "target"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto people, get_assignees(account, target, endpoints));
    return Json(people);
  });
}

CommandResult set_integration_assignees_command(CommandContext& call,
                                                const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto target, read_arg<AssignmentTarget>(call, "target"));
  QUARN_TRY(auto users, read_arg<std::vector<IntegrationAssignee>>(call, "users"));
  // Sends back the confirmed people, so the caller can show the provider's names and spelling in
  // place of its own.
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto confirmed, set_assignees(account, target, users, endpoints));
    return Json(confirmed);
  });
}

}  // namespace quarn
