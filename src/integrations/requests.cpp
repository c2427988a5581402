/*
 * Builds and sends the hosting services' HTTP requests and turns the answers into JSON or one
 * failure message. A request is built by build_service_request, which checks where the token may
 * go, then sent by send_for_response, which applies the deadline, status and size rules, and its
 * body is read by read_answer. fetch_pages runs that path once per page and carries the byte count
 * and the previous page along. Differences between services come from the hosting_service table,
 * those between features from AnswerRules and PagingRule.
 */
#include "integrations/requests.h"

#include "core/command.h"
#include "core/json_read.h"
#include "core/text.h"
#include "integrations/base_url.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

namespace {

// Equal as JSON values: objects member by member whatever their order.
bool same_json(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    // The loop only looks for a's members in b, so without the size test {"x":1} would equal
    // {"x":1,"y":2}.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      auto other = b.find(key);
      if (other == b.end() || !same_json(value, *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_json(a[i], b[i])) return false;
    }
    return true;
  }
  // Reached by plain values and by pairs of different kinds, such as an object against a list.
  return a == b;
}

}  // namespace

HttpHeader service_authorization(std::string_view provider, std::string_view user,
                                 std::string_view token) {
  const HostingService* service = hosting_service(provider);
  // An identifier no service has gets Basic, as Azure DevOps does.
  if (service != nullptr) return service->authorization(user, token);
  return {"Authorization", basic_authorization(user, token), true};
}

// An identifier without a table entry still gets its User-Agent and token header; only the media
// type and version headers depend on the entry.
std::vector<HttpHeader> service_headers(std::string_view provider, std::string_view username,
                                        std::string_view token, HeaderSet set) {
  std::vector<HttpHeader> headers{{"User-Agent", "Quarn"}};
  const HostingService* service = hosting_service(provider);
  if (set == HeaderSet::json) {
    headers.push_back({"Accept", "application/json"});
  } else if (service != nullptr && !service->media_type.empty()) {
    headers.push_back({"Accept", std::string(service->media_type)});
  }
  // service_authorization passes on the user it is given, so an empty name has to be replaced
  // before the call.
  headers.push_back(
      service_authorization(provider, username.empty() ? default_basic_user : username, token));
  if (set == HeaderSet::service_media_type_and_version && service != nullptr &&
      !service->api_version.empty())
    headers.push_back(
        {std::string(service->api_version_header), std::string(service->api_version)});
  return headers;
}

namespace {

std::expected<HttpClient, std::string> build_client(const HttpClientSettings& settings) {
  return HttpClient::build(settings);
}

}  // namespace

// Puts its own words before a build failure, whereas build_issue_http_client hands the reason back
// bare.
std::expected<HttpClient, std::string> build_integration_client() {
  auto client = build_client(integration_client_settings);
  if (!client)
    return std::unexpected("Could not initialize the integration client: " + client.error());
  return client;
}

std::expected<HttpClient, std::string> build_issue_http_client() {
  return build_client(issue_client_settings);
}

std::expected<HttpRequest, std::string> build_provider_request(std::string_view method,
                                                               const Url& url,
                                                               std::string_view provider,
                                                               std::string_view username,
                                                               std::string_view token) {
  // Tested before the address, so a call with a blank token and a refused address reports the
  // token.
  if (trim(token).empty()) return std::unexpected("No token stored for this integration.");
  // A user name or password typed into the address would travel beside the
  // token and end up in messages; such an address is not sent at all.
  if (has_credentials(url)) return std::unexpected(std::string(invalid_integration_url));
  HttpRequest request;
  request.method = std::string(method);
  request.url = url;
  // With this set the service's own media type and API version header are not sent; a caller that
  // needs them takes its headers from service_headers.
  request.headers = service_headers(provider, username, token, HeaderSet::json);
  return request;
}

