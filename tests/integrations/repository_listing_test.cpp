#include "integrations/repository_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "integrations/requests.h"
#include "integrations/services/azure_devops/azure_devops.h"
#include "integrations/services/gitea/gitea.h"
#include "integrations/services/github/github.h"
#include "integrations/services/gitlab/gitlab.h"
#include "support/git_fixture.h"
#include "support/http_stand_in.h"
#include "support/quarn_invoke.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

constexpr std::string_view secret_token = "tok-93b1-secret";

HttpClient integration_client() { return *build_integration_client(); }

std::string hub_records(std::size_t count, std::size_t first = 0) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    std::string n = std::to_string(first + i);
    if (i > 0) text += ',';
    text += R"({"id":)" + n + R"(,"name":"r)" + n + R"(","full_name":"o/r)" + n +
            R"(","clone_url":"https://h/o/r)" + n + R"(.git","private":true})";
  }
  return text + "]";
}

std::string gitlab_records(std::size_t count, std::size_t first = 0) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    std::string n = std::to_string(first + i);
    if (i > 0) text += ',';
    text += R"({"id":)" + n + R"(,"name":"p)" + n + R"(","path_with_namespace":"g/p)" + n +
            R"(","http_url_to_repo":"https://h/g/p)" + n + R"(.git","visibility":"private"})";
  }
  return text + "]";
}

std::vector<std::string> targets(const HttpStandIn& server) {
  std::vector<std::string> seen;
  for (const auto& request : server.requests()) seen.push_back(request.target);
  return seen;
}

TEST(ListGitHubRepositories, PagesOfHundredUntilAShortOne) {
  HttpStandIn server;
  server.answer("GET", "/user/repos?per_page=100&page=1&sort=updated&direction=desc",
                {200, hub_records(100)});
  server.answer("GET", "/user/repos?per_page=100&page=2&sort=updated&direction=desc", {200, "[]"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  auto listed = list_github_repositories(integration_client(), "https://github.com",
                                         std::string(secret_token), endpoints);
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 100u);
  EXPECT_EQ(listed->at(99).full_name, "o/r99");
  EXPECT_TRUE(listed->at(0).is_private);
  auto first = server.requests().at(0);
  EXPECT_EQ(first.header("User-Agent"), "Quarn");
  EXPECT_EQ(first.header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(first.header("Authorization"), "Bearer " + std::string(secret_token));
  EXPECT_EQ(first.header("X-GitHub-Api-Version"), "2026-03-10");
  EXPECT_EQ(server.request_count(), 2u);
}

TEST(ListGitLabRepositories, FollowsTheNextPageHeader) {
  HttpStandIn server;
  const std::string query =
      "/api/v4/projects?membership=true&order_by=last_activity_at&sort=desc"
      "&per_page=100&page=";
  server.answer("GET", query + "1", {200, gitlab_records(2), {{"X-Next-Page", "5"}}});
  server.answer("GET", query + "5", {200, gitlab_records(1, 2), {{"x-next-page", "later"}}});
  server.answer("GET", query + "6", {200, gitlab_records(1, 3), {{"x-next-page", ""}}});
  auto listed =
      list_gitlab_repositories(integration_client(), server.url(), std::string(secret_token));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->size(), 4u);
  EXPECT_EQ(targets(server), (std::vector<std::string>{query + "1", query + "5", query + "6"}));
  EXPECT_EQ(server.requests().at(0).header("PRIVATE-TOKEN"), secret_token);
  EXPECT_FALSE(server.requests().at(0).has_header("Authorization"));

  HttpStandIn backwards;
  backwards.answer("GET", query + "1", {200, gitlab_records(1), {{"X-Next-Page", "+1"}}});
  EXPECT_EQ(
      list_gitlab_repositories(integration_client(), backwards.url(), std::string(secret_token)),
      std::unexpected(std::string(repeated_page_message)));
  EXPECT_EQ(backwards.request_count(), 1u);
}

TEST(ListGiteaRepositories, ShortPagesGoOnWhileLinkAsksForMore) {
  HttpStandIn server;
  const std::string query = "/api/v1/user/repos?limit=100&page=";
  const std::string next = "<" + server.url("/api/v1/user/repos?page=2") + ">; rel=\"next\"";
  server.answer("GET", query + "1&sort=updated", {200, hub_records(50), {{"Link", next}}});
  server.answer("GET", query + "2&sort=updated", {200, hub_records(50, 50), {{"Link", next}}});
  server.answer("GET", query + "3&sort=updated",
                {200, hub_records(7, 100), {{"Link", "<x>; rel=\"prev\""}}});
  auto listed =
      list_gitea_repositories(integration_client(), server.url(), std::string(secret_token));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->size(), 107u);
  EXPECT_EQ(server.request_count(), 3u);
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "token " + std::string(secret_token));
}

