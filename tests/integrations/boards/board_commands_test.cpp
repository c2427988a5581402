// The three board commands as the interface reaches them: arguments read in
// their order, answers in their JSON form, the outer limit of the import.
#include <gtest/gtest.h>

#include <thread>

#include "integrations/boards/board_import.h"
#include "support/command_harness.h"
#include "support/fake_shell.h"
#include "support/http_stand_in.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::HttpStandIn;

Json account(const char* provider, const std::string& base) {
  return {{"provider", provider}, {"baseUrl", base}, {"username", ""}, {"token", "tok-invoke"}};
}

// Answers the three requests that one board load makes here: the project, its columns and the
// issues of column 1. Only the project answer takes the delay, so a single slow reply at the start
// holds up the whole load.
void serve_gitea_board(HttpStandIn& server, std::chrono::milliseconds delay = {}) {
  server.answer("GET", "/api/v1/repos/acme/web/projects/7",
                {200, R"({"title":"Sprint"})", {}, "application/json", delay});
  server.answer("GET", "/api/v1/repos/acme/web/projects/7/columns",
                {200, R"([{"id":1,"title":"Now"}])"});
  server.answer("GET", "/api/v1/repos/acme/web/projects/7/columns/1/issues", {200, "[]"});
}

TEST(BoardCommands, AnswerThroughQuarnInvoke) {
  HttpStandIn server;
  serve_gitea_board(server);
  Json load = account("gitea", server.url());
  // The trailing slash has no part in the API paths served above, yet webUrl has to repeat the
  // address as it was pasted.
  load["boardUrl"] = server.url("/acme/web/projects/7/");
  auto board = test::invoke_quarn("get_integration_board", load);
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(
      board->dump(),
      R"({"title":"Sprint","webUrl":")" + server.url("/acme/web/projects/7/") +
          R"(","columns":[{"id":"1","title":"Now","limit":0,"cards":[],"moveTarget":null}],"notice":""})");

  auto listed = test::invoke_quarn("list_integration_boards", account("forgejo", server.url()));
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->dump(),
            R"({"boards":[],"warnings":["Board discovery: Unsupported board provider."]})");

  // All the keys are filled in, so the error comes from the provider's lack of moves and not from
  // a missing argument.
  Json move = account("gitea", server.url());
  move["boardUrl"] = server.url("/acme/web/projects/7");
  move["cardId"] = "1";
  move["sourceColumnId"] = "1";
  move["targetColumnId"] = "1";
  EXPECT_EQ(test::invoke_quarn("move_integration_board_card", move).error(),
            "Moving cards is not supported for this integration.");
}

// GitHub through the program's own endpoints: the pasted board lives on the
// web origin, the account names GitHub by its www address.
TEST(BoardCommands, GitHubBoardsReachTheConfiguredEndpoints) {
  HttpStandIn server;
  // This one body answers both queries of the listing: viewer names ada as the sole owner, and
  // user holds that owner's projects. hasNextPage is false in both, which ends the paging after
  // one request each.
  server.answer("POST", "/graphql",
                {200, R"({"data":{"viewer":{"login":"ada","organizations":{"nodes":[],
                          "pageInfo":{"hasNextPage":false}}},
                          "user":{"projectsV2":{"nodes":[{"title":"Plan","url":")" +
                          server.url("/users/ada/projects/2") + R"("}],
                          "pageInfo":{"hasNextPage":false}}}}})"});
  test::EnvChanges github{{"QUARN_INVOKE_GITHUB_URL", server.url()}};
  auto listed = test::invoke_quarn("list_integration_boards",
                                   account("github", "https://www.github.com"), github);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ((*listed)["boards"][0]["webUrl"], server.url("/users/ada/projects/2"));
  EXPECT_EQ((*listed)["warnings"], Json::array());

  Json load = account("github", "https://www.github.com");
  load["boardUrl"] = server.url("/users/ada/projects/x");
  EXPECT_EQ(test::invoke_quarn("get_integration_board", load, github).error(),
            "Invalid project number.");
  // The listing above has already succeeded, so there is at least one request for this loop to
  // look at.
  for (const auto& request : server.requests())
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-invoke");
}

TEST(BoardCommands, ArgumentsInOrderAndNullOnASameColumnMove) {
  test::CommandHarness harness;
  Json partial = account("gitlab", "https://gitlab.example");
  partial["boardUrl"] = "https://gitlab.example/a/-/boards/1";
  // Source and target columns are absent too; the error names cardId because it is read before
  // them.
  auto missing = harness.call("move_integration_board_card", partial);
  EXPECT_EQ(missing.error(),
            "invalid args `cardId` for command `move_integration_board_card`: command "
            "move_integration_board_card missing required key cardId");
  partial["cardId"] = 3;
  EXPECT_TRUE(harness.call("move_integration_board_card", partial)
                  .error()
                  .starts_with("invalid args `cardId` for command `move_integration_board_card`"));

  HttpStandIn server;
  server.answer("GET", "/api/v4/projects/acme%2Fweb/boards/5", {200, R"({"name":"B"})"});
  server.answer_with([](const test::RecordedRequest& request) {
    bool issues = request.path.ends_with("/issues");
    // The ampersand matters: per_page=100& and page=10& do not contain page=1&, so just the first
    // page gets an issue and the next, empty one ends the paging.
    bool first = request.target.find("page=1&") != std::string::npos;
    return test::StandInAnswer{200,
                               issues && first ? R"([{"id":1,"iid":1,"state":"opened"}])" : "[]"};
  });
  Json move = account("gitlab", server.url());
  move["boardUrl"] = server.url("/acme/web/-/boards/5");
  move["cardId"] = "1";
  move["sourceColumnId"] = "open";
  move["targetColumnId"] = "open";
  auto moved = harness.call("move_integration_board_card", move);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, "null");
  // With equal source and target the board is read but nothing is written; another method here
  // would mean that the move was carried out.
  for (const auto& request : server.requests()) EXPECT_EQ(request.method, "GET");
}

TEST(BoardCommands, ImportGivesUpAtTheOuterLimit) {
  test::CommandHarness harness;
  HttpStandIn server;
  serve_gitea_board(server, std::chrono::milliseconds(400));
  Json args = account("gitea", server.url());
  args["boardUrl"] = server.url("/acme/web/projects/7");
  CommandContext call{"get_integration_board", args, false, harness.state(), harness.shell()};
  // The project answer takes 400 ms, so a limit of 50 ms runs out during the first request, while
  // 5000 ms below leaves room for the load.
  auto answer = get_integration_board_command(call, {}, std::chrono::milliseconds(50));
  EXPECT_EQ(answer.error(), "Board loading timed out.");
  auto in_time = get_integration_board_command(call, {}, std::chrono::milliseconds(5000));
  ASSERT_TRUE(in_time) << in_time.error();
  EXPECT_EQ((*in_time)["title"], "Sprint");
  // The body the first call stopped waiting for runs on to its end: the
  // stand-in stays until it has asked for all three parts.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Two loads of three requests make six. The ten-second bound ends the wait if they fail to
  // arrive, and the count is checked again afterwards because the loop may have stopped on time
  // alone.
  while (server.request_count() < 6 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(server.request_count(), 6u);
}

}  // namespace
}  // namespace quarn
