/*
 * Checks the listing of issues across providers, from the request sent to the issues and the
 * cursor returned, and then the command wrapped around it. GitHub, GitLab and Gitea are read page
 * by page with a number as cursor. Azure needs two requests, a query for ids and then a read of
 * their details, and its cursor is the last id of the page. Later tests cover the order in which
 * bad input is refused, the wording of provider errors, and the command's time limit and cursor
 * argument.
 */
#include "integrations/issues/issue_list.h"

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "http/http_client.h"
#include "stand_in_account.h"
#include "support/command_harness.h"
#include "support/fake_shell.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

constexpr const char* token = "tok-issue-list";

// Writes `count` items numbered from 1, of which the first `pulls` also carry a pull_request key.
// The pull requests are part of `count`, not added to it.
std::string hosted_items(std::size_t count, std::size_t pulls) {
  std::string text = "[";
  for (std::size_t i = 1; i <= count; ++i) {
    if (i > 1) text += ',';
    std::string n = std::to_string(i);
    text += R"({"id":)" + n + R"(,"number":)" + n + R"(,"title":"t)" + n + "\"";
    if (i <= pulls) text += R"(,"pull_request":{"url":"u"})";
    text += "}";
  }
  return text + "]";
}

TEST(ListIssues, GitHubPageWithPullRequestsAndTheLinkDecision) {
  HttpStandIn server;
  const std::string first =
      "/issues?filter=all&state=all&sort=created&direction=desc&per_page=100&page=1";
  // Of 100 items 30 are pull requests, so 70 issues remain. The next cursor is still "2", because
  // the page counts as full by what was received. The address is registered with its whole query,
  // which pins the filter, the order and the page size as well.
  server.answer("GET", first, {200, hosted_items(100, 30)});
  auto page = list_issues("github", "https://github.com/", "", token, std::nullopt,
                          test::github_at(server));
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->issues.size(), 70u);
  EXPECT_EQ(page->next_cursor, "2");
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.target, first);
  EXPECT_EQ(seen.header("Authorization"), std::string("Bearer ") + token);
  EXPECT_EQ(seen.header("Accept"), "application/json");
  EXPECT_EQ(seen.header("User-Agent"), "Quarn");

  // The same full page, now with a Link header that names only a previous page. The header
  // decides, so the listing ends in spite of the 100 items.
  HttpStandIn linked;
  linked.answer("GET", "/issues",
                {200, hosted_items(100, 30), {{"Link", "<https://x?page=1>; rel=\"prev\""}}});
  auto last = list_issues("github", "https://github.com", "", token, "0", test::github_at(linked));
  ASSERT_TRUE(last) << last.error();
  EXPECT_FALSE(last->next_cursor);
}

TEST(ListIssues, GitLabAndGiteaPages) {
  HttpStandIn server;
  server.answer("GET", "/api/v4/issues", {200, R"([{"iid":1,"id":11,"state":"opened"}])"});
  // The cursor may have a leading plus: "+5" is read as 5 and sent as page=5.
  auto gitlab = list_issues("gitlab-self-hosted", server.url() + "/", "", token, "+5");
  ASSERT_TRUE(gitlab) << gitlab.error();
  EXPECT_FALSE(gitlab->next_cursor);
  // The id is joined from the provider as given and the global id 11, not the iid 1. GitLab's
  // "opened" is turned into the common "open".
  EXPECT_EQ(gitlab->issues.at(0).id, "gitlab-self-hosted:11");
  EXPECT_EQ(gitlab->issues.at(0).state, "open");
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.target,
            "/api/v4/issues?scope=all&state=all&order_by=created_at&sort=desc&per_page=100&page=5");
  EXPECT_EQ(seen.header("PRIVATE-TOKEN"), token);

  // Three items are far from a full page, so it is the Link header that announces page 3.
  server.answer("GET", "/api/v1/repos/issues/search",
                {200, hosted_items(3, 0), {{"Link", "<http://x?page=3>; rel=\"next\""}}});
  auto gitea = list_issues("gitea", server.url(), "", token, "2");
  ASSERT_TRUE(gitea) << gitea.error();
  EXPECT_EQ(gitea->next_cursor, "3");
  EXPECT_EQ(server.requests().at(1).target,
            "/api/v1/repos/issues/search?type=issues&state=all&limit=100&page=2");
  // The scheme differs by provider: Gitea gets the word "token", GitHub "Bearer", and GitLab a
  // header of its own.
  EXPECT_EQ(server.requests().at(1).header("Authorization"), std::string("token ") + token);
}