TEST(ListAzureRepositories, OneRequestInTheAnswerOrder) {
  HttpStandIn server;
  server.answer("GET", "/org/_apis/git/repositories?api-version=7.1",
                {200, R"({"count":2,"value":[)"
                      R"({"id":"b","name":"two","project":{"name":"P"},"remoteUrl":"https://r2"},)"
                      R"({"id":"a","name":"one","project":{"name":"Q"}}]})"});
  auto listed = list_azure_repositories(integration_client(), server.url("/org"), " me ",
                                        std::string(secret_token));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(listed->at(0).full_name, "P/two");
  EXPECT_EQ(listed->at(1).full_name, "Q/one");
  EXPECT_EQ(server.requests().at(0).header("Authorization"),
            basic_authorization(" me ", std::string(secret_token)));
}

TEST(RepositoryListers, FailureTexts) {
  HttpStandIn server;
  server.answer("GET", "/user/repos", {200, R"([{"id":1,"name":"n","full_name":"o/n"}])"});
  server.answer("GET", "/api/v1/user/repos", {404, R"({"message":"user not found"})"});
  server.answer("GET", "/api/v4/projects", {200, R"({"id":1})"});
  server.answer("GET", "/_apis/git/repositories", {203, "<html>sign in</html>"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  std::string closed = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  HttpClient client = integration_client();
  std::string t(secret_token);

  EXPECT_EQ(list_github_repositories(client, "https://github.com", t, endpoints),
            std::unexpected(std::string(
                "GitHub returned an unreadable repository list: error decoding response body")));
  EXPECT_EQ(list_gitea_repositories(client, server.url(), t),
            std::unexpected(std::string("Gitea returned 404 Not Found: user not found")));
  EXPECT_EQ(list_gitlab_repositories(client, server.url(), t),
            std::unexpected(std::string(
                "GitLab returned an unreadable repository list: error decoding response body")));
  EXPECT_EQ(list_azure_repositories(client, server.url(), "quarn", t),
            std::unexpected(std::string("Azure DevOps returned an unreadable repository list: "
                                        "error decoding response body")));
  EXPECT_EQ(list_github_repositories(client, "https://gitlab.com", t, endpoints),
            std::unexpected(std::string("The GitHub integration URL must be https://github.com.")));
  EXPECT_EQ(list_gitea_repositories(client, "http://user:pass@127.0.0.1", t),
            std::unexpected(std::string("Invalid integration URL.")));

  auto unreachable = list_gitlab_repositories(client, closed, t);
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_TRUE(unreachable.error().starts_with("Could not reach GitLab: ")) << unreachable.error();
  auto not_a_url = list_gitea_repositories(client, "http://bad host", t);
  ASSERT_FALSE(not_a_url.has_value());
  EXPECT_TRUE(not_a_url.error().starts_with("Could not reach Gitea: ")) << not_a_url.error();
  EXPECT_EQ(unreachable.error().find(secret_token), std::string::npos);
}

// The command through quarn-invoke, with a stand-in secret-tool first on
// PATH that answers lookups from files named after the key.
class ListIntegrationRepositories : public ::testing::Test {
 protected:
  void store(const std::string& key, const std::string& username) {
    test::write_file(
        keyring_.path(), key,
        write_json(Json{
            {"username", username}, {"password", std::string(secret_token)}, {"mode", "token"}}));
  }
  test::EnvChanges env(const std::string& github_url = "") const {
    test::EnvChanges changes{{"PATH", secret_tool_.path_with_it_first()},
                             {"STUB_DIR", keyring_.path()}};
    if (!github_url.empty()) changes.emplace_back("QUARN_INVOKE_GITHUB_URL", github_url);
    return changes;
  }
  std::string looked_up() const { return test::read_file(keyring_.join("looked-up")); }

  test::TempDir keyring_;
  test::StandInProgram secret_tool_{"secret-tool",
                                    "[ \"$1\" = lookup ] || exit 3\n"
                                    "key=\"$6\"\n"
                                    "printf '%s\\n' \"$key\" >> \"$STUB_DIR/looked-up\"\n"
                                    "[ -f \"$STUB_DIR/$key\" ] || exit 1\n"
                                    "cat \"$STUB_DIR/$key\""};
};

TEST_F(ListIntegrationRepositories, ListsThroughTheStoredToken) {
  HttpStandIn server;
  server.answer("GET", "/user/repos", {200, hub_records(1)});
  server.answer("GET", "/api/v4/projects", {200, gitlab_records(1)});
  store("integration:github", "");
  store("integration:gitlab-self-hosted", "");
  auto github = test::invoke_quarn("list_integration_repositories",
                                   {{"provider", "github"}, {"baseUrl", "https://github.com/"}},
                                   env(server.url()));
  ASSERT_TRUE(github.has_value()) << github.error();
  EXPECT_EQ(write_json(*github),
            R"([{"id":"0","name":"r0","fullName":"o/r0","description":"","cloneUrl":)"
            R"("https://h/o/r0.git","sshUrl":"","webUrl":"","updatedAt":"","private":true}])");
  auto gitlab = test::invoke_quarn("list_integration_repositories",
                                   {{"provider", "gitlab-self-hosted"},
                                    {"baseUrl", " " + server.url() + "/ "},
                                    {"accountId", "ignored value"}},
                                   env());
  ASSERT_TRUE(gitlab.has_value()) << gitlab.error();
  EXPECT_EQ(gitlab->at(0).at("fullName"), "g/p0");
  EXPECT_EQ(looked_up(), "integration:github\nintegration:gitlab-self-hosted\n");
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer " + std::string(secret_token));
}

TEST_F(ListIntegrationRepositories, AzureAccountsAndTheirUser) {
  HttpStandIn server;
  server.answer("GET", "/_apis/git/repositories",
                {200, R"({"value":[{"id":"i","name":"r","project":{"name":"P"}}]})"});
  store("integration:azure-devops:contoso-1", "   ");
  store("integration:azure-devops", " me ");
  auto listed = test::invoke_quarn(
      "list_integration_repositories",
      {{"provider", "azure-devops"}, {"baseUrl", server.url()}, {"accountId", "contoso-1"}}, env());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->at(0).at("fullName"), "P/r");
  for (const char* id : {"default", ""}) {
    auto by_default = test::invoke_quarn(
        "list_integration_repositories",
        {{"provider", "azure-devops"}, {"baseUrl", server.url()}, {"accountId", id}}, env());
    ASSERT_TRUE(by_default.has_value()) << by_default.error();
  }
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].header("Authorization"),
            basic_authorization("quarn", std::string(secret_token)))
      << "a blank stored user name is the user quarn";
  EXPECT_EQ(seen[1].header("Authorization"), basic_authorization(" me ", std::string(secret_token)))
      << "a stored user name is sent untrimmed";
  EXPECT_EQ(
      looked_up(),
      "integration:azure-devops:contoso-1\nintegration:azure-devops\nintegration:azure-devops\n");
}

