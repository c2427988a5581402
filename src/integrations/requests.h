// Authorised requests to the hosting services over the one HTTP client: the
// two client configurations, the provider's headers, sending and reading
// JSON, the message of a failed answer, and paging through a list.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "http/http_client.h"

namespace quarn {

// A 2xx status.
bool is_success(int status);

// Repository and review side: 7 s to connect, 15 s in all, redirects
// followed by the client's own rules.
std::expected<HttpClient, std::string> build_integration_client();
// Issue side: 7 s to connect, 30 s in all, a redirect handed back as the
// answer it is.
std::expected<HttpClient, std::string> build_issue_http_client();

// User-Agent "Quarn", Accept "application/json" and the provider's
// authorisation: "github" Bearer, "gitea" "token {}", the GitLab providers
// PRIVATE-TOKEN, every other identifier Basic with the user name ("quarn"
// when empty). The token is sent as given; it is trimmed only to refuse a
// blank one ("No token stored for this integration."). Nothing is sent.
std::expected<HttpRequest, std::string> build_provider_request(std::string_view method,
                                                               const Url& url,
                                                               std::string_view provider,
                                                               std::string_view username,
                                                               std::string_view token);

struct IntegrationRequestContext {
  std::string_view provider;  // also the name in status messages
  std::string_view username;
  std::string_view token;
  const HttpClient& client;
};

// The answer as JSON (null for 204), or one message.
std::expected<Json, std::string> send_integration_json(const IntegrationRequestContext& context,
                                                       std::string_view method, const Url& url,
                                                       const std::optional<Json>& body);
std::expected<Json, std::string> read_provider_json(const HttpResponse& response,
                                                    std::string_view name);
// "{name} returned {status}: {detail}" with the body's "message" (or, when
// it has none, "error") string, or "{name} returned {status}." without one.
std::string provider_status_error(const HttpResponse& response, std::string_view name);

// The header's value when it consists of visible ASCII and tabs only;
// nullopt when it is missing or holds any other byte.
std::optional<std::string_view> visible_header(const HttpResponse& response, std::string_view name);
// Whether a usable Link header asks for a next page; nullopt without one.
std::optional<bool> link_has_next(const HttpResponse& response);

inline constexpr std::size_t max_result_pages = 1000;
inline constexpr std::string_view too_many_pages_message =
    "Too many result pages returned by the provider.";
inline constexpr std::string_view repeated_page_message = "The provider repeated a result page.";

// What one paged command keeps of a list in all, counted in the bytes of its
// pages' answers: the items of a list past it would take gigabytes once read.
inline constexpr std::size_t max_paged_list_bytes = 64 * 1024 * 1024;
inline constexpr std::string_view list_too_large_message =
    "The provider's list is too large to load.";
// Adds a page's answer to what a paged command has kept; false past the bound.
bool keep_page_bytes(std::size_t& kept, std::size_t page_bytes);

// Every item of every page of a list, 100 to a page, as JSON values.
std::expected<std::vector<Json>, std::string> fetch_all_pages(
    const IntegrationRequestContext& context, const Url& list_url);

}  // namespace quarn
