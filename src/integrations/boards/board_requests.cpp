/*
 * Guards and sends the requests of the board features. An account first passes checked_board_base,
 * whose result make_board_context turns into a context holding the client, the token and the start
 * time. Pasted addresses go through validate_board_url against the base that board_url_base picks.
 * The request functions then check their own address, take a request view from the context and add
 * the boards' answer rules. The start time in the context is shared state: all requests made with
 * one context use up the same deadline.
 */
#include "integrations/boards/board_requests.h"

#include "core/command.h"
#include "core/text.h"
#include "http/service_address.h"
#include "integrations/lenient_json.h"
#include "integrations/requests.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

constexpr std::string_view foreign_board = "The board URL must belong to the selected integration.";
constexpr std::string_view bad_encoding = "Invalid board URL encoding.";

std::expected<std::string, std::string> decode_board_segment(std::string_view segment) {
  // Decoding can succeed and still give bytes that are not text: "%FF" is refused by the UTF-8
  // test.
  auto decoded = percent_decode_strict(segment);
  if (!decoded || !is_valid_utf8(*decoded)) return std::unexpected(std::string(bad_encoding));
  return std::move(*decoded);
}

}  // namespace

std::expected<std::string, std::string> checked_board_base(const IntegrationAccount& account) {
  // Trimming is only for this test; make_board_context copies the token as given.
  if (trim(account.token).empty()) return std::unexpected(std::string(no_board_token));
  return normalize_integration_base_url(account.base_url);
}

std::expected<BoardRequestContext, std::string> make_board_context(
    const IntegrationAccount& account, std::string normalized_base, const BoardSettings& settings) {
  auto client = HttpClient::build(settings.client);
  if (!client) return std::unexpected(std::move(client.error()));
  // The clock starts here, so a context should be made just before its first request. One that is
  // kept and reused has already spent part of its deadline.
  return BoardRequestContext{
      account.provider,   std::move(normalized_base),       account.username,  account.token,
      std::move(*client), std::chrono::steady_clock::now(), settings.deadline, settings.endpoints};
}