std::expected<HttpRequest, std::string> build_service_request(
    const IntegrationRequestContext& context, std::string_view method, const Url& url) {
  if (context.token_scope != nullptr) {
    // Such a token goes to the service's own API and nowhere else.
    std::string address = serialize_url(url);
    const GitHubEndpoints& api = *context.token_scope;
    // The slash keeps the prefix match to whole path segments: a root ending in "/api" admits
    // "/api/repos" but not "/apikeys". The GraphQL address and the bare root must match in full,
    // so a query after either is refused.
    if (address != api.graphql_url && address != api.rest_root &&
        !address.starts_with(api.rest_root + "/"))
      return std::unexpected(std::string(invalid_integration_url));
  }
  return build_provider_request(method, url, context.provider, context.username, context.token);
}

std::expected<HttpResponse, std::string> send_service_request(const HttpClient& client,
                                                              const HttpRequest& request) {
  // Repeats the test of build_provider_request because a request can be put together, or its URL
  // changed, without that function.
  if (has_credentials(request.url)) return std::unexpected(std::string(invalid_integration_url));
  return client.send(request);
}

std::string provider_status_error(const HttpResponse& response, std::string_view name) {
  std::string status = status_line(response.status);
  std::string detail;
  // Bytes that are not valid UTF-8 are converted before parsing, so a message in a badly encoded
  // error body can still be shown.
  auto parsed = is_valid_utf8(response.body) ? parse_json_text(response.body)
                                             : parse_json_text(to_valid_utf8(response.body));
  if (parsed && parsed->is_object()) {
    // "error" is looked up only when "message" is absent. A "message" that is not a string
    // therefore leaves the detail empty, even beside a usable "error".
    auto message = parsed->find("message");
    if (message == parsed->end()) message = parsed->find("error");
    if (message != parsed->end() && message->is_string()) detail = message->get<std::string>();
  }
  if (trim(detail).empty()) return std::string(name) + " returned " + status + ".";
  return std::string(name) + " returned " + status + ": " + detail;
}

std::expected<Json, std::string> read_provider_json(const HttpResponse& response,
                                                    std::string_view name) {
  // The status is tested before parsing, so a failed answer with an HTML body gives the status
  // error and not a JSON one.
  if (!response.succeeded()) return std::unexpected(provider_status_error(response, name));
  return read_json_body(response.body);
}

std::expected<HttpResponse, std::string> send_for_response(const IntegrationRequestContext& context,
                                                      const HttpRequest& request,
                                                      const AnswerRules& rules,
                                                      std::size_t* kept_bytes) {
  // Tested only before sending: a request begun in time may end after the deadline, held only by
  // the client's own time-outs.
  if (context.deadline && std::chrono::steady_clock::now() > *context.deadline)
    return std::unexpected(std::string(rules.late));
  auto response = send_service_request(context.client, request);
  if (!response) return std::unexpected(std::string(rules.unsent_prefix) + response.error());
  if (!response->succeeded()) {
    if (rules.status_message) {
      if (auto own = rules.status_message(*response)) return std::unexpected(std::move(*own));
    }
    return std::unexpected(provider_status_error(
        *response, rules.status_name.empty() ? context.provider : rules.status_name));
  }
  // Failed answers have returned above, so only the bodies of successful ones are counted.
  if (kept_bytes != nullptr && !keep_page_bytes(*kept_bytes, response->body.size()))
    return std::unexpected(std::string(list_too_large_message));
  return response;
}

namespace {

std::expected<Json, std::string> read_answer(const HttpResponse& response,
                                             const AnswerRules& rules) {
  // Comes before the parse because a 204 has no body to read.
  if (rules.no_content_is_null && response.status == 204) return Json(nullptr);
  auto body = read_json_body(response.body);
  if (!body) return std::unexpected(std::string(rules.unreadable_prefix) + body.error());
  // GraphQL can report failures in an answer whose status is a success, which the status test lets
  // through. An empty list is no failure; the messages "a" and "b" give "a; b".
  if (rules.errors_member_fails) {
    const Json* errors = json_member(*body, "errors");
    if (errors != nullptr && errors->is_array() && !errors->empty()) {
      std::string joined;
      for (std::size_t i = 0; i < errors->size(); ++i) {
        if (i > 0) joined += "; ";
        joined += json_text(json_member((*errors)[i], "message"));
      }
      return std::unexpected(std::move(joined));
    }
  }
  return body;
}

}  // namespace

