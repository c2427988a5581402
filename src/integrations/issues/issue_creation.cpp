#include "integrations/issues/issue_creation.h"

#include <set>

#include "core/concurrency.h"
#include "core/text.h"
#include "http/service_address.h"
#include "integrations/issues/issue_references.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"

namespace quarn {
namespace {

constexpr std::string_view not_confirmed_issue =
    "The provider returned no issue. Check the provider before retrying.";
constexpr std::string_view not_confirmed_number =
    "The provider returned no issue number. Check the provider before retrying.";

// GET of an Azure list, read as JSON (the status message names
// "azure-devops"); the response is handed back for its headers.
std::expected<std::pair<HttpResponse, Json>, std::string> get_azure_json(
    const HttpClient& client, const IntegrationAccount& account, const Url& url) {
  IntegrationRequestContext context{provider_id::azure_devops, account.username, account.token,
                                    client};
  QUARN_TRY(HttpRequest request, build_service_request(context, "GET", url));
  QUARN_TRY(HttpResponse response, send_for_response(context, request, {}));
  QUARN_TRY(Json answer, read_json_body(response.body));
  return std::pair{std::move(response), std::move(answer)};
}

}  // namespace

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

std::expected<IssueCreationRequest, std::string> create_issue_request(
    std::string_view provider, std::string_view base_url, std::string_view repository,
    std::string_view title, std::string_view description, std::string_view work_item_type,
    const GitHubEndpoints& endpoints) {
  std::string trimmed_title(trim(title));
  if (trimmed_title.empty()) return std::unexpected("An issue title is required.");
  if (trim(repository).empty()) return std::unexpected("Select a repository or project.");
  if (provider == provider_id::azure_devops) {
    if (trim(work_item_type).empty()) return std::unexpected("Select a work item type.");
    QUARN_TRY(Url url, azure_api_url(base_url, {std::string(repository), "_apis", "wit",
                                                "workitems", "$" + std::string(work_item_type)}));
    Json body = Json::array(
        {Json{{"op", "add"}, {"path", "/fields/System.Title"}, {"value", trimmed_title}}});
    if (!description.empty())
      body.push_back(Json{{"op", "add"},
                          {"path", "/fields/System.Description"},
                          {"value", escape_azure_html(description)}});
    return IssueCreationRequest{std::move(url), std::move(body)};
  }
  QUARN_TRY(Url url, issue_comments_url(provider, base_url, repository, 1, endpoints));
  if (!remove_last_path_segments(url, 2)) return std::unexpected("Invalid issue URL.");
  Json body = Json{{"title", trimmed_title},
                   {provider.starts_with("gitlab") ? "description" : "body", description}};
  return IssueCreationRequest{std::move(url), std::move(body)};
}

std::expected<IntegrationIssue, std::string> confirm_created_issue(const Json& answer,
                                                                   std::string_view provider,
                                                                   std::string_view base_url,
                                                                   std::string_view repository) {
  IntegrationIssue issue;
  if (provider == provider_id::azure_devops) {
    issue = integration_issue_from_work_item(answer, base_url);
  } else {
    auto read = integration_issue_from_json(answer, provider);
    if (!read) return std::unexpected(std::string(not_confirmed_issue));
    issue = std::move(*read);
  }
  auto id = json_unsigned(json_member(answer, "id"));
  if (issue.number == 0 || !id || *id == 0)
    return std::unexpected(std::string(not_confirmed_number));
  issue.repository_name = std::string(repository);
  return issue;
}

std::expected<IntegrationIssue, std::string> create_issue(const IntegrationAccount& account,
                                                          std::string_view repository,
                                                          std::string_view title,
                                                          std::string_view description,
                                                          std::string_view work_item_type,
                                                          const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto creation, create_issue_request(account.provider, account.base_url, repository,
                                                title, description, work_item_type, endpoints));
  QUARN_TRY(HttpClient client, build_issue_http_client());
  IntegrationRequestContext context{account.provider, account.username, account.token, client};
  // Sent once: the issue may exist even when its answer is lost. Azure's
  // body is a JSON Patch list.
  QUARN_TRY(Json answer,
            send_json(context, "POST", creation.url, creation.body,
                      {.unsent_prefix =
                           "Creation was not confirmed. Check the provider before retrying: "}));
  bool azure = account.provider == provider_id::azure_devops;
  // The Azure work item's address is made from the base as the user typed
  // it, trailing "/" removed.
  std::string base = account.base_url;
  if (azure) {
    if (auto normalized = normalize_integration_base_url(account.base_url)) base = *normalized;
  }
  return confirm_created_issue(answer, account.provider, base, repository);
}

std::vector<std::string> collect_enabled_names(const Json& items) {
  std::vector<std::string> names;
  if (!items.is_array()) return names;
  for (const auto& item : items) {
    if (json_is_true(json_member(item, "isDisabled"))) continue;
    std::string name = json_text(json_member(item, "name"));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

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
    if (!token.empty()) append_query_pairs(url, {{"continuationToken", token}});
    QUARN_TRY(auto answered, get_azure_json(client, account, url));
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
    if (!seen_tokens.insert(next_token).second)
      return std::unexpected("Azure repeated a project page.");
    token = std::move(next_token);
  }
  return std::vector<std::string>(names.begin(), names.end());
}

std::expected<std::vector<std::string>, std::string> list_azure_work_item_types(
    const IntegrationAccount& account, std::string_view project) {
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

CommandResult create_integration_issue_command(CommandContext& call,
                                               const GitHubEndpoints& endpoints) {
  QUARN_TRY(auto account, read_account_args(call));
  QUARN_TRY(auto repository, read_arg<std::string>(call, "repository"));
  QUARN_TRY(auto title, read_arg<std::string>(call, "title"));
  QUARN_TRY(auto description, read_arg<std::string>(call, "description"));
  QUARN_TRY(auto work_item_type, read_arg<std::string>(call, "workItemType"));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto issue,
              create_issue(account, repository, title, description, work_item_type, endpoints));
    return Json(issue);
  });
}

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

}  // namespace quarn