TEST_F(ListIntegrationRepositories, MessagesInTheirOrder) {
  store("integration:unknown", "");
  store("integration:github", "");
  struct Case {
    const char* name;
    Json args;
    std::string expected;
  };
  const Case cases[] = {
      {"invalid_account_id",
       {{"provider", "azure-devops"}, {"baseUrl", "x"}, {"accountId", std::string(81, 'a')}},
       "Invalid integration account identifier."},
      {"account_id_with_dot",
       {{"provider", "azure-devops"}, {"baseUrl", "x"}, {"accountId", "a.b"}},
       "Invalid integration account identifier."},
      {"nothing_stored_before_unsupported",
       {{"provider", "GitHub"}, {"baseUrl", "x"}},
       "No token is stored for this integration."},
      {"base_url_after_token",
       {{"provider", "unknown"}, {"baseUrl", "ftp://x"}},
       "The integration URL must start with http:// or https://."},
      {"unsupported_after_token",
       {{"provider", "unknown"}, {"baseUrl", "https://x"}},
       "Unsupported integration provider."},
      {"github_address",
       {{"provider", "github"}, {"baseUrl", "https://github.com/org"}},
       "The GitHub integration URL must be https://github.com."},
      {"missing_provider",
       {{"baseUrl", "x"}},
       "invalid args `provider` for command `list_integration_repositories`: command "
       "list_integration_repositories missing required key provider"},
      {"account_id_not_text",
       {{"provider", "github"}, {"baseUrl", "x"}, {"accountId", 5}},
       "invalid args `accountId` for command `list_integration_repositories`: invalid type: "
       "integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    auto answer = test::invoke_quarn("list_integration_repositories", c.args, env());
    EXPECT_EQ(answer, std::unexpected(c.expected)) << c.name;
  }
}

TEST_F(ListIntegrationRepositories, GitHubStandInOnlyOnLoopback) {
  store("integration:github", "");
  for (const char* refused : {"http://example.com", "https://127.0.0.1:1"}) {
    auto result = test::run_quarn_invoke("list_integration_repositories",
                                         R"({"provider":"github","baseUrl":"https://github.com"})",
                                         env(refused));
    EXPECT_EQ(result.exit_code, 2) << refused;
    EXPECT_NE(result.err.find("QUARN_INVOKE_GITHUB_URL"), std::string::npos) << result.err;
  }
  // Without the variable GitHub is the public host, which the test proxy
  // keeps out of reach: the request fails at once, and the token is in no text.
  auto offline =
      test::run_quarn_invoke("list_integration_repositories",
                             R"({"provider":"github","baseUrl":"https://github.com"})", env());
  EXPECT_EQ(offline.exit_code, 1);
  EXPECT_TRUE(offline.err.starts_with("Could not reach GitHub: ")) << offline.err;
  EXPECT_EQ(offline.err.find(secret_token), std::string::npos);
}

}  // namespace
}  // namespace quarn
