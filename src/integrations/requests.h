// The one request client of the hosting services, over src/http. Every
// feature sends through it:
//
//   IntegrationRequestContext context{account.provider, account.username,
//                                     account.token, client};
//   QUARN_TRY(HttpRequest request, build_service_request(context, "GET", url));
//   QUARN_TRY(Json answer, send_for_json(context, request, issue_answers));
//
// The context names the account, the HTTP client (each feature builds it
// from its own settings value below: their time-outs and redirect rules
// differ), an optional deadline, and for a service whose token stays on its
// own API the addresses it may go to. The service table gives the headers.
// A feature keeps its own messages as an AnswerRules value, and its own
// paging as a PagingRule; the client applies them.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "http/http_client.h"
#include "integrations/base_url.h"

namespace quarn {

// Repository and review side: 7 s to connect, 15 s in all, redirects
// followed by the client's own rules.
inline constexpr HttpClientSettings integration_client_settings{
    .connect_timeout = std::chrono::milliseconds(7000),
    .total_timeout = std::chrono::milliseconds(15000)};
// Issue side: 7 s to connect, 30 s in all, a redirect handed back as the
// answer it is.
inline constexpr HttpClientSettings issue_client_settings{
    .connect_timeout = std::chrono::milliseconds(7000),
    .total_timeout = std::chrono::milliseconds(30000),
    .follow_redirects = false};
// Boards: 7 s to connect, 12 s in all, no redirects.
inline constexpr HttpClientSettings board_client_settings{
    .connect_timeout = std::chrono::milliseconds(7000),
    .total_timeout = std::chrono::milliseconds(12000),
    .follow_redirects = false};

std::expected<HttpClient, std::string> build_integration_client();
std::expected<HttpClient, std::string> build_issue_http_client();

// Which headers travel beside User-Agent "Quarn" and the token.
enum class HeaderSet {
  // Accept "application/json".
  json,
  // The service's own media type, when it has one.
  service_media_type,
  // The service's media type and its API version header.
  service_media_type_and_version,
};

// The header that carries the token: the service's own, Basic for an
// identifier no service has. `user` is the Basic user as it is sent.
HttpHeader service_authorization(std::string_view provider, std::string_view user,
                                 std::string_view token);
// The headers of a request for `provider`'s account; an empty user name is
// sent as "quarn" where the service reads a Basic user.
std::vector<HttpHeader> service_headers(std::string_view provider, std::string_view username,
                                        std::string_view token, HeaderSet set);

// Authorisation as service_authorization gives it, with User-Agent "Quarn"
// and Accept "application/json". The token is sent as given; it is trimmed
// only to refuse a blank one ("No token stored for this integration."). An
// address with a user name or password is refused. Nothing is sent.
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
  // No request starts past this instant.
  std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt;
  // For a service whose token stays on its own API: those addresses.
  const GitHubEndpoints* token_scope = nullptr;
};

// build_provider_request's request, refused when the context's token may
// not go to `url`.
std::expected<HttpRequest, std::string> build_service_request(
    const IntegrationRequestContext& context, std::string_view method, const Url& url);

// An address typed with a user name or password in it would carry it beside
// the token into messages, so such a request is not sent; otherwise the
// client's answer or its failure as it is.
std::expected<HttpResponse, std::string> send_service_request(const HttpClient& client,
                                                              const HttpRequest& request);

// "{name} returned {status}: {detail}" with the body's "message" (or, when
// it has none, "error") string, or "{name} returned {status}." without one.
std::string provider_status_error(const HttpResponse& response, std::string_view name);
// The status error of a failed answer, else the body as JSON.
std::expected<Json, std::string> read_provider_json(const HttpResponse& response,
                                                    std::string_view name);

