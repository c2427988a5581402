#include "integrations/boards/board_requests.h"

#include <gtest/gtest.h>

#include "board_stand_ins.h"
#include "integrations/services/github/github.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

struct UrlCase {
  const char* name;
  const char* base;
  const char* board;
  std::vector<std::string> segments;  // empty: expect `message`
  const char* message = "";
};

class ValidateBoardUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ValidateBoardUrl, SegmentsOrMessage) {
  const auto& c = GetParam();
  auto segments = validate_board_url(c.base, c.board);
  // An empty list marks a case that must fail. The root path does not clash with this: it yields a
  // list with one empty segment, which is not an empty list.
  if (c.segments.empty()) {
    ASSERT_FALSE(segments) << c.name;
    EXPECT_EQ(segments.error(), c.message);
  } else {
    ASSERT_TRUE(segments) << segments.error();
    EXPECT_EQ(*segments, c.segments);
  }
}

constexpr const char* foreign = "The board URL must belong to the selected integration.";
constexpr const char* outside =
    "The board URL must belong to the configured organization or server path.";
constexpr const char* encoding = "Invalid board URL encoding.";

// The base path is taken off first: with base /acme/ the board path /acme/Web/_boards/... starts
// at Web, and its closing slash adds no segment. Splitting comes before decoding, so a%2Fb is the
// one segment a/b, while a//b keeps an empty one in the middle. The base has to match whole
// segments, which is why /acme-labs/x is not under /acme. %E9 is valid hex but a lone byte that is
// no UTF-8, and fails like a cut escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateBoardUrl,
    ::testing::Values(
        UrlCase{"decoded_space",
                "https://dev.azure.com/acme/",
                "https://dev.azure.com/acme/Web/_boards/board/t/Web%20Team/Stories/",
                {"Web", "_boards", "board", "t", "Web Team", "Stories"}},
        UrlCase{"query_and_fragment_ignored",
                "https://gl.example",
                "https://gl.example/a/-/boards/5?x=1#y",
                {"a", "-", "boards", "5"}},
        UrlCase{"encoded_slash_stays_one_segment",
                "https://gl.example",
                "https://gl.example/a%2Fb/c",
                {"a/b", "c"}},
        UrlCase{"double_slash_gives_empty_segment",
                "https://gl.example",
                "https://gl.example/a//b",
                {"a", "", "b"}},
        UrlCase{"explicit_default_port_same_origin",
                "https://gl.example",
                "https://gl.example:443/a",
                {"a"}},
        UrlCase{"root_board_path", "https://gl.example", "https://gl.example/", {""}},
        UrlCase{"other_port", "https://gl.example", "https://gl.example:8443/a", {}, foreign},
        UrlCase{"http_against_https", "https://gl.example", "http://gl.example/a", {}, foreign},
        UrlCase{"other_host", "https://gl.example", "https://evil.example/a", {}, foreign},
        UrlCase{
            "user_name_before_host", "https://gl.example", "https://me@gl.example/a", {}, foreign},
        UrlCase{"other_scheme", "https://gl.example", "ftp://gl.example/a", {}, foreign},
        UrlCase{"mail_address", "https://gl.example", "mailto:me@gl.example", {}, foreign},
        UrlCase{"not_absolute",
                "https://gl.example",
                "/a/-/boards/5",
                {},
                "Paste the full URL of the original board."},
        UrlCase{
            "base_unparsable", "https://", "https://gl.example/a", {}, "Invalid integration URL."},
        UrlCase{"sibling_path",
                "https://gl.example/acme",
                "https://gl.example/acme-labs/x",
                {},
                outside},
        UrlCase{"board_equal_to_base",
                "https://gl.example/acme",
                "https://gl.example/acme",
                {},
                outside},
        UrlCase{"cut_escape", "https://gl.example", "https://gl.example/a%4", {}, encoding},
        UrlCase{"bad_hex", "https://gl.example", "https://gl.example/a%zz", {}, encoding},
        UrlCase{"not_utf8", "https://gl.example", "https://gl.example/%E9", {}, encoding}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoardUrlBase, GitHubBoardsLiveOnTheWebOriginWhicheverAddressTheAccountUses) {
  GitHubEndpoints endpoints;
  for (const char* base :
       {"https://github.com", "https://www.github.com", "https://api.github.com"})
    EXPECT_EQ(board_url_base("github", base, endpoints), "https://github.com") << base;
  // The mapping needs both the github provider and one of GitHub's own addresses; a self-hosted
  // address, or api.github.com under gitlab, comes back unchanged.
  EXPECT_EQ(board_url_base("github", "https://git.example", endpoints), "https://git.example");
  EXPECT_EQ(board_url_base("gitlab", "https://api.github.com", endpoints),
            "https://api.github.com");
}

