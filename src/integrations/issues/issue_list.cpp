/*
 * Fetches one page of issues and gives it back with a cursor for the next. The command reads its
 * arguments and runs list_issues under a time limit; list_issues checks token, cursor and base
 * address before anything is sent. A service with its own list_issue_page function takes over from
 * there, while the others are asked for a numbered page of a REST list. The Azure listing needs
 * two requests in order: a query that yields ids, then a read of those ids' details. The cursor is
 * a decimal number in both cases, but means a page number in one and a work-item id in the other.
 */
#include "integrations/issues/issue_list.h"

#include <algorithm>

#include "core/concurrency.h"
#include "core/text.h"
#include "http/service_address.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

constexpr std::size_t issues_per_page = 100;
constexpr std::string_view azure_name = "Azure DevOps";

// The context carries an empty user and token because azure_request has already put the
// credentials into the request's Authorization header. Both Azure requests come through here, so
// they share the same error wording.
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

// Pages by id instead of by page number: each page asks for ids below the last one shown. Work
// items created between two calls get higher ids, so they do not shift the later pages.
IssuePageResult list_azure_issues(const HttpClient& client, std::string_view base_url,
                                  std::string_view user, std::string_view token,
                                  std::optional<std::uint64_t> cursor) {
  // A cursor of 151 gives "[System.Id] < 151". The cursor arrives as a parsed number, so none of
  // the caller's text enters the query.
  std::string condition =
      cursor ? "[System.Id] < " + std::to_string(*cursor) : std::string("[System.Id] > 0");
  QUARN_TRY(HttpRequest query,
            azure_request("POST", std::string(base_url) + "/_apis/wit/wiql", user, token));
  // Asks for 101 ids, one more than a page holds; the extra id only shows that another page
  // exists.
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
    // An entry without a readable unsigned id is skipped, not treated as a failure.
    if (auto id = json_unsigned(json_member(item, "id"))) ids.push_back(*id);
  }
  IntegrationIssuePage page;
  // With no ids there is nothing to look up, so the second request is not sent and the page has no
  // cursor.
  if (ids.empty()) return page;
  if (ids.size() > issues_per_page) {
    // The ids come in descending order, so the last one kept is the smallest. For ids 250 down to
    // 150 (101 of them), 250 to 151 stay and the cursor is "151"; the next query then starts at
    // 150, which was cut off here.
    ids.resize(issues_per_page);
    page.next_cursor = std::to_string(ids.back());
  }
  std::string joined;
  // Builds the comma-separated form the batch read takes, such as "250,249,248".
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
  // Sorts by number again, so the newest-first order does not depend on how the batch answer is
  // arranged.
  std::stable_sort(page.issues.begin(), page.issues.end(),
                   [](const auto& a, const auto& b) { return a.number > b.number; });
  return page;
}

IssuePageResult list_issues(std::string_view provider, std::string_view base_url,
                            std::string_view username, std::string_view token,
                            const std::optional<std::string>& cursor,
                            const GitHubEndpoints& endpoints) {
  if (trim(token).empty()) return std::unexpected("No token is stored for this integration.");
  // Parsed before the service is known, so a cursor that is not an unsigned decimal is refused for
  // any provider.
  std::optional<std::uint64_t> cursor_number;
  if (cursor) {
    cursor_number = parse_unsigned_decimal(*cursor);
    if (!cursor_number) return std::unexpected("Invalid issue cursor.");
  }
  auto base = normalize_integration_base_url(base_url);
  if (!base) return std::unexpected(std::move(base.error()));
  auto client = build_integration_client();
  if (!client) return std::unexpected(std::move(client.error()));
  const HostingService* service = hosting_service(provider);
  if (service != nullptr && service->list_issue_page != nullptr) {
    // Basic authorization needs a user part, so an empty username is replaced by the default one.
    std::string_view user = username.empty() ? default_basic_user : username;
    return service->list_issue_page(*client, *base, user, token, cursor_number);
  }

  // No cursor means page 1, and a cursor of "0" is raised to 1 as well.
  std::uint64_t page_number = std::max<std::uint64_t>(cursor_number.value_or(1), 1);
  if (service == nullptr) return std::unexpected("Unsupported integration provider.");
  auto api = service->api_root(base_url, endpoints);
  if (!api) return std::unexpected(std::move(api.error()));
  std::string root = *api + std::string(service->issue_list_path);
  // A copy, because the page number is added to it and the service's own query must stay as it is.
  QueryPairs query = service->issue_list_query;
  query.emplace_back("page", std::to_string(page_number));

  std::string reach = "Could not reach " + std::string(provider) + ": ";
  auto url = parse_url(root);
  if (!url) return std::unexpected(reach + url.error());
  IntegrationRequestContext context{provider, username, token, *client};
  QUARN_TRY(HttpRequest request, build_service_request(context, "GET", *url));
  append_query_pairs(request.url, query);
  QUARN_TRY(HttpResponse response, send_for_response(context, request, {.unsent_prefix = reach}));
  // Stays empty when the response does not say whether a next page exists; the size of the answer
  // decides then.
  std::optional<bool> link_next = link_has_next(response);
  auto body = read_json_body(response.body);
  if (!body || !body->is_array())
    return std::unexpected("Invalid issue list: " + std::string(body_decoding_error));
  IntegrationIssuePage page;
  for (const auto& item : *body) {
    // Pull requests and items without a usable number give no issue, so the page may hold fewer
    // entries than the answer.
    if (auto issue = integration_issue_from_json(item, provider))
      page.issues.push_back(std::move(*issue));
  }
  // Counts the items received, not the issues kept: 100 items of which 30 are pull requests give
  // 70 issues and still a next page. At the largest 64-bit value the page number stays put, since
  // adding one would wrap to 0.
  if (link_next.value_or(body->size() == issues_per_page))
    page.next_cursor = std::to_string(page_number == UINT64_MAX ? page_number : page_number + 1);
  return page;
}

CommandResult list_integration_issues_command(CommandContext& call,
                                              const GitHubEndpoints& endpoints,
                                              std::chrono::milliseconds limit) {
  QUARN_TRY(auto provider, read_arg<std::string>(call, "provider"));
  QUARN_TRY(auto base_url, read_arg<std::string>(call, "baseUrl"));
  QUARN_TRY(auto username, read_arg<std::string>(call, "username"));
  QUARN_TRY(auto token, read_arg<std::string>(call, "token"));
  QUARN_TRY(auto cursor, read_arg<std::optional<std::string>>(call, "cursor"));
  // The lambda owns copies of its arguments, so the work does not depend on this function's
  // locals. The 35 seconds in the message match the default issue_list_limit of 35000 ms; change
  // both together.
  return run_blocking_work_within(
      limit, "The issue API did not respond within 35 seconds.", "Could not load issues",
      [provider = std::move(provider), base_url = std::move(base_url),
       username = std::move(username), token = std::move(token), cursor = std::move(cursor),
       endpoints]() -> CommandResult {
        QUARN_TRY(auto page, list_issues(provider, base_url, username, token, cursor, endpoints));
        return Json(page);
      });
}

}  // namespace quarn
