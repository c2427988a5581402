// What the issue tests share: an account on a stand-in, GitHub pointed at a
// stand-in, and an origin nothing answers on.
#pragma once

#include <string>

#include "integrations/base_url.h"
#include "integrations/provider.h"
#include "support/http_stand_in.h"

namespace quarn::test {

inline IntegrationAccount stand_in_account(const char* provider, std::string base) {
  return {provider, std::move(base), "", "tok-issues"};
}

inline GitHubEndpoints github_at(const HttpStandIn& server) {
  return {server.url(), server.url(), server.url("/graphql")};
}

inline std::string unreachable_origin() {
  return "http://127.0.0.1:" + std::to_string(closed_loopback_port());
}

}  // namespace quarn::test