std::expected<std::vector<std::string>, std::string> validate_board_url(
    std::string_view base_url, std::string_view board_url) {
  auto base = parse_url(base_url);
  // A bad base and a bad board address get different messages, so the user can tell a settings
  // problem from a pasting mistake.
  if (!base || !base->host) return std::unexpected(std::string(invalid_integration_url));
  auto board = parse_url(board_url);
  if (!board) return std::unexpected("Paste the full URL of the original board.");
  if ((board->scheme != "http" && board->scheme != "https") || !board->host)
    return std::unexpected(std::string(foreign_board));
  if (!same_origin(*base, *board) || has_credentials(*board))
    return std::unexpected(std::string(foreign_board));

  std::string_view base_path = base->path;
  while (base_path.ends_with('/')) base_path.remove_suffix(1);
  // The closing "/" makes the match stop at a whole segment: base path "/org" gives "/org/", which
  // "/organization/4" does not start with. A base at the root gives just "/".
  std::string prefix = std::string(base_path) + "/";
  if (!board->path.starts_with(prefix))
    return std::unexpected(
        "The board URL must belong to the configured organization or server path.");
  std::string_view rest = std::string_view(board->path).substr(prefix.size());
  while (rest.starts_with('/')) rest.remove_prefix(1);
  while (rest.ends_with('/')) rest.remove_suffix(1);

  std::vector<std::string> segments;
  std::size_t start = 0;
  // For base "/org", the path "/org/team/boards/4/" leaves "team/boards/4" and gives three
  // segments. A double slash in the middle gives an empty segment. When nothing is left, the loop
  // still runs once, so a successful result is never an empty list.
  while (true) {
    std::size_t end = rest.find('/', start);
    std::string_view piece =
        rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Decoding comes after splitting, so an encoded slash stays inside its segment: "a%2Fb/c"
    // gives "a/b" and "c", not three parts.
    QUARN_TRY(std::string decoded, decode_board_segment(piece));
    segments.push_back(std::move(decoded));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return segments;
}

std::string board_url_base(std::string_view provider, std::string_view normalized_base,
                           const GitHubEndpoints& endpoints) {
  const HostingService* service = hosting_service(provider);
  // The web origin is used only if the service also accepts this base as an API root. In all other
  // cases, an unknown provider included, the account's own base is returned.
  if (service != nullptr && service->token_stays_on_api &&
      service->api_root(normalized_base, endpoints))
    return endpoints.web_origin;
  return std::string(normalized_base);
}

// `token_scope` points at this object's `endpoints`, so the result must not outlive the context.
// The deadline is a fixed instant, `start` plus the allowance, so asking again for each request
// never extends it.
IntegrationRequestContext BoardRequestContext::requests() const {
  const HostingService* service = hosting_service(provider);
  bool scoped = service != nullptr && service->token_stays_on_api;
  return {.provider = provider,
          .username = username,
          .token = token,
          .client = client,
          .deadline = start + deadline,
          .token_scope = scoped ? &endpoints : nullptr};
}

namespace {

// Pages 1 to 20, 100 to a page, after the board's own query; an empty page
// ends the list, and the 20th must be empty.
QueryPairs board_page_query(std::size_t page) {
  // The page size goes out under two names because services differ: GitHub and GitLab read
  // "per_page", Gitea reads "limit".
  return {{"page", std::to_string(page)},
          {"per_page", std::to_string(board_page_size)},
          {"limit", std::to_string(board_page_size)}};
}

// A list can hold at most 19 full pages, or 1,900 items. A short page does not end it, so a list
// of 30 items takes two requests: one for the items and one that comes back empty.
constexpr PagingRule board_paging{
    .max_pages = board_max_pages,
    .page_query = board_page_query,
    .items_in_value = false,
    .null_is_empty = false,
    .link_or_full_page = false,
    .refuse_repeated_page = false,
    .not_a_list = "Expected a board list from the provider.",
    .too_many_pages =
        "Board exceeds the supported page limit; open the original board for the complete view."};

// The status_message lambda keeps a reference to `context`, so these rules must be used while it
// lives. The callers below build them afresh within each call.
AnswerRules board_answers(const BoardRequestContext& context) {
  return {.unsent_prefix = "Could not load board: ",
          .unreadable_prefix = "Invalid board response: ",
          .late = "Board is too large to load within the time limit.",
          .errors_member_fails = true,
          .status_message = [&context](const HttpResponse& response) -> std::optional<std::string> {
            const HostingService* service = hosting_service(context.provider);
            // Only a 404 from a service with its own wording gets a board message. Any other
            // status, or a service without that function, gives nullopt.
            if (response.status == 404 && service != nullptr && service->board_not_found != nullptr)
              return service->board_not_found(context);
            return std::nullopt;
          }};
}

// Functions that take an address as text pass it through here first, so a malformed one, or one
// carrying a user name or password, ends before a request exists.
std::expected<Url, std::string> board_address(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || has_credentials(*parsed))
    return std::unexpected(std::string(invalid_integration_url));
  return parsed;
}

}  // namespace

std::expected<HttpRequest, std::string> build_board_request(const BoardRequestContext& context,
                                                            std::string_view method,
                                                            std::string_view url) {
  QUARN_TRY(Url address, board_address(url));
  return build_service_request(context.requests(), method, address);
}

std::expected<Json, std::string> send_board_request(const BoardRequestContext& context,
                                                    const HttpRequest& request,
                                                    std::size_t* kept_bytes) {
  // The address is not checked again at this point; build_board_request did that when it made the
  // request.
  return send_for_json(context.requests(), request, board_answers(context), kept_bytes);
}

std::expected<Json, std::string> get_board_json(const BoardRequestContext& context,
                                                std::string_view url) {
  QUARN_TRY(HttpRequest request, build_board_request(context, "GET", url));
  return send_board_request(context, request);
}

std::expected<std::vector<Json>, std::string> fetch_board_pages(const BoardRequestContext& context,
                                                                std::string_view url,
                                                                const QueryPairs& extra) {
  // The address is parsed once, and fetch_pages gets it together with the paging rule and `extra`,
  // so callers need not add page numbers themselves.
  QUARN_TRY(Url address, board_address(url));
  return fetch_pages(context.requests(), address, board_paging, board_answers(context), extra);
}

std::expected<Json, std::string> send_board_json(const BoardRequestContext& context,
                                                 std::string_view method, std::string_view url,
                                                 const Json& body, std::string_view content_type) {
  QUARN_TRY(Url address, board_address(url));
  return send_json_body(context.requests(), method, address, body, content_type,
                        board_answers(context));
}

}  // namespace quarn
