// Gitea project boards (read-only) and the card readers shared with GitLab.
#include <gtest/gtest.h>

#include "board_stand_ins.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/services/gitea/gitea.h"

namespace quarn {
namespace {

using test::HttpStandIn;

TEST(GiteaBoard, ColumnsBySortingWithTheirIssuesPageByPage) {
  HttpStandIn server;
  const std::string root = "/api/v1/repos/acme/web/projects/7";
  server.answer("GET", root, {200, R"({"title":"Sprint"})"});
  // Served as 12, 10, 11 and expected as 10, 11, 12. Ids arrive as numbers or strings and come out
  // as strings; column 11 has no sorting value and still has to land between 10 and 12.
  server.answer("GET", root + "/columns", {200, R"([{"id":12,"title":"Later","sorting":2},
      {"id":"10","title":"Now","sorting":0},{"id":11,"title":"Next"}])"});
  for (const char* column : {"10", "11", "12"}) {
    std::string issues = std::string(root) + "/columns/" + column + "/issues";
    // The answers are keyed with their query, so page 2 can be empty and end the paging. Each
    // issue takes its column's number as id, which shows later that a card came from its own
    // column.
    server.answer(
        "GET", issues + "?page=1&per_page=100&limit=100",
        {200, std::string(R"([{"id":)") + column +
                  R"(,"number":3,"title":"T","html_url":"h","repository":{"full_name":"acme/web"},
                               "labels":[{"name":"bug"},{"color":"f00"}],"assignees":[{"login":"ada"}]}])"});
    server.answer("GET", issues + "?page=2&per_page=100&limit=100", {200, "[]"});
  }
  auto context = test::board_context("gitea", server);
  auto board = load_gitea_board(context, {"acme", "web", "projects", "7"}, "pasted/");
  ASSERT_TRUE(board) << board.error();
  Json written = Json(*board);
  EXPECT_EQ(written["title"], "Sprint");
  EXPECT_EQ(written["webUrl"], "pasted/");
  EXPECT_EQ(written["notice"], "");
  std::vector<std::string> ids;
  for (const auto& column : written["columns"]) {
    ids.push_back(column["id"]);
    EXPECT_EQ(column["moveTarget"], nullptr);
    EXPECT_EQ(column["limit"], 0);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"10", "11", "12"}));
  // The label without a name is dropped, the numeric id becomes text, and html_url supplies
  // webUrl.
  EXPECT_EQ(
      written["columns"][2]["cards"][0].dump(),
      R"({"id":"12","title":"T","number":3,"webUrl":"h","repository":"acme/web","description":"",)"
      R"("labels":["bug"],"assignees":["ada"],"lane":""})");

  // A leading org segment selects the orgs path of the API. A project without a title and a board
  // without columns are both accepted.
  HttpStandIn org;
  org.answer("GET", "/api/v1/orgs/acme/projects/7", {200, "{}"});
  org.answer("GET", "/api/v1/orgs/acme/projects/7/columns", {200, "[]"});
  auto org_board =
      load_gitea_board(test::board_context("gitea", org), {"org", "acme", "projects", "7"}, "u");
  ASSERT_TRUE(org_board) << org_board.error();
  EXPECT_EQ(Json(*org_board)["columns"], Json::array());
}

TEST(GiteaBoard, RefusalsAndMissingProjectsInterface) {
  HttpStandIn server;
  auto context = test::board_context("gitea", server);
  // One segment too many, one too few, and project in place of projects. No answers are set up
  // yet, so the message comes from the segments alone.
  for (const auto& segments :
       std::vector<std::vector<std::string>>{{"acme", "web", "projects", "7", "extra"},
                                             {"acme", "projects", "7"},
                                             {"acme", "web", "project", "7"}})
    EXPECT_EQ(load_gitea_board(context, segments, "u").error(),
              "Use a Gitea repository or organization project URL ending in /projects/123.");

  // The project request has no answer set up; the 404 it meets sets off the probe, and this
  // document lists no columns path.
  server.answer("GET", "/swagger.v1.json", {200, R"({"paths":{"/version":{}}})"});
  EXPECT_EQ(load_gitea_board(context, {"acme", "web", "projects", "7"}, "u").error(),
            "This Gitea server publishes no Projects/Columns API. Boards can exist in the web "
            "interface but cannot be imported with an API token. Open the original board.");

  // Gitea boards are read-only: no request is made for a move.
  std::size_t before = server.request_count();
  EXPECT_EQ(move_board_card(test::board_account("gitea", server.url()),
                            {server.url("/acme/web/projects/7"), "1", "a", "b"}, {})
                .error(),
            "Moving cards is not supported for this integration.");
  EXPECT_EQ(server.request_count(), before);
  // The token is checked before the provider's ability to move cards, so a blank one hides the
  // other message.
  EXPECT_EQ(
      move_board_card({"gitea", server.url(), "", "  "}, {server.url("/x"), "1", "a", "b"}, {})
          .error(),
      "No token stored for this integration.");
}

TEST(BoardCardFromIssue, GitLabAndRestShapes) {
  BoardCard empty = board_card_from_issue_json(Json::object(), "gitea");
  EXPECT_EQ(
      Json(empty).dump(),
      R"({"id":"","title":"","number":0,"webUrl":"","repository":"","description":"","labels":[],"assignees":[],"lane":""})");
  struct Case {
    const char* issue;
    const char* provider;
    const char* repository;
    std::uint64_t number;
  };
  // The repository is what stands before the last #: a#b#7 gives a#b, and without a # the whole
  // text is kept. Numbers that are not non-negative integers become 0, so iid -3 and the floating
  // 12.0 both give 0; for gitea the iid of 4 is not used in its place.
  const Case cases[] = {
      {R"({"references":{"full":"a/b#7"},"iid":7})", "gitlab", "a/b", 7},
      {R"({"references":{"full":"a#b#7"},"iid":0})", "gitlab-self-hosted", "a#b", 0},
      {R"({"references":{"full":"a/b"},"iid":-3})", "gitlab", "a/b", 0},
      {R"({"repository":{"full_name":"o/r"},"number":12.0,"iid":4})", "gitea", "o/r", 0},
  };
  for (const auto& c : cases) {
    BoardCard card = board_card_from_issue_json(Json::parse(c.issue), c.provider);
    EXPECT_EQ(card.repository, c.repository) << c.issue;
    EXPECT_EQ(card.number, c.number) << c.issue;
  }
  // Both spellings are present: for gitlab web_url wins over html_url and username over login.
  // Labels are plain strings here, and the assignee 3, being no object, is skipped.
  BoardCard gitlab = board_card_from_issue_json(
      Json::parse(R"({"id":"g1","web_url":"w","html_url":"h","labels":["x","y"],
                     "assignees":[{"username":"u","login":"l"},3]})"),
      "gitlab");
  EXPECT_EQ(gitlab.id, "g1");
  EXPECT_EQ(gitlab.web_url, "w");
  EXPECT_EQ(gitlab.labels, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(gitlab.assignees, std::vector<std::string>{"u"});
  // A numeric id that is negative or has a fraction becomes empty text, not -5 or 1.
  EXPECT_EQ(board_card_from_issue_json(Json::parse(R"({"id":-5})"), "gitea").id, "");
  EXPECT_EQ(board_card_from_issue_json(Json::parse(R"({"id":1.5})"), "gitea").id, "");
}

}  // namespace
}  // namespace quarn