std::expected<Json, std::string> send_for_json(const IntegrationRequestContext& context,
                                               const HttpRequest& request,
                                               const AnswerRules& rules, std::size_t* kept_bytes) {
  QUARN_TRY(HttpResponse response, send_for_response(context, request, rules, kept_bytes));
  return read_answer(response, rules);
}

std::expected<Json, std::string> send_json_body(const IntegrationRequestContext& context,
                                                std::string_view method, const Url& url,
                                                const Json& body, std::string_view content_type,
                                                const AnswerRules& rules) {
  QUARN_TRY(HttpRequest request, build_service_request(context, method, url));
  // Added here and not in build_service_request, so a request without a body carries no
  // Content-Type.
  request.add_header("Content-Type", std::string(content_type));
  request.body = write_json(body);
  return send_for_json(context, request, rules);
}

std::expected<Json, std::string> send_json(const IntegrationRequestContext& context,
                                           std::string_view method, const Url& url,
                                           const std::optional<Json>& body,
                                           const AnswerRules& rules) {
  // Only an empty optional means no body: one that holds a JSON null is sent, as
  // "application/json".
  if (body) {
    return send_json_body(context, method, url, *body,
                          body->is_array() ? "application/json-patch+json" : "application/json",
                          rules);
  }
  QUARN_TRY(HttpRequest request, build_service_request(context, method, url));
  return send_for_json(context, request, rules);
}

std::expected<Json, std::string> send_integration_json(const IntegrationRequestContext& context,
                                                       std::string_view method, const Url& url,
                                                       const std::optional<Json>& body) {
  // Without an answer a write may still have taken effect, which the prefix leaves open. The rules
  // not named keep their defaults, so a status error names the context's provider and an "errors"
  // member is not looked at.
  return send_json(context, method, url, body,
                   {.unsent_prefix = unconfirmed_request_prefix, .no_content_is_null = true});
}

std::optional<std::string_view> visible_header(const HttpResponse& response,
                                               std::string_view name) {
  auto value = response.header(name);
  if (!value) return std::nullopt;
  for (char c : *value) {
    auto byte = static_cast<unsigned char>(c);
    // One byte outside the range, such as an accented letter in UTF-8, makes the whole header
    // count as missing.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
  }
  return value;
}

std::optional<bool> link_has_next(const HttpResponse& response) {
  auto link = visible_header(response, "Link");
  if (!link) return std::nullopt;
  // False and nullopt differ for fetch_pages: a Link with only rel="last" gives false and ends the
  // list even after a full page, while no usable Link leaves the choice to the page's size.
  return link->find("rel=\"next\"") != std::string_view::npos;
}

bool keep_page_bytes(std::size_t& kept, std::size_t page_bytes) {
  // The count grows even when the answer is refused. The bound itself is allowed: 67,108,864 bytes
  // pass, one more does not.
  kept += page_bytes;
  return kept <= max_paged_list_bytes;
}

namespace {

// Both the size the queries ask for and the count fetch_pages takes as a full page. A PagingRule
// with link_or_full_page has to ask for this many, or a full page without a Link header would look
// like the last.
constexpr std::size_t issue_page_size = 100;

// The size goes out under two names, so one query serves services that read either.
QueryPairs page_number_query(std::size_t page) {
  return {{"per_page", std::to_string(issue_page_size)},
          {"limit", std::to_string(issue_page_size)},
          {"page", std::to_string(page)}};
}

// Pages count from 1 but skipped items from 0: page 1 skips 0, page 3 skips 200. Page 0 would wrap
// around, as the type is unsigned.
QueryPairs top_and_skip_query(std::size_t page) {
  return {{"$top", std::to_string(issue_page_size)},
          {"$skip", std::to_string((page - 1) * issue_page_size)}};
}

}  // namespace

PagingRule issue_paging(std::string_view provider) {
  const HostingService* service = hosting_service(provider);
  // This one flag picks both the query and the place of the items, so the two cannot disagree. An
  // identifier without a table entry gets page numbers and a bare list.
  bool top_and_skip = service != nullptr && service->paging == ListPaging::top_and_skip;
  return {.max_pages = max_result_pages,
          .page_query = top_and_skip ? top_and_skip_query : page_number_query,
          .items_in_value = top_and_skip,
          .null_is_empty = service != nullptr && service->null_list_is_empty,
          .link_or_full_page = true,
          .refuse_repeated_page = true,
          .not_a_list = "Invalid entry list.",
          .too_many_pages = too_many_pages_message};
}

