// GitLab issue boards: the saved scope sent to the Issues API, lists placed
// between Open and Closed, and moves written as labels and state.
#include <gtest/gtest.h>

#include "board_stand_ins.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/services/gitlab/gitlab.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// The project path travels as a single URL segment, so its slash is escaped as %2F. The board
// request has no query, and this is its target exactly as sent.
constexpr const char* board_path = "/api/v4/projects/acme%2Fweb/boards/5";
// Paths as the stand-in records them, decoded.
constexpr const char* issues_path = "/api/v4/projects/acme/web/issues";
// Requests for lists carry paging parameters, so the first page is matched by its decoded path
// instead of by its full target.
constexpr const char* lists_path = "/api/v4/projects/acme/web/boards/5/lists";

// Each part of this scope has to turn up in the issues query. The two labels have a second role:
// they become the protected labels that a move may not remove.
constexpr const char* scoped_board = R"({"id":5,"name":"Development",
    "labels":[{"name":"backend"},{"name":"api"}],"milestone":{"id":3,"title":"v1"},"weight":2})";

// Lists out of position order: 2, 0 and none.
constexpr const char* label_lists = R"([
  {"id":11,"label":{"name":"Doing"},"position":2,"max_issue_count":4},
  {"id":10,"label":{"name":"Todo"},"position":0},
  {"id":12,"label":{"name":"Review"}}])";

// Builds one issue as JSON text. The labels argument is spliced in as it is, so it must already be
// a valid JSON array. The id doubles as the iid, which lets tests name cards by one number.
std::string issue(int id, const char* state, const char* labels) {
  return "{\"id\":" + std::to_string(id) + ",\"iid\":" + std::to_string(id) + ",\"state\":\"" +
         state + "\",\"title\":\"T" + std::to_string(id) +
         "\",\"references\":{\"full\":\"acme/web#" + std::to_string(id) +
         "\"},\"web_url\":\"https://gl/i\",\"labels\":" + labels +
         ",\"assignees\":[{\"id\":7,\"username\":\"ada\"}]}";
}

void serve_board(HttpStandIn& server, const char* board, const char* lists) {
  server.answer("GET", board_path, {200, board});
  server.answer("GET", lists_path, {200, lists});
  // An exact target for page two, with no entries, ends the paging of lists. Without it the answer
  // above, keyed by path alone, would offer the same lists again.
  server.answer("GET", std::string(board_path) + "/lists?page=2&per_page=100&limit=100",
                {200, "[]"});
  // The five issues cover the placement rules: one list label, two list labels, a label without a
  // list, a closed issue that kept its label, and a locked issue.
  std::string issues = "[" + issue(1, "opened", R"(["Todo"])") + "," +
                       issue(2, "opened", R"(["Doing","Todo"])") + "," +
                       issue(3, "opened", R"(["other"])") + "," +
                       issue(4, "closed", R"(["Todo"])") + "," + issue(5, "locked", "[]") + "]";
  server.answer_with([issues](const test::RecordedRequest& request) {
    // The trailing ampersand matters: "page=1&" matches the first page but neither "per_page=100&"
    // nor "page=10&". Later pages are empty, so each issue is delivered once.
    if (request.path == issues_path)
      return test::StandInAnswer{
          200, request.target.find("page=1&") != std::string::npos ? issues : "[]"};
    return test::StandInAnswer{200, "{}"};
  });
}

std::vector<std::uint64_t> numbers(const BoardColumn& column) {
  return test::each(column.cards, &BoardCard::number);
}

