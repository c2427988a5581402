/*
 * Runs a table of typed-in addresses through normalize_integration_base_url and expects either the
 * cleaned text or the one fixed refusal. Host case, port and query come back untouched, because no
 * URL parsing takes place.
 */
#include "http/service_address.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

constexpr std::string_view scheme_message =
    "The integration URL must start with http:// or https://.";

TEST(NormalizeIntegrationBaseUrl, TrimsAndChecksOnlyTheScheme) {
  struct Case {
    std::string input;
    std::string expected;  // empty: refused
  };
  const Case cases[] = {
      {"  https://example.com/a//  ", "https://example.com/a"},
      {"\xE2\x80\x83https://example.com/\t\n", "https://example.com"},
      {"http://localhost:8080/path?q=1", "http://localhost:8080/path?q=1"},
      {"https://Example.COM/Org", "https://Example.COM/Org"},
      {"https://", ""},
      {"http://", ""},
      {"", ""},
      {"   ", ""},
      {"ftp://example.com", ""},
      {"HTTPS://example.com", ""},
      {"javascript:alert(1)", ""},
  };
  for (const Case& c : cases) {
    auto normalized = normalize_integration_base_url(c.input);
    if (c.expected.empty()) {
      EXPECT_EQ(normalized, std::unexpected(std::string(scheme_message))) << c.input;
    } else {
      EXPECT_EQ(normalized, c.expected) << c.input;
    }
  }
}

}  // namespace
}  // namespace quarn