std::expected<std::vector<Json>, std::string> fetch_pages(const IntegrationRequestContext& context,
                                                          const Url& list_url,
                                                          const PagingRule& paging,
                                                          const AnswerRules& rules,
                                                          const QueryPairs& extra) {
  std::vector<Json> items;
  std::size_t kept_bytes = 0;
  // The page before, without copies: its items are the last
  // `previous_count` of `items`, and for a list in "value" the rest of its body
  // is kept beside them.
  bool has_previous = false;
  std::size_t previous_count = 0;
  Json previous_rest;
  for (std::size_t page = 1; page <= paging.max_pages; ++page) {
    // Built anew from `list_url` for each page so that page queries don't pile up. The token's
    // address check also sees the URL before the query is added.
    QUARN_TRY(HttpRequest request, build_service_request(context, "GET", list_url));
    QueryPairs query = extra;
    for (auto& pair : paging.page_query(page)) query.push_back(std::move(pair));
    append_query_pairs(request.url, query);
    QUARN_TRY(HttpResponse response, send_for_response(context, request, rules, &kept_bytes));
    std::optional<bool> next = link_has_next(response);
    QUARN_TRY(Json body, read_answer(response, rules));
    // The text is no longer needed once parsed; dropping it here avoids holding the page twice
    // while its items are compared and moved.
    response.body = std::string();

    if (paging.null_is_empty && body.is_null()) return items;
    Json* page_items = &body;
    Json none;
    Json rest;
    if (paging.items_in_value) {
      auto value = body.is_object() ? body.find("value") : body.end();
      // A body without "value" points at the null `none`, which fails the list test below and
      // gives not_a_list.
      page_items = body.is_object() && value != body.end() ? &*value : &none;
      if (page_items->is_array()) {
        // The members beside the list, for the comparison with the next page.
        rest = Json::object();
        for (auto& [key, member] : body.items()) {
          if (key != "value") rest[key] = std::move(member);
        }
      }
    }
    if (!page_items->is_array()) return std::unexpected(std::string(paging.not_a_list));
    // An empty page ends the list even when its Link header names a next one.
    if (page_items->empty()) return items;
    // A service that ignores the page number would give the same items until max_pages. The cheap
    // tests, item count and the members beside the list, come first, so most differing pages need
    // no item comparison.
    if (paging.refuse_repeated_page && has_previous && previous_count == page_items->size() &&
        same_json(previous_rest, rest)) {
      bool same = true;
      // With 300 items kept and 100 on the page before, the comparison starts at index 200. It
      // can't go below zero, since those items were appended to `items`.
      std::size_t first = items.size() - previous_count;
      for (std::size_t i = 0; same && i < previous_count; ++i)
        same = same_json(items[first + i], (*page_items)[i]);
      if (same) return std::unexpected(std::string(repeated_page_message));
    }
    previous_count = page_items->size();
    for (Json& item : *page_items) items.push_back(std::move(item));
    // Without a Link header, 100 items ask for another page and 37 end the list; with one, the
    // header alone decides. When link_or_full_page is off, only an empty page, or an accepted
    // null, ends the list normally.
    bool more = !paging.link_or_full_page || (next ? *next : previous_count == issue_page_size);
    if (!more) return items;
    // A list that asks for a page past the last allowed is longer than can be
    // shown.
    if (page == paging.max_pages) return std::unexpected(std::string(paging.too_many_pages));
    has_previous = true;
    previous_rest = std::move(rest);
  }
  // Reached only when max_pages is 0, as the last allowed page returns inside the loop.
  return items;
}

std::expected<std::vector<Json>, std::string> fetch_all_pages(
    const IntegrationRequestContext& context, const Url& list_url) {
  // Default AnswerRules add no prefix to a failure and name the context's provider in a status
  // error.
  return fetch_pages(context, list_url, issue_paging(context.provider), AnswerRules{});
}

}  // namespace quarn