// Walks a project board from its scope to its columns. The board and its lists are read first, the
// scope becomes filters on the Issues API, and the importer then sorts the returned issues into
// columns itself.
TEST(GitLabBoard, ScopeListsOpenAndClosed) {
  HttpStandIn server;
  serve_board(server, scoped_board, label_lists);
  auto context = test::board_context("gitlab-self-hosted", server);
  auto board = load_gitlab_board(context, {"acme", "web", "-", "boards", "5"}, "pasted");
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(board->title, "Development");
  EXPECT_EQ(board->notice,
            "Saved board scope is applied. Temporary browser search filters are not imported.");
  std::vector<std::string> titles;
  for (const auto& column : board->columns) titles.push_back(column.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Open", "Todo", "Review", "Doing", "Closed"}));
  // Issue 3 has a label, but no list uses it, so it counts as Open.
  EXPECT_EQ(numbers(board->columns[0]), std::vector<std::uint64_t>{3});
  EXPECT_EQ(numbers(board->columns[1]), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(numbers(board->columns[3]), std::vector<std::uint64_t>{2});
  EXPECT_EQ(numbers(board->columns[4]), std::vector<std::uint64_t>{4});
  EXPECT_EQ(board->columns[3].limit, 4u);
  EXPECT_EQ(board->columns[3].id, "11");
  EXPECT_EQ(board->columns[1].cards[0].repository, "acme/web");
  EXPECT_EQ(board->columns[1].cards[0].assignees, std::vector<std::string>{"ada"});
  // Open and Closed move a card by changing its state, a list column by its label. Each target
  // also repeats the board's scope labels, so that a move can check them without reading the board
  // again.
  EXPECT_EQ(board->columns[0].move_target,
            Json::parse(R"({"state":"reopen","protectedLabels":["backend","api"]})"));
  EXPECT_EQ(board->columns[1].move_target,
            Json::parse(R"({"label":"Todo","protectedLabels":["backend","api"]})"));
  EXPECT_EQ(board->columns[4].move_target,
            Json::parse(R"({"state":"close","protectedLabels":["backend","api"]})"));

  // Guards the loop below, which would pass without checking anything if no issues request had
  // been made.
  bool asked = false;
  for (const auto& request : server.requests()) {
    if (request.path != issues_path) continue;
    // The query is cut before the page number, so requests for different pages are held to the
    // same filter. The comma between labels and the slash in the project path must both be
    // escaped.
    EXPECT_EQ(request.target.substr(0, request.target.find("&page=")),
              std::string("/api/v4/projects/acme%2Fweb/issues") +
                  "?scope=all&order_by=relative_position&sort=asc&labels=backend%2Capi&milestone="
                  "v1&weight=2");
    asked = true;
  }
  EXPECT_TRUE(asked);
}

// A list can stand for a person instead of a label. There is then no label to swap, so the column
// is shown but offers no move.
TEST(GitLabBoard, AssigneeListsAndHiddenColumnsOfferNoMoves) {
  HttpStandIn server;
  serve_board(server, R"({"name":"Mine","hide_backlog_list":true,"hide_closed_list":true})",
              R"([{"id":20,"assignee":{"id":7,"name":"Ada"}}])");
  auto context = test::board_context("gitlab", server);
  auto board = load_gitlab_board(context, {"groups", "acme", "sub", "-", "boards", "5"}, "u");
  // The group path is read, not the project's.
  EXPECT_FALSE(board);
  // For a group the segments between "groups" and the dash form one path, so acme and sub are
  // joined with an escaped slash. The server has no board data under this address, and the import
  // fails.
  EXPECT_EQ(server.requests().at(0).target, "/api/v4/groups/acme%2Fsub/boards/5");

  HttpStandIn project;
  serve_board(project, R"({"name":"Mine","hide_backlog_list":true,"hide_closed_list":true})",
              R"([{"id":20,"assignee":{"id":7,"name":"Ada"}}])");
  auto loaded = load_gitlab_board(test::board_context("gitlab", project),
                                  {"acme", "web", "-", "boards", "5"}, "u");
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->columns.size(), 1u);
  EXPECT_EQ(loaded->columns[0].title, "Ada");
  // Each issue is assigned to user 7, so labels play no part here. Issue 4 is left out because it
  // is closed, issue 5 because it is locked.
  EXPECT_EQ(numbers(loaded->columns[0]), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_FALSE(loaded->columns[0].move_target);
}

// Covers boards that the Issues API cannot reproduce. Refusing them is better than showing a board
// with too many or too few cards.
TEST(GitLabBoard, UrlFormsAndScopeRefusals) {
  struct Case {
    const char* name;
    std::vector<std::string> segments;
    const char* board;
    const char* message;
  };
  // The first three cases fail on the URL alone. In the next one both the milestone and the
  // assignee are unusable, which fixes the order of the checks: the milestone without a title is
  // reported first. With a title, its negative id gives a different message.
  const Case cases[] = {
      {"issues_page", {"acme", "web", "-", "issues"}, "{}", "Use a GitLab issue board URL."},
      {"no_board_number",
       {"acme", "web", "-", "boards"},
       "{}",
       "Include the board number in the URL."},
      {"no_dash",
       {"acme", "web", "boards", "5"},
       "{}",
       "Use a GitLab board URL ending in /-/boards/123."},
      {"milestone_without_title",
       {"acme", "web", "-", "boards", "5"},
       R"({"milestone":{"id":-1},"assignee":{"id":0}})",
       "This board uses a milestone filter that cannot be read by the Issues API. Open the "
       "original board."},
      {"cadence",
       {"acme", "web", "-", "boards", "5"},
       R"({"iteration_cadence_id":4})",
       "Iteration-cadence board filters are not supported yet. Open the original board."},
      {"assignee_zero",
       {"acme", "web", "-", "boards", "5"},
       R"({"assignee":{"id":0}})",
       "The board uses a special assignee filter that cannot be imported reliably. Open the "
       "original board."},
      {"milestone_negative",
       {"acme", "web", "-", "boards", "5"},
       R"({"milestone":{"id":-1,"title":"Any"}})",
       "The board uses a special milestone filter that cannot be imported reliably. Open the "
       "original board."},
      {"label_with_comma",
       {"acme", "web", "-", "boards", "5"},
       R"({"labels":[{"name":"a,b"}]})",
       "This board uses a label filter containing a comma that the Issues API cannot represent "
       "reliably."},
  };
  for (const auto& c : cases) {
    HttpStandIn server;
    serve_board(server, c.board, "[]");
    auto board = load_gitlab_board(test::board_context("gitlab", server), c.segments, "u");
    ASSERT_FALSE(board) << c.name;
    EXPECT_EQ(board.error(), c.message) << c.name;
    // A refusal has to come before issues are requested, so that no cards are loaded for a scope
    // that cannot be honoured.
    for (const auto& request : server.requests()) EXPECT_NE(request.path, issues_path) << c.name;
  }
}

// Runs moves from the pasted URL to the PUT body. The server's issues never change, so each move
// starts from the same board whatever the earlier ones wrote.
TEST(LabelCardMove, ChangesForEachKindOfTarget) {
  HttpStandIn server;
  serve_board(server, scoped_board, label_lists);
  server.answer("PUT", "/api/v4/projects/acme%2Fweb/issues/1", {200, "{}"});
  server.answer("PUT", "/api/v4/projects/acme%2Fweb/issues/4", {200, "{}"});
  auto account = test::board_account("gitlab", server.url());
  std::string url = server.url("/acme/web/-/boards/5");
  // Searches from the newest request backwards, since a move's write follows the reads of its own
  // import. If nothing was written it returns a null value, which matches none of the expected
  // bodies.
  auto last_put = [&] {
    auto requests = server.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->method == "PUT") return Json::parse(it->body);
    return Json();
  };

  // From one list to another the source label goes and the target label comes. Reopen is sent even
  // though issue 1 is already open, so the same change also works for a closed card.
  ASSERT_TRUE(move_board_card(account, {url, "1", "10", "11"}, {}));
  EXPECT_EQ(last_put(),
            Json::parse(R"({"state_event":"reopen","remove_labels":"Todo","add_labels":"Doing"})"));
  // An issue is in Open only when it has no list label, so the labels of all three lists are
  // removed, including Review and Doing, which issue 1 does not carry.
  ASSERT_TRUE(move_board_card(account, {url, "1", "10", "open"}, {}));
  EXPECT_EQ(last_put(),
            Json::parse(R"({"state_event":"reopen","remove_labels":"Todo,Review,Doing"})"));
  ASSERT_TRUE(move_board_card(account, {url, "1", "10", "closed"}, {}));
  EXPECT_EQ(last_put(), Json::parse(R"({"state_event":"close"})"));
  // The Closed column has no label of its own, so there is none to take off, and the issue is
  // reopened to make it show under Review.
  ASSERT_TRUE(move_board_card(account, {url, "4", "closed", "12"}, {}));
  EXPECT_EQ(last_put(),
            Json::parse(R"({"state_event":"reopen","remove_labels":"","add_labels":"Review"})"));
  EXPECT_EQ(move_board_card(account, {url, "4", "10", "12"}, {}).error(),
            "The card has moved or is no longer in this board. Refresh before trying again.");
}

TEST(LabelCardMove, NeverRemovesABoardScopeLabel) {
  IntegrationBoard board;
  // Scope labels may be plain names or objects with a name. The number 7 is neither, and the last
  // move below shows that it does not block a valid change.
  Json scope = Json::parse(R"(["backend",{"name":"api"},7])");
  board.columns = {{"open", "Open", 0, {}, Json{{"state", "reopen"}, {"protectedLabels", scope}}},
                   {"10", "api", 0, {}, Json{{"label", "api"}, {"protectedLabels", scope}}},
                   {"11", "Doing", 0, {}, Json{{"label", "Doing"}, {"protectedLabels", scope}}}};
  // Leaving the column "api" would remove that label. Since the board filters on it, the card
  // would vanish from the board, so the move is refused.
  EXPECT_EQ(label_card_move_changes(board, board.columns[1], board.columns[2]).error(),
            "This move would remove a label required by the board filter. Open the original board "
            "to change its scope.");
  // The card leaves Doing, which is not protected, but a move to Open removes the label of each
  // list on the board, and "api" is among them.
  EXPECT_EQ(label_card_move_changes(board, board.columns[2], board.columns[0]).error(),
            "This move would remove a label required by the board filter. Open the original board "
            "to change its scope.");
  EXPECT_EQ(*label_card_move_changes(board, board.columns[0], board.columns[2]),
            Json::parse(R"({"state_event":"reopen","remove_labels":"","add_labels":"Doing"})"));

  // A card without a repository gives no project to address the write to. The zero request count
  // shows that the refusal comes before any traffic.
  BoardCard orphan;
  orphan.number = 3;
  HttpStandIn server;
  auto context = test::board_context("gitlab", server);
  EXPECT_EQ(
      write_label_card_move(context, board, board.columns[0], orphan, board.columns[2]).error(),
      "The issue's repository could not be resolved.");
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace quarn
