// Azure DevOps work items as the issue list: a WIQL query for the ids,
// newest first, then their details.
#include <algorithm>

#include "core/command.h"
#include "http/service_address.h"
#include "integrations/issues/issue_list.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"

namespace quarn {
namespace {

constexpr std::string_view azure_name = "Azure DevOps";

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

}  // namespace

IssuePageResult list_azure_issues(const HttpClient& client, std::string_view base_url,
                                  std::string_view user, std::string_view token,
                                  std::optional<std::uint64_t> cursor) {
  std::string condition =
      cursor ? "[System.Id] < " + std::to_string(*cursor) : std::string("[System.Id] > 0");
  QUARN_TRY(HttpRequest query,
            azure_request("POST", std::string(base_url) + "/_apis/wit/wiql", user, token));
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
    if (auto id = json_unsigned(json_member(item, "id"))) ids.push_back(*id);
  }
  IntegrationIssuePage page;
  if (ids.empty()) return page;
  if (ids.size() > issues_per_page) {
    ids.resize(issues_per_page);
    page.next_cursor = std::to_string(ids.back());
  }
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
  std::stable_sort(page.issues.begin(), page.issues.end(),
                   [](const auto& a, const auto& b) { return a.number > b.number; });
  return page;
}

}  // namespace quarn
