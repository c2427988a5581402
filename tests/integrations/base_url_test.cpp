/*
 * Covers how a configured integration address becomes the one that requests are sent to. GitHub
 * input is matched against a short list of accepted forms and mapped to endpoints, which tests can
 * swap for loopback ones; for other services, encoded segments are appended to the given address.
 * A last helper works the other way and takes owner and name from the end of a repository address.
 */
#include "integrations/base_url.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

constexpr std::string_view scheme_message =
    "The integration URL must start with http:// or https://.";
constexpr std::string_view github_message =
    "The GitHub integration URL must be https://github.com.";

TEST(ResolveGitHubApiBase, OnlyThePublicAddresses) {
  GitHubEndpoints stand_in{"http://127.0.0.1:9", "http://127.0.0.1:9",
                           "http://127.0.0.1:9/graphql"};
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"https://github.com", "https://api.github.com"},
      {" https://GitHub.COM/ ", "https://api.github.com"},
      {"https://www.github.com", "https://api.github.com"},
      {"https://api.github.com//", "https://api.github.com"},
      {"https://github.com/some-org", std::string(github_message)},
      {"http://github.com", std::string(github_message)},
      {"https://github.com:443", std::string(github_message)},
      {"https://github.example.com", std::string(github_message)},
      {"HTTPS://github.com", std::string(scheme_message)},
  };
  for (const Case& c : cases) {
    auto resolved = resolve_github_api_base(c.input);
    EXPECT_EQ(resolved.has_value() ? *resolved : resolved.error(), c.expected) << c.input;
  }
  // The address typed by the user is still the public one; passing the loopback address as input
  // would be refused.
  EXPECT_EQ(resolve_github_api_base("https://github.com", stand_in), "http://127.0.0.1:9")
      << "the acceptance rule stays; only the result comes from the endpoints";
}

TEST(LoopbackGitHubEndpoints, OnlyLoopbackHttpOrigins) {
  auto endpoints = loopback_github_endpoints("http://127.0.0.1:4000");
  ASSERT_TRUE(endpoints.has_value());
  EXPECT_EQ(endpoints->rest_root, "http://127.0.0.1:4000");
  EXPECT_EQ(endpoints->web_origin, "http://127.0.0.1:4000");
  EXPECT_EQ(endpoints->graphql_url, "http://127.0.0.1:4000/graphql");
  EXPECT_TRUE(loopback_github_endpoints("http://[::1]:4000/").has_value());
  EXPECT_TRUE(loopback_github_endpoints("http://localhost:4000").has_value());
  // Each entry breaks one condition: https, a public host, a private but not loopback address, a
  // path, credentials, and text that is no address. A lone closing slash, as in the ::1 case
  // above, is allowed.
  for (const char* refused : {"https://127.0.0.1:4000", "http://example.com", "http://10.0.0.1",
                              "http://127.0.0.1:4000/api", "http://u:p@127.0.0.1", "nonsense"}) {
    EXPECT_FALSE(loopback_github_endpoints(refused).has_value()) << refused;
  }
}

TEST(IntegrationUrlWithSegments, AppendsEncodedSegments) {
  // The ".." is dropped, so it cannot remove org. The result is parsed and written back, which
  // also lower-cases the host.
  EXPECT_EQ(integration_url_with_segments("https://Example.com/org/", {"a b", "c/d", ".."}),
            "https://example.com/org/a%20b/c%2Fd");
  // The segment goes in front of the existing query, and the default port disappears.
  EXPECT_EQ(integration_url_with_segments("https://h:443/x?view=1", {"y"}), "https://h/x/y?view=1");
  for (const char* refused : {"mailto:someone@example.com", "not a url", "/relative"}) {
    EXPECT_EQ(integration_url_with_segments(refused, {"x"}),
              std::unexpected(std::string("Invalid integration URL.")))
        << refused;
  }
}

TEST(FullNameFromRepositoryUrl, LastTwoPieces) {
  EXPECT_EQ(full_name_from_repository_url("https://api.github.com/repos/octo/hello/"),
            "octo/hello");
  EXPECT_EQ(full_name_from_repository_url("word"), "");
  EXPECT_EQ(full_name_from_repository_url("/word"), "/word");
  // Closing slashes go first, leaving "a", which is a single piece and gives nothing. In "a//b"
  // the last two pieces are an empty one and b, hence "/b".
  EXPECT_EQ(full_name_from_repository_url("a//"), "");
  EXPECT_EQ(full_name_from_repository_url("a//b"), "/b");
}

}  // namespace
}  // namespace quarn
