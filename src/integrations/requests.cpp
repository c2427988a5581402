#include "integrations/requests.h"

#include "core/json_read.h"
#include "core/text.h"
#include "integrations/base_url.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {

namespace {

using namespace std::chrono_literals;

// Equal as JSON values: objects member by member whatever their order.
bool same_json(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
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

std::expected<HttpClient, std::string> build_integration_client() {
  auto client = HttpClient::build({.connect_timeout = 7s, .total_timeout = 15s});
  if (!client)
    return std::unexpected("Could not initialize the integration client: " + client.error());
  return client;
}

std::expected<HttpClient, std::string> build_issue_http_client() {
  return HttpClient::build(
      {.connect_timeout = 7s, .total_timeout = 30s, .follow_redirects = false});
}

std::expected<HttpRequest, std::string> build_provider_request(std::string_view method,
                                                               const Url& url,
                                                               std::string_view provider,
                                                               std::string_view username,
                                                               std::string_view token) {
  if (trim(token).empty()) return std::unexpected("No token stored for this integration.");
  // A user name or password typed into the address would travel beside the
  // token and end up in messages; such an address is not sent at all.
  if (has_credentials(url)) return std::unexpected(std::string(invalid_integration_url));
  HttpRequest request;
  request.method = std::string(method);
  request.url = url;
  request.add_header("User-Agent", "Quarn");
  request.add_header("Accept", "application/json");
  request.headers.push_back(
      service_authorization(provider, username.empty() ? default_basic_user : username, token));
  return request;
}

std::string provider_status_error(const HttpResponse& response, std::string_view name) {
  std::string status = status_line(response.status);
  std::string detail;
  auto parsed = is_valid_utf8(response.body) ? parse_json_text(response.body)
                                             : parse_json_text(to_valid_utf8(response.body));
  if (parsed && parsed->is_object()) {
    auto message = parsed->find("message");
    if (message == parsed->end()) message = parsed->find("error");
    if (message != parsed->end() && message->is_string()) detail = message->get<std::string>();
  }
  if (trim(detail).empty()) return std::string(name) + " returned " + status + ".";
  return std::string(name) + " returned " + status + ": " + detail;
}

std::expected<Json, std::string> read_provider_json(const HttpResponse& response,
                                                    std::string_view name) {
  if (!response.succeeded()) return std::unexpected(provider_status_error(response, name));
  return read_json_body(response.body);
}

std::expected<Json, std::string> send_integration_json(const IntegrationRequestContext& context,
                                                       std::string_view method, const Url& url,
                                                       const std::optional<Json>& body) {
  auto request =
      build_provider_request(method, url, context.provider, context.username, context.token);
  if (!request) return std::unexpected(std::move(request.error()));
  if (body) {
    request->add_header("Content-Type",
                        body->is_array() ? "application/json-patch+json" : "application/json");
    request->body = write_json(*body);
  }
  auto response = context.client.send(*request);
  if (!response)
    return std::unexpected("Integration request could not be confirmed: " + response.error());
  if (!response->succeeded())
    return std::unexpected(provider_status_error(*response, context.provider));
  if (response->status == 204) return Json(nullptr);
  return read_json_body(response->body);
}

std::optional<std::string_view> visible_header(const HttpResponse& response,
                                               std::string_view name) {
  auto value = response.header(name);
  if (!value) return std::nullopt;
  for (char c : *value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
  }
  return value;
}

std::optional<bool> link_has_next(const HttpResponse& response) {
  auto link = visible_header(response, "Link");
  if (!link) return std::nullopt;
  return link->find("rel=\"next\"") != std::string_view::npos;
}

bool keep_page_bytes(std::size_t& kept, std::size_t page_bytes) {
  kept += page_bytes;
  return kept <= max_paged_list_bytes;
}

std::expected<std::vector<Json>, std::string> fetch_all_pages(
    const IntegrationRequestContext& context, const Url& list_url) {
  const HostingService* service = hosting_service(context.provider);
  bool top_and_skip = service != nullptr && service->paging == ListPaging::top_and_skip;
  bool null_is_empty = service != nullptr && service->null_list_is_empty;
  std::vector<Json> items;
  std::size_t kept_bytes = 0;
  // The page before, without copies: its items are the last
  // `previous_count` of `items`, and for a list in "value" the rest of its body
  // is kept beside them.
  bool has_previous = false;
  std::size_t previous_count = 0;
  Json previous_rest;
  for (std::size_t page = 1; page <= max_result_pages; ++page) {
    Url url = list_url;
    if (top_and_skip) {
      append_query_pairs(url, {{"$top", "100"}, {"$skip", std::to_string((page - 1) * 100)}});
    } else {
      append_query_pairs(url,
                         {{"per_page", "100"}, {"limit", "100"}, {"page", std::to_string(page)}});
    }
    auto request =
        build_provider_request("GET", url, context.provider, context.username, context.token);
    if (!request) return std::unexpected(std::move(request.error()));
    auto response = context.client.send(*request);
    if (!response) return std::unexpected(std::move(response.error()));
    if (!response->succeeded())
      return std::unexpected(provider_status_error(*response, context.provider));
    std::optional<bool> next = link_has_next(*response);
    if (!keep_page_bytes(kept_bytes, response->body.size()))
      return std::unexpected(std::string(list_too_large_message));
    auto body = read_json_body(response->body);
    if (!body) return std::unexpected(std::move(body.error()));
    response->body = std::string();

    if (null_is_empty && body->is_null()) return items;
    Json* page_items = &*body;
    Json none;
    Json rest;
    if (top_and_skip) {
      auto value = body->is_object() ? body->find("value") : body->end();
      page_items = body->is_object() && value != body->end() ? &*value : &none;
      if (page_items->is_array()) {
        // The members beside the list, for the comparison with the next page.
        rest = Json::object();
        for (auto& [key, member] : body->items()) {
          if (key != "value") rest[key] = std::move(member);
        }
      }
    }
    if (!page_items->is_array()) return std::unexpected("Invalid entry list.");
    if (page_items->empty()) return items;
    if (has_previous && previous_count == page_items->size() && same_json(previous_rest, rest)) {
      bool same = true;
      std::size_t first = items.size() - previous_count;
      for (std::size_t i = 0; same && i < previous_count; ++i)
        same = same_json(items[first + i], (*page_items)[i]);
      if (same) return std::unexpected(std::string(repeated_page_message));
    }
    previous_count = page_items->size();
    for (Json& item : *page_items) items.push_back(std::move(item));
    bool more = next ? *next : previous_count == 100;
    if (!more) return items;
    has_previous = true;
    previous_rest = std::move(rest);
  }
  return std::unexpected(std::string(too_many_pages_message));
}

}  // namespace quarn