TEST(SendBoardRequest, ProviderAuthorisationAndMessages) {
  HttpStandIn server;
  server.answer("GET", "/ok", {200, R"({"a":1})"});
  // The target /ok is served, so a message that reports 302 means the redirect was not followed.
  server.answer("GET", "/moved", {302, "", {{"Location", "/ok"}}});
  server.answer("GET", "/empty", {204, ""});
  server.answer("GET", "/denied", {403, R"({"message":"Forbidden here"})"});
  // Status 200 with both data and errors: the errors win. The middle entry has no message and
  // contributes an empty string, hence the two semicolons in the joined text.
  server.answer(
      "POST", "/graphql",
      {200, R"({"data":{"x":1},"errors":[{"message":"one"},{"path":[]},{"message":"two"}]})"});

  auto gitlab = test::board_context("gitlab-self-hosted", server);
  EXPECT_EQ(*get_board_json(gitlab, server.url("/ok")), Json::parse(R"({"a":1})"));
  EXPECT_EQ(server.requests().at(0).header("PRIVATE-TOKEN"), "tok-boards");
  EXPECT_EQ(server.requests().at(0).header("User-Agent"), "Quarn");
  EXPECT_EQ(server.requests().at(0).header("Accept"), "application/json");
  EXPECT_EQ(get_board_json(gitlab, server.url("/moved")).error(),
            "gitlab-self-hosted returned 302 Found.");
  EXPECT_TRUE(
      get_board_json(gitlab, server.url("/empty")).error().starts_with("Invalid board response: "));
  EXPECT_EQ(get_board_json(gitlab, server.url("/denied")).error(),
            "gitlab-self-hosted returned 403 Forbidden: Forbidden here");

  // Azure takes the token as the password of basic authorisation, under the fixed name quarn; the
  // account's own username is empty here.
  auto azure = test::board_context("azure-devops", server);
  ASSERT_TRUE(get_board_json(azure, server.url("/ok")));
  EXPECT_EQ(server.requests().back().header("Authorization"),
            basic_authorization("quarn", "tok-boards"));
  auto gitea = test::board_context("gitea", server);
  ASSERT_TRUE(get_board_json(gitea, server.url("/ok")));
  EXPECT_EQ(server.requests().back().header("Authorization"), "token tok-boards");

  auto github = test::board_context("github", server, "https://github.com");
  EXPECT_EQ(post_github_graphql(github, server.url("/graphql"), "q", Json::object()).error(),
            "one; ; two");
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-boards");
  EXPECT_EQ(Json::parse(server.requests().back().body),
            Json::parse(R"({"query":"q","variables":{}})"));
  // A GitHub token is sent to GitHub's API only.
  EXPECT_EQ(get_board_json(github, "https://gl.example/api/v4/projects").error(),
            "Invalid integration URL.");
}

TEST(SendBoardRequest, DeadlineAndTransport) {
  HttpStandIn server;
  server.answer("GET", "/ok", {200, "[]"});
  auto context = test::board_context("gitlab", server);
  context.start -= std::chrono::milliseconds(50200);
  EXPECT_EQ(get_board_json(context, server.url("/ok")).error(),
            "Board is too large to load within the time limit.");
  EXPECT_EQ(server.request_count(), 0u);

  // A fresh context, since the first has used up its time and would report the deadline instead of
  // the transport failure.
  auto closed = test::board_context("gitlab", server);
  EXPECT_TRUE(get_board_json(closed, test::unreachable_origin() + "/ok")
                  .error()
                  .starts_with("Could not load board: "));
}

