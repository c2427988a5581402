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
  auto decoded = percent_decode_strict(segment);
  if (!decoded || !is_valid_utf8(*decoded)) return std::unexpected(std::string(bad_encoding));
  return std::move(*decoded);
}

}  // namespace

std::expected<std::string, std::string> checked_board_base(const IntegrationAccount& account) {
  if (trim(account.token).empty()) return std::unexpected(std::string(no_board_token));
  return normalize_integration_base_url(account.base_url);
}

std::expected<BoardRequestContext, std::string> make_board_context(
    const IntegrationAccount& account, std::string normalized_base, const BoardSettings& settings) {
  auto client = HttpClient::build(settings.client);
  if (!client) return std::unexpected(std::move(client.error()));
  return BoardRequestContext{
      account.provider,   std::move(normalized_base),       account.username,  account.token,
      std::move(*client), std::chrono::steady_clock::now(), settings.deadline, settings.endpoints};
}

std::expected<std::vector<std::string>, std::string> validate_board_url(
    std::string_view base_url, std::string_view board_url) {
  auto base = parse_url(base_url);
  if (!base || !base->host) return std::unexpected(std::string(invalid_integration_url));
  auto board = parse_url(board_url);
  if (!board) return std::unexpected("Paste the full URL of the original board.");
  if ((board->scheme != "http" && board->scheme != "https") || !board->host)
    return std::unexpected(std::string(foreign_board));
  if (!same_origin(*base, *board) || has_credentials(*board))
    return std::unexpected(std::string(foreign_board));

  std::string_view base_path = base->path;
  while (base_path.ends_with('/')) base_path.remove_suffix(1);
  std::string prefix = std::string(base_path) + "/";
  if (!board->path.starts_with(prefix))
    return std::unexpected(
        "The board URL must belong to the configured organization or server path.");
  std::string_view rest = std::string_view(board->path).substr(prefix.size());
  while (rest.starts_with('/')) rest.remove_prefix(1);
  while (rest.ends_with('/')) rest.remove_suffix(1);

  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    std::size_t end = rest.find('/', start);
    std::string_view piece =
        rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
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
  if (service != nullptr && service->token_stays_on_api &&
      service->api_root(normalized_base, endpoints))
    return endpoints.web_origin;
  return std::string(normalized_base);
}

std::expected<HttpRequest, std::string> build_board_request(const BoardRequestContext& context,
                                                            std::string_view method,
                                                            std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || has_credentials(*parsed))
    return std::unexpected(std::string(invalid_integration_url));
  // Such a token goes to the service's own API and nowhere else.
  const HostingService* service = hosting_service(context.provider);
  if (service != nullptr && service->token_stays_on_api) {
    std::string address = serialize_url(*parsed);
    const auto& api = context.endpoints;
    if (address != api.graphql_url && address != api.rest_root &&
        !address.starts_with(api.rest_root + "/"))
      return std::unexpected(std::string(invalid_integration_url));
  }
  return build_provider_request(method, *parsed, context.provider, context.username, context.token);
}

std::expected<Json, std::string> send_board_request(const BoardRequestContext& context,
                                                    const HttpRequest& request,
                                                    std::size_t* kept_bytes) {
  if (std::chrono::steady_clock::now() - context.start > context.deadline)
    return std::unexpected("Board is too large to load within the time limit.");
  auto response = context.client.send(request);
  if (!response) return std::unexpected("Could not load board: " + response.error());
  if (!response->succeeded()) {
    const HostingService* service = hosting_service(context.provider);
    if (response->status == 404 && service != nullptr && service->board_not_found != nullptr)
      return std::unexpected(service->board_not_found(context));
    return std::unexpected(provider_status_error(*response, context.provider));
  }
  if (kept_bytes != nullptr && !keep_page_bytes(*kept_bytes, response->body.size()))
    return std::unexpected(std::string(list_too_large_message));
  auto body = read_json_body(response->body);
  if (!body) return std::unexpected("Invalid board response: " + body.error());
  const Json* errors = json_member(*body, "errors");
  if (errors != nullptr && errors->is_array() && !errors->empty()) {
    std::string joined;
    for (std::size_t i = 0; i < errors->size(); ++i) {
      if (i > 0) joined += "; ";
      joined += json_text(json_member((*errors)[i], "message"));
    }
    return std::unexpected(std::move(joined));
  }
  return body;
}

std::expected<Json, std::string> get_board_json(const BoardRequestContext& context,
                                                std::string_view url) {
  QUARN_TRY(HttpRequest request, build_board_request(context, "GET", url));
  return send_board_request(context, request);
}

std::expected<std::vector<Json>, std::string> fetch_board_pages(const BoardRequestContext& context,
                                                                std::string_view url,
                                                                const QueryPairs& extra) {
  std::vector<Json> items;
  std::size_t kept_bytes = 0;
  for (int page = 1; page <= board_max_pages; ++page) {
    QUARN_TRY(HttpRequest request, build_board_request(context, "GET", url));
    QueryPairs query = extra;
    query.emplace_back("page", std::to_string(page));
    query.emplace_back("per_page", std::to_string(board_page_size));
    query.emplace_back("limit", std::to_string(board_page_size));
    append_query_pairs(request.url, query);
    QUARN_TRY(Json answer, send_board_request(context, request, &kept_bytes));
    if (!answer.is_array()) return std::unexpected("Expected a board list from the provider.");
    if (answer.empty()) return items;
    if (page == board_max_pages)
      return std::unexpected(
          "Board exceeds the supported page limit; open the original board for the complete "
          "view.");
    for (auto& item : answer) items.push_back(std::move(item));
  }
  return items;
}

std::expected<Json, std::string> send_board_json(const BoardRequestContext& context,
                                                 std::string_view method, std::string_view url,
                                                 const Json& body, std::string_view content_type) {
  QUARN_TRY(HttpRequest request, build_board_request(context, method, url));
  request.add_header("Content-Type", std::string(content_type));
  request.body = write_json(body);
  return send_board_request(context, request);
}

std::expected<Json, std::string> post_github_graphql(const BoardRequestContext& context,
                                                     std::string_view url, std::string_view query,
                                                     Json variables) {
  Json body{{"query", query}, {"variables", std::move(variables)}};
  return send_board_json(context, "POST", url, body, "application/json");
}

}  // namespace quarn
