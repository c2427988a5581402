// Every request of the board features (import, discovery, card moves) goes
// through one context over the request client: a load deadline tested
// before each request, the boards' paging rule and their messages. The
// board address a user pastes is checked here before anything is built from
// it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "http/http_client.h"
#include "integrations/base_url.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/requests.h"

namespace quarn {

inline constexpr std::chrono::milliseconds board_load_deadline{50000};
inline constexpr std::chrono::milliseconds board_command_limit{65000};
inline constexpr std::size_t board_page_size = 100;
inline constexpr int board_max_pages = 20;

// What a board command is given besides its arguments; tests shorten the
// deadline and point GitHub at a stand-in.
struct BoardSettings {
  GitHubEndpoints endpoints;
  std::chrono::milliseconds deadline = board_load_deadline;
  HttpClientSettings client = board_client_settings;
};

struct BoardRequestContext {
  std::string provider;
  std::string base_url;  // normalised
  std::string username;
  std::string token;  // as given
  HttpClient client;
  std::chrono::steady_clock::time_point start;
  std::chrono::milliseconds deadline = board_load_deadline;
  GitHubEndpoints endpoints;

  // The request client's view of it: the deadline counts from `start`, and
  // a service whose token stays on its API sends only to `endpoints`.
  IntegrationRequestContext requests() const;
};

// A blank token, then the base URL: the checks before any board request.
std::expected<std::string, std::string> checked_board_base(const IntegrationAccount& account);
// The client and the start instant, taken now.
std::expected<BoardRequestContext, std::string> make_board_context(
    const IntegrationAccount& account, std::string normalized_base, const BoardSettings& settings);

// The path of `board_url` below the base's path, split at "/" and
// percent-decoded, when both share scheme, host and port and the board
// address carries no credentials.
std::expected<std::vector<std::string>, std::string> validate_board_url(std::string_view base_url,
                                                                        std::string_view board_url);
// The base a board address of this account is checked against. GitHub's
// boards live on its web origin whichever of its addresses the account uses.
std::string board_url_base(std::string_view provider, std::string_view normalized_base,
                           const GitHubEndpoints& endpoints);

std::expected<HttpRequest, std::string> build_board_request(const BoardRequestContext& context,
                                                            std::string_view method,
                                                            std::string_view url);
// With `kept_bytes`, the answer's size is added to it, and an answer that
// takes it past max_paged_list_bytes is refused.
std::expected<Json, std::string> send_board_request(const BoardRequestContext& context,
                                                    const HttpRequest& request,
                                                    std::size_t* kept_bytes = nullptr);
std::expected<Json, std::string> get_board_json(const BoardRequestContext& context,
                                                std::string_view url);
// Pages 1 to 20 of a list, 100 to a page; an empty page ends it, and the
// 20th must be empty.
std::expected<std::vector<Json>, std::string> fetch_board_pages(const BoardRequestContext& context,
                                                                std::string_view url,
                                                                const QueryPairs& extra);
// Sends a JSON body with the given content type.
std::expected<Json, std::string> send_board_json(const BoardRequestContext& context,
                                                 std::string_view method, std::string_view url,
                                                 const Json& body, std::string_view content_type);

inline constexpr std::string_view board_provider_unsupported = "Unsupported board provider.";
inline constexpr std::string_view no_board_token = "No token stored for this integration.";

}  // namespace quarn