TEST(SendBoardRequest, GiteaNotFoundIsExplainedByTheSwaggerProbe) {
  constexpr const char* no_api =
      "This Gitea server publishes no Projects/Columns API. Boards can exist in the web interface "
      "but cannot be imported with an API token. Open the original board.";
  constexpr const char* unknown =
      "Gitea returned 404 for this board. Check the board URL and token access; the server may "
      "not support the Projects/Columns API.";
  struct Case {
    const char* name;
    StandInAnswer swagger;
    const char* message;
  };
  // Only a readable paths object without a columns path shows that the interface is absent. A
  // paths array, a failing probe or a body that is not JSON settles nothing, and the more cautious
  // message is given.
  const Case cases[] = {
      {"paths_without_columns", {200, R"({"paths":{"/repos/{owner}/{repo}":{}}})"}, no_api},
      {"paths_with_columns",
       {200, R"({"paths":{"/repos/{owner}/{repo}/projects/{id}/columns":{}}})"},
       unknown},
      {"no_paths_object", {200, R"({"paths":[]})"}, unknown},
      {"probe_fails", {500, "{}"}, unknown},
      {"probe_not_json", {200, "<html>"}, unknown},
  };
  for (const auto& c : cases) {
    HttpStandIn server;
    // This 404 sets off the probe. The context below starts 49.99 seconds back, which still admits
    // the board request; one refused for lack of time would have no 404 to explain.
    server.answer("GET", "/board", {404, "{}"});
    server.answer("GET", "/swagger.v1.json", c.swagger);
    auto context = test::board_context("gitea", server);
    // The probe goes out even past the deadline.
    context.start -= std::chrono::milliseconds(49990);
    EXPECT_EQ(get_board_json(context, server.url("/board")).error(), c.message) << c.name;
  }
}

TEST(FetchBoardPages, PagesUntilAnEmptyOneAndRefusesATwentiethFullPage) {
  HttpStandIn server;
  server.answer_with([](const test::RecordedRequest& request) {
    auto at = request.target.find("page=");
    // page= comes before per_page= in the query, so the first match is the page number; adding 5
    // skips the text page= and stoi stops at the ampersand. For page=3&per_page=100 the result is
    // 3.
    int page = std::stoi(request.target.substr(at + 5));
    // Pages 1 to 19 of /short hold one item each and page 20 is empty: 19 items, 20 requests.
    // /long still has an item on page 20, and is refused rather than returned cut short.
    int last = request.path == "/short" ? 19 : 20;
    return StandInAnswer{200, page <= last ? "[" + std::to_string(page) + "]" : "[]"};
  });
  auto context = test::board_context("gitea", server);
  auto items = fetch_board_pages(context, server.url("/short"), {{"state", "open"}});
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items->size(), 19u);
  EXPECT_EQ(server.requests().at(0).target, "/short?state=open&page=1&per_page=100&limit=100");
  EXPECT_EQ(server.request_count(), 20u);
  EXPECT_EQ(
      fetch_board_pages(context, server.url("/long"), {}).error(),
      "Board exceeds the supported page limit; open the original board for the complete view.");

  server.answer("GET", "/object", {200, "{}"});
  EXPECT_EQ(fetch_board_pages(context, server.url("/object"), {}).error(),
            "Expected a board list from the provider.");
}

TEST(JsonU64Field, OnlyNonNegativeIntegers) {
  Json value = Json::parse(R"({"a":7,"b":-1,"c":1.5,"d":"3","e":null})");
  EXPECT_EQ(json_u64_field(value, "a"), 7u);
  // Unfit values become 0: -1 does not wrap to a huge number, 1.5 is not cut to 1, and the text 3
  // is not parsed. A caller therefore can't tell a missing field from a real 0.
  for (const char* key : {"b", "c", "d", "e", "missing"}) EXPECT_EQ(json_u64_field(value, key), 0u);
}

}  // namespace
}  // namespace quarn