// How a feature words the failures of a request whose answer is JSON.
struct AnswerRules {
  // The service's name in a status error; empty for the context's provider.
  std::string_view status_name;
  // Put before the client's reason when nothing was answered.
  std::string_view unsent_prefix;
  // Put before the reason when the answer is not JSON.
  std::string_view unreadable_prefix;
  // The message when the deadline has passed.
  std::string_view late;
  // An answer 204 is null rather than unreadable.
  bool no_content_is_null = false;
  // A non-empty "errors" list (GraphQL's form) fails with its messages
  // joined by "; ".
  bool errors_member_fails = false;
  // The feature's own message for a failed answer; nullopt (or none set)
  // gives the status error.
  std::function<std::optional<std::string>(const HttpResponse&)> status_message;
};

inline constexpr std::string_view unconfirmed_request_prefix =
    "Integration request could not be confirmed: ";

// Sends within the context's deadline: a failed status is the feature's
// message or the status error, and with `kept_bytes` the answer's size is
// added to it and an answer that takes it past max_paged_list_bytes is
// refused. The answer is handed back for its headers and body.
std::expected<HttpResponse, std::string> send_for_response(const IntegrationRequestContext& context,
                                                           const HttpRequest& request,
                                                           const AnswerRules& rules,
                                                           std::size_t* kept_bytes = nullptr);
// Sends and reads the answer as JSON. With `kept_bytes`, the answer's size
// is added to it, and an answer that takes it past max_paged_list_bytes is
// refused.
std::expected<Json, std::string> send_for_json(const IntegrationRequestContext& context,
                                               const HttpRequest& request,
                                               const AnswerRules& rules,
                                               std::size_t* kept_bytes = nullptr);
// A request with a JSON body of the given content type.
std::expected<Json, std::string> send_json_body(const IntegrationRequestContext& context,
                                                std::string_view method, const Url& url,
                                                const Json& body, std::string_view content_type,
                                                const AnswerRules& rules);

// A request with an optional JSON body: a list goes as a JSON Patch
// ("application/json-patch+json"), anything else as "application/json".
std::expected<Json, std::string> send_json(const IntegrationRequestContext& context,
                                           std::string_view method, const Url& url,
                                           const std::optional<Json>& body,
                                           const AnswerRules& rules);
// The issue side's request: the body (a JSON Patch list or an object) as
// JSON, the answer as JSON (null for 204), failures as one message.
std::expected<Json, std::string> send_integration_json(const IntegrationRequestContext& context,
                                                       std::string_view method, const Url& url,
                                                       const std::optional<Json>& body);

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

// How a list of many pages is asked for and when it ends.
struct PagingRule {
  std::size_t max_pages;
  // The query that asks for page `page` (from 1), after the feature's own.
  QueryPairs (*page_query)(std::size_t page);
  // The items are the answer's "value" (else the answer itself).
  bool items_in_value;
  // An answer of null is the end of the list.
  bool null_is_empty;
  // After a page: a Link header that names a next page (or names none)
  // decides, else a full page asks for another. Without it the list ends at
  // an empty page only.
  bool link_or_full_page;
  // A page equal to the one before fails with repeated_page_message.
  bool refuse_repeated_page;
  // The messages of an answer that is no list and of a list longer than
  // max_pages.
  std::string_view not_a_list;
  std::string_view too_many_pages;
};

// The issue side's rule for `provider`'s lists, from its service table:
// "per_page", "limit" and "page", or "$top" and "$skip" with the items in
// "value"; 100 to a page, up to max_result_pages.
PagingRule issue_paging(std::string_view provider);

// Every item of every page of a list, as JSON values.
std::expected<std::vector<Json>, std::string> fetch_pages(const IntegrationRequestContext& context,
                                                          const Url& list_url,
                                                          const PagingRule& paging,
                                                          const AnswerRules& rules,
                                                          const QueryPairs& extra = {});
// Every item of every page of a list by the issue side's rule.
std::expected<std::vector<Json>, std::string> fetch_all_pages(
    const IntegrationRequestContext& context, const Url& list_url);

}  // namespace quarn