TEST(ListIssues, RefusalsInTheirOrder) {
  HttpStandIn server;
  server.answer("GET", "/api/v1/repos/issues/search", {200, R"({"items":[]})"});
  server.answer("GET", "/api/v4/issues", {401, R"({"message":"401 Unauthorized"})"});
  struct Case {
    const char* provider;
    std::string base;
    const char* token;
    std::optional<std::string> cursor;
    std::string expected;
  };
  // Many rows break more than one rule to show which is checked first. Row one has a blank token,
  // a bad cursor and a bad address, and the token is reported. The cursor comes next, then the
  // address. The cursor must fit in 64 unsigned bits: 18446744073709551616 is one too many, while
  // the number just below it is accepted and the address is refused instead. The last two rows are
  // sound input and fail on the provider's answer.
  const Case cases[] = {
      {"gitea", "nope", "   ", "x", "No token is stored for this integration."},
      {"gitea", "nope", token, "", "Invalid issue cursor."},
      {"gitea", server.url(), token, "-1", "Invalid issue cursor."},
      {"gitea", server.url(), token, " 1", "Invalid issue cursor."},
      {"gitea", server.url(), token, "+", "Invalid issue cursor."},
      {"gitea", server.url(), token, "18446744073709551616", "Invalid issue cursor."},
      {"gitea", "nope", token, "18446744073709551615",
       "The integration URL must start with http:// or https://."},
      {"bitbucket", server.url(), token, std::nullopt, "Unsupported integration provider."},
      {"github", server.url(), token, std::nullopt,
       "The GitHub integration URL must be https://github.com."},
      {"gitea", server.url(), token, std::nullopt,
       "Invalid issue list: error decoding response body"},
      {"gitlab", server.url(), token, std::nullopt,
       "gitlab returned 401 Unauthorized: 401 Unauthorized"},
  };
  for (const auto& c : cases) {
    auto page = list_issues(c.provider, c.base, "", c.token, c.cursor);
    ASSERT_FALSE(page) << c.expected;
    EXPECT_EQ(page.error(), c.expected);
  }
  // Only the last two rows reached the server; the refusals before them were made without a
  // request.
  EXPECT_EQ(server.request_count(), 2u);

  std::string closed = test::unreachable_origin();
  auto unreachable = list_issues("gitea", closed, "", token, std::nullopt);
  EXPECT_TRUE(unreachable.error().starts_with("Could not reach gitea: Failed to connect"))
      << unreachable.error();
}

// Lists ids downwards from `from`. The numbers are unsigned, so `count` must not be greater than
// `from` plus one, or the subtraction would wrap to a huge id.
std::string work_item_ids(std::uint64_t from, std::uint64_t count) {
  Json items = Json::array();
  for (std::uint64_t i = 0; i < count; ++i) items.push_back({{"id", from - i}});
  return Json{{"workItems", items}}.dump();
}

TEST(ListAzureIssues, QueryThenDetailsSortedByIdAndTheCursor) {
  HttpStandIn server;
  // The query asks for 101 ids, one more than a page holds. The answer runs from 300 down to 200:
  // the page takes 300 to 201, and the extra id only shows that more follow. The cursor is
  // therefore "201", the last id on the page.
  server.answer("POST", "/org/_apis/wit/wiql?api-version=7.1&%24top=101",
                {200, work_item_ids(300, 101)});
  // The details arrive as 250, 300, 299 and must come out in falling order. Ids for which no
  // details were returned are left out, so the page holds three issues and not 100.
  server.answer(
      "GET", "/org/_apis/wit/workitems",
      {200, R"({"value":[{"id":250,"fields":{"System.Title":"b"}},{"id":300},{"id":299}]})"});
  auto page = list_issues("azure-devops", server.url("/org/"), "", token, std::nullopt);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->next_cursor, "201");
  ASSERT_EQ(page->issues.size(), 3u);
  EXPECT_EQ(page->issues[0].number, 300u);
  EXPECT_EQ(page->issues[2].number, 250u);
  EXPECT_EQ(page->issues[0].web_url, server.url("/org/_workitems/edit/300"));

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(Json::parse(seen[0].body),
            (Json{{"query",
                   "SELECT [System.Id] FROM WorkItems WHERE [System.Id] > 0 ORDER BY [System.Id] "
                   "DESC"}}));
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  // No username was given, so "quarn" fills its place in the basic authorization. The next test
  // passes "me" and finds that name used instead.
  EXPECT_EQ(seen[0].header("Authorization"), basic_authorization("quarn", token));
  EXPECT_FALSE(seen[0].has_header("User-Agent"));
  std::string ids;
  // Builds the list from 300 down to 201 with encoded commas. Id 200, the extra one, must not be
  // asked for.
  for (int id = 300; id > 200; --id) ids += (ids.empty() ? "" : "%2C") + std::to_string(id);
  EXPECT_EQ(seen[1].target, "/org/_apis/wit/workitems?api-version=7.1&ids=" + ids);
}

