#include "integrations/issues/issue_actions.h"

#include "core/concurrency.h"
#include "http/service_address.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

// Sends one request and reads its answer; a request that got no answer
// fails with the client's text behind `lost_prefix`.
std::expected<Json, std::string> send_issue_action(const HttpClient& client,
                                                   const IntegrationAccount& account,
                                                   std::string_view method, const Url& url,
                                                   const std::optional<Json>& body,
                                                   std::string_view lost_prefix = {}) {
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  return send_json(context, method, url, body, {.unsent_prefix = lost_prefix});
}

}  // namespace

std::expected<AzureWorkItemStates, std::string> azure_work_item_type_states(
    const HttpClient& client, const IntegrationAccount& account, std::string_view repository,
    std::uint64_t number) {
  QUARN_TRY(Url item_url,
            issue_comments_url(provider_id::azure_devops, account.base_url, repository, number));
  remove_last_path_segments(item_url, 1);
  item_url.query = "api-version=7.1";
  QUARN_TRY(Json work_item, send_issue_action(client, account, "GET", item_url, std::nullopt));
  std::string type = json_string_at_path(work_item, {"fields", "System.WorkItemType"});
  if (type.empty()) return std::unexpected("Azure returned no work item type.");
  QUARN_TRY(std::string base, normalize_integration_base_url(account.base_url));
  auto states_url = parse_url(base);
  if (!states_url) return std::unexpected(std::move(states_url.error()));
  if (!append_path_segments(
          *states_url, {std::string(repository), "_apis", "wit", "workitemtypes", type, "states"}))
    return std::unexpected("Invalid Azure URL.");
  states_url->query = "api-version=7.1";
  QUARN_TRY(Json states, send_issue_action(client, account, "GET", *states_url, std::nullopt));
  return AzureWorkItemStates{std::move(item_url), std::move(work_item), std::move(states)};
}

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

std::expected<std::string, std::string> set_azure_work_item_state(const HttpClient& client,
                                                                  const AzureWorkItemStates& item,
                                                                  const IntegrationAccount& account,
                                                                  std::string_view state) {
  bool configured = false;
  const Json* value = json_member(item.states, "value");
  if (!state.empty() && value != nullptr && value->is_array()) {
    for (const auto& entry : *value) {
      if (json_text(json_member(entry, "name")) == state) configured = true;
    }
  }
  if (!configured) return std::unexpected("This state is not configured for the work item type.");
  auto rev = json_unsigned(json_member(item.work_item, "rev"));
  if (!rev) return std::unexpected("Azure returned no revision.");
  if (json_string_at_path(item.work_item, {"fields", "System.State"}) == state)
    return std::string(state);
  Json patch =
      Json::array({Json{{"op", "test"}, {"path", "/rev"}, {"value", *rev}},
                   Json{{"op", "add"}, {"path", "/fields/System.State"}, {"value", state}}});
  QUARN_TRY(Json updated, send_issue_action(client, account, "PATCH", item.item_url, patch));
  if (json_string_at_path(updated, {"fields", "System.State"}) != state)
    return std::unexpected("Azure did not confirm the requested state.");
  return std::string(state);
}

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

std::expected<std::string, std::string> close_azure_work_item(const HttpClient& client,
                                                              const IntegrationAccount& account,
                                                              std::string_view repository,
                                                              std::uint64_t number) {
  QUARN_TRY(auto item, azure_work_item_type_states(client, account, repository, number));
  QUARN_TRY(auto completed, azure_completed_state(item.states));
  return set_azure_work_item_state(client, item, account, completed);
}

std::expected<std::string, std::string> set_azure_state(const IntegrationAccount& account,
                                                        std::string_view repository,
                                                        std::uint64_t number,
                                                        std::string_view state) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(auto item, azure_work_item_type_states(client, account, repository, number));
  return set_azure_work_item_state(client, item, account, state);
}

std::expected<std::string, std::string> close_issue(const IntegrationAccount& account,
                                                    std::string_view repository,
                                                    std::uint64_t number,
                                                    const GitHubEndpoints& endpoints) {
  QUARN_TRY(HttpClient client, build_issue_http_client());
  QUARN_TRY(Url url,
            issue_comments_url(account.provider, account.base_url, repository, number, endpoints));
  const HostingService& service = *hosting_service(account.provider);
  if (service.close_issue != nullptr)
    return service.close_issue(client, account, repository, number);
  remove_last_path_segments(url, 1);
  QUARN_TRY(Json updated, send_issue_action(client, account, service.close_method, url,
                                            service.close_body, "Closing was not confirmed: "));
  if (json_text(json_member(updated, "state")) != "closed")
    return std::unexpected("The provider did not confirm the closed state.");
  return std::string("closed");
}

CommandResult close_integration_issue_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto number, read_arg<std::uint64_t>(call, "number"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto state, close_issue(account, repository, number, endpoints));
    return Json(state);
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

}  // namespace quarn
