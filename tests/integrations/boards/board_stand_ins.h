// What the board tests share: accounts and request contexts pointed at a
// stand-in, and GitHub's GraphQL endpoint answered by the fragment of the
// query that names what is asked.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "integrations/boards/board_requests.h"
#include "integrations/issues/stand_in_account.h"
#include "support/http_stand_in.h"

namespace quarn::test {

inline IntegrationAccount board_account(const char* provider, std::string base) {
  return {provider, std::move(base), "", "tok-boards"};
}

inline BoardSettings board_settings(const HttpStandIn& server) {
  return {.endpoints = github_at(server)};
}

inline BoardRequestContext board_context(const char* provider, const HttpStandIn& server,
                                         std::string base = "") {
  if (base.empty()) base = server.url();
  auto context = make_board_context(board_account(provider, base), base, board_settings(server));
  return std::move(*context);
}

// One field of every element, in order: card ids, card numbers, board
// addresses.
template <typename Item, typename Field>
std::vector<Field> each(const std::vector<Item>& items, Field Item::*field) {
  std::vector<Field> values;
  for (const auto& item : items) values.push_back(item.*field);
  return values;
}

// Routes each GraphQL post to the first route whose fragment its query
// contains; the route gets the variables.
struct GraphqlRoute {
  std::string fragment;
  std::function<Json(const Json& variables)> answer;
};

inline void serve_graphql(HttpStandIn& server, std::vector<GraphqlRoute> routes) {
  server.answer_with([routes = std::move(routes)](const RecordedRequest& request) {
    if (request.path != "/graphql") return StandInAnswer{404, R"({"message":"Not Found"})"};
    Json body = Json::parse(request.body);
    std::string query = body["query"].get<std::string>();
    for (const auto& route : routes) {
      if (query.find(route.fragment) != std::string::npos)
        return StandInAnswer{200, route.answer(body["variables"]).dump()};
    }
    return StandInAnswer{200, R"({"errors":[{"message":"unrouted query"}]})"};
  });
}

// The bodies of the GraphQL posts, in order.
inline std::vector<Json> graphql_bodies(const HttpStandIn& server) {
  std::vector<Json> bodies;
  for (const auto& request : server.requests()) {
    if (request.path == "/graphql") bodies.push_back(Json::parse(request.body));
  }
  return bodies;
}

}  // namespace quarn::test