TEST(ListAzureIssues, CursorConditionEmptyPageAndMissingLists) {
  HttpStandIn server;
  server.answer("POST", "/org/_apis/wit/wiql", {200, R"({"workItems":[]})"});
  // The cursor becomes an upper bound that is itself excluded, so an issue already shown as the
  // last of a page does not come back. With no ids found there is nothing to read in detail, and
  // the single request proves that this step is skipped.
  auto empty = list_issues("azure-devops", server.url("/org"), "me", token, "150");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->issues.empty());
  EXPECT_FALSE(empty->next_cursor);
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_NE(server.requests()[0].body.find("WHERE [System.Id] < 150 ORDER"), std::string::npos);
  EXPECT_EQ(server.requests()[0].header("Authorization"), basic_authorization("me", token));

  // Each base path on this one server stands for a different broken answer, so the cases do not
  // disturb each other.
  HttpStandIn broken;
  broken.answer("POST", "/o/_apis/wit/wiql", {200, R"({"count":0})"});
  EXPECT_EQ(list_issues("azure-devops", broken.url("/o"), "", token, std::nullopt).error(),
            "Azure DevOps returned no work item list.");
  // Exactly 100 ids arrive and the query succeeds, so the error has to come from the details
  // answer, which has no "value".
  broken.answer("POST", "/p/_apis/wit/wiql", {200, work_item_ids(100, 100)});
  broken.answer("GET", "/p/_apis/wit/workitems", {200, R"({"items":[]})"});
  EXPECT_EQ(list_issues("azure-devops", broken.url("/p"), "", token, std::nullopt).error(),
            "Azure DevOps returned no work item details.");
  // The plain text "down" is not repeated in the message, which gives only the status.
  broken.answer("POST", "/q/_apis/wit/wiql", {503, "down", {}, "text/plain"});
  EXPECT_EQ(list_issues("azure-devops", broken.url("/q"), "", token, std::nullopt).error(),
            "Azure DevOps returned 503 Service Unavailable.");
  // A success status with a body that is not JSON gets a message of its own, different from that
  // for valid JSON without the list.
  broken.answer("POST", "/r/_apis/wit/wiql", {200, "not json", {}, "text/plain"});
  EXPECT_EQ(list_issues("azure-devops", broken.url("/r"), "", token, std::nullopt).error(),
            "Invalid Azure DevOps issue response: error decoding response body");
}

TEST(ListIntegrationIssuesCommand, OuterLimitStopsOnlyTheWaiting) {
  HttpStandIn server;
  // The answer is held back for 1500 ms, between the two limits used below: 100 ms runs out first,
  // 10000 ms does not.
  server.answer("GET", "/api/v4/issues",
                {200, "[]", {}, "application/json", std::chrono::milliseconds(1500)});
  test::CommandHarness harness;
  Json args = {
      {"provider", "gitlab"}, {"baseUrl", server.url()}, {"username", ""}, {"token", token}};
  CommandContext call{"list_integration_issues", args, false, harness.state(), harness.shell()};
  auto answer = list_integration_issues_command(call, {}, std::chrono::milliseconds(100));
  ASSERT_FALSE(answer);
  // The text speaks of 35 seconds although this call waited 100 ms; the wording is fixed and does
  // not follow the limit passed in.
  EXPECT_EQ(answer.error(), "The issue API did not respond within 35 seconds.");

  // The same context is used again after the timeout, and the command still completes, so giving
  // up on one call does not spoil the next.
  auto in_time = list_integration_issues_command(call, {}, std::chrono::milliseconds(10000));
  ASSERT_TRUE(in_time) << in_time.error();
  EXPECT_EQ(in_time->dump(), R"({"issues":[],"nextCursor":null})");
}

TEST(ListIntegrationIssuesCommand, CursorArgumentForms) {
  test::CommandHarness harness;
  // The blank token marks how far a call gets. The number 2 as cursor fails while the arguments
  // are read, before the token is looked at.
  Json args = {
      {"provider", "gitlab"}, {"baseUrl", "x"}, {"username", ""}, {"token", " "}, {"cursor", 2}};
  EXPECT_TRUE(harness.call("list_integration_issues", args)
                  .error()
                  .starts_with("invalid args `cursor` for command `list_integration_issues`"));
  // A null cursor is read like a missing one, so the call gets past the arguments and is stopped
  // by the blank token.
  args["cursor"] = nullptr;
  EXPECT_EQ(harness.call("list_integration_issues", args).error(),
            "No token is stored for this integration.");
}

}  // namespace
}  // namespace quarn
