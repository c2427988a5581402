// Azure Boards: the WIQL query built from the board and the team scope,
// details in batches, rank order, split columns and lanes, and moves as one
// revision-guarded JSON patch.
#include <gtest/gtest.h>

#include "board_stand_ins.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/services/azure_devops/azure_devops.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

// Three service columns become four on the board, because the split Active column yields a Doing
// and a Done half. Closed leaves out itemLimit and isSplit, so the import must cope without them,
// and it has no state for Bug, so the item types have to be gathered over all columns.
constexpr const char* definition = R"({"name":"Stories",
  "fields":{"columnField":{"referenceName":"WEF_X_Kanban.Column"},
            "doneField":{"referenceName":"WEF_X_Kanban.Column.Done"},
            "rowField":{"referenceName":"WEF_X_Kanban.Lane"}},
  "columns":[
    {"id":"c-new","name":"New","itemLimit":0,"isSplit":false,"stateMappings":{"User Story":"New","Bug":"New"}},
    {"id":"c-act","name":"Active","itemLimit":5,"isSplit":true,"stateMappings":{"User Story":"Active","Bug":"Active"}},
    {"id":"c-done","name":"Closed","stateMappings":{"User Story":"Closed"}}]})";

// includeChildren is true, which is why the query below expects UNDER 'Web' for the area path.
constexpr const char* team_scope =
    R"({"field":{"referenceName":"System.AreaPath"},"values":[{"value":"Web","includeChildren":true}]})";

// Work items 1..count; item 2 ranked first, item 3 by backlog priority only.
Json work_item(std::uint64_t id) {
  // Odd ids land in New and even ones in Active. The tags have stray blanks and an empty entry,
  // and should come out as just a and b.
  Json fields{{"System.Title", "Item " + std::to_string(id)},
              {"System.WorkItemType", "User Story"},
              {"WEF_X_Kanban.Column", id % 2 == 0 ? "Active" : "New"},
              {"System.Tags", " a; ;b "}};
  if (id == 2) fields["Microsoft.VSTS.Common.StackRank"] = -5.5;
  if (id == 3) fields["Microsoft.VSTS.Common.BacklogPriority"] = 2;
  // Item 4 is the one card in the Done half, and the only one with a lane and an assignee, so a
  // single card can show all these fields.
  if (id == 4) {
    fields["WEF_X_Kanban.Column.Done"] = true;
    fields["WEF_X_Kanban.Lane"] = "Expedite";
    fields["System.AssignedTo"] = {{"displayName", "Ada Lovelace"}};
  }
  // The revision 9 is what the move test expects to find again in the guard of its patch.
  return Json{{"id", id}, {"rev", 9}, {"fields", fields}};
}

// Sets up everything an import asks for: the board definition, the team's area scope, the id query
// and the item details. The project goes into the paths as given, so the caller must pass it in
// the form it has in a request target.
void serve_board(HttpStandIn& server, std::size_t count, const char* project = "Web") {
  std::string root = std::string("/org/") + project + "/Team%20A/_apis/work/";
  server.answer("GET", root + "boards/Stories?api-version=7.1", {200, definition});
  server.answer("GET", root + "teamsettings/teamfieldvalues?api-version=7.1", {200, team_scope});
  Json ids = Json::array();
  for (std::size_t id = 1; id <= count; ++id) ids.push_back({{"id", id}});
  // An id that cannot belong to a work item. The import has to skip it, and it must not count
  // towards the card limit.
  ids.push_back({{"id", -1}});
  server.answer("POST", std::string("/org/") + project + "/_apis/wit/wiql",
                {200, Json{{"workItems", ids}}.dump()});
  // Details are computed from the request, since the ids in it depend on how the import cuts its
  // batches. Any path other than the details one gets a 404, so an unexpected request surfaces as
  // an error.
  server.answer_with([](const test::RecordedRequest& request) {
    if (request.path != "/org/_apis/wit/workitems") return StandInAnswer{404, "{}"};
    // Takes everything after "ids=", so ids has to be the last parameter of the target.
    std::string asked = request.target.substr(request.target.find("ids=") + 4);
    Json value = Json::array();
    std::size_t start = 0;
    while (start < asked.size()) {
      std::size_t end = asked.find("%2C", start);
      if (end == std::string::npos) end = asked.size();
      value.push_back(work_item(std::stoull(asked.substr(start, end - start))));
      // The comma arrives encoded as %2C, three characters long. For "1%2C2" the first end is 1
      // and the next start is 4, where the 2 stands.
      start = end + 3;
    }
    return StandInAnswer{200, Json{{"value", value}}.dump()};
  });
}

TEST(AzureQueryText, QuotesValuesAndChecksFields) {
  // Doubling the apostrophe is how WIQL keeps it inside the literal; left single, it would end the
  // text and the rest would be read as query.
  EXPECT_EQ(wiql_quote("O'Neil"), "'O''Neil'");
  EXPECT_EQ(*wiql_field_reference("WEF_X_Kanban.Column"), "[WEF_X_Kanban.Column]");
  // A field name stands in brackets and not in quotes, so doubling cannot help: a ] would close
  // the bracket early. Names with such characters are refused outright.
  for (const char* bad : {"", "System.AreaPath]", "a b", "x'y", "Sys/State"})
    EXPECT_EQ(wiql_field_reference(bad).error(), "Invalid Azure board field reference.") << bad;
}

TEST(AzureBoard, ImportsTeamBoardWithSplitColumnsLanesAndRankOrder) {
  HttpStandIn server;
  // Azure serves at most 200 items in one details request, so 401 items need three, the last with
  // a single id.
  serve_board(server, 401);
  auto context = test::board_context("azure-devops", server, server.url("/org"));
  auto board =
      load_azure_board(context, {"Web", "_boards", "board", "t", "Team A", "Stories"}, "pasted");
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(board->title, "Web \u00b7 Team A \u00b7 Stories");
  ASSERT_EQ(board->columns.size(), 4u);
  EXPECT_EQ(board->columns[1].title, "Active \u00b7 Doing");
  EXPECT_EQ(board->columns[1].id, "c-act:false");
  EXPECT_EQ(board->columns[2].title, "Active \u00b7 Done");
  EXPECT_EQ(board->columns[2].id, "c-act:true");
  EXPECT_EQ(board->columns[2].limit, 5u);
  // No item is in Closed, yet the column is still there, as a card could be moved into it.
  EXPECT_EQ(board->columns[3].cards.size(), 0u);
  // Holds what a later move needs to write: both field names, the column name, the half, and the
  // state for each item type.
  EXPECT_EQ(
      board->columns[2].move_target,
      Json::parse(R"({"columnField":"WEF_X_Kanban.Column","doneField":"WEF_X_Kanban.Column.Done",
                "name":"Active","done":true,"states":{"User Story":"Active","Bug":"Active"}})"));

  // Rank: a StackRank first, then a BacklogPriority, then unranked by id.
  const auto& fresh = board->columns[0].cards;
  // The odd numbers from 1 to 401 are 201 items. Item 3 comes first because it has a priority,
  // then the unranked ones by id.
  EXPECT_EQ(fresh.size(), 201u);
  EXPECT_EQ(fresh[0].id, "3");
  EXPECT_EQ(fresh[1].id, "1");
  EXPECT_EQ(board->columns[1].cards[0].id, "2");
  ASSERT_EQ(board->columns[2].cards.size(), 1u);
  const BoardCard& done = board->columns[2].cards[0];
  EXPECT_EQ(done.lane, "Expedite");
  EXPECT_EQ(done.assignees, std::vector<std::string>{"Ada Lovelace"});
  EXPECT_EQ(done.labels, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(done.web_url, server.url("/org/_workitems/edit/4"));
  EXPECT_EQ(done.repository, "Web");

  auto requests = server.requests();
  // Definition, team scope, id query and three detail batches. The indexes below rely on this
  // order.
  ASSERT_EQ(requests.size(), 6u);
  // One more than the 2,000-card limit is asked for, so a board that is too large can be told from
  // one that is exactly full.
  EXPECT_EQ(requests[2].target, "/org/Web/_apis/wit/wiql?api-version=7.1&%24top=2001");
  EXPECT_EQ(Json::parse(requests[2].body)["query"],
            "SELECT [System.Id] FROM WorkItems WHERE [System.TeamProject] = 'Web' AND "
            "[WEF_X_Kanban.Column] <> '' AND ([System.AreaPath] UNDER 'Web') AND "
            "[System.WorkItemType] IN ('Bug','User Story') ORDER BY [System.Id]");
  EXPECT_EQ(requests[5].target, "/org/_apis/wit/workitems?api-version=7.1&ids=401");
}

TEST(AzureBoard, ProjectWithAnApostropheTravelsOnlyAsAQuotedLiteral) {
  HttpStandIn server;
  serve_board(server, 1, "O'Neil");
  auto context = test::board_context("azure-devops", server, server.url("/org"));
  auto board =
      load_azure_board(context, {"O'Neil", "_boards", "board", "t", "Team A", "Stories"}, "u");
  ASSERT_TRUE(board) << board.error();
  // Index 2 is the id query. The apostrophe is single in the paths registered above and doubled
  // only here, so the quoting must not be applied to the project name as a whole.
  std::string query = Json::parse(server.requests().at(2).body)["query"];
  EXPECT_TRUE(query.starts_with(
      "SELECT [System.Id] FROM WorkItems WHERE [System.TeamProject] = 'O''Neil' AND"))
      << query;
}

TEST(AzureBoard, RefusalsAndLimits) {
  struct Case {
    const char* name;
    std::vector<std::string> segments;
    const char* message;
  };
  // The no_t row has no project either, yet expects the message about /t/TEAM/, so the order in
  // which the parts are checked matters.
  const Case urls[] = {
      {"no_boards",
       {"Web", "t", "Team", "Stories"},
       "Use an Azure Boards URL containing /_boards/board/t/TEAM/Stories."},
      {"no_t", {"_boards", "board", "Team"}, "The Azure board URL must include /t/TEAM/."},
      {"no_team", {"Web", "_boards", "board", "t"}, "The Azure board URL must include the team."},
      {"no_board",
       {"Web", "_boards", "board", "t", "Team"},
       "The Azure board URL must include the board name, for example Stories."},
      {"no_project",
       {"_boards", "board", "t", "Team", "Stories"},
       "The Azure board URL must include the project."},
  };
  HttpStandIn server;
  auto context = test::board_context("azure-devops", server);
  for (const auto& c : urls)
    EXPECT_EQ(load_azure_board(context, c.segments, "u").error(), c.message) << c.name;
  // The address is refused before anything is sent.
  EXPECT_EQ(server.request_count(), 0u);

  HttpStandIn full;
  // Exactly at the limit, and still accepted with the extra id of -1 in the answer, which makes
  // 2,001 entries. One more real item tips it over.
  serve_board(full, 2000);
  std::vector<std::string> segments{"Web", "_boards", "board", "t", "Team A", "Stories"};
  auto full_context = test::board_context("azure-devops", full, full.url("/org"));
  ASSERT_TRUE(load_azure_board(full_context, segments, "u"));
  HttpStandIn over;
  serve_board(over, 2001);
  auto over_context = test::board_context("azure-devops", over, over.url("/org"));
  EXPECT_EQ(load_azure_board(over_context, segments, "u").error(),
            "Board exceeds the supported 2,000-card limit. Open the original board.");
}

TEST(AzureCardMove, OneRevisionGuardedPatch) {
  HttpStandIn server;
  serve_board(server, 4);
  server.answer("GET", "/org/_apis/wit/workitems/4?api-version=7.1", {200, work_item(4).dump()});
  server.answer("PATCH", "/org/_apis/wit/workitems/4?api-version=7.1", {200, "{}"});
  server.answer("GET", "/org/_apis/wit/workitems/2?api-version=7.1", {200, work_item(2).dump()});
  // Card 2 plays the conflict: its read succeeds, but the write is refused as if someone else had
  // changed the item in between.
  server.answer(
      "PATCH", "/org/_apis/wit/workitems/2?api-version=7.1",
      {412,
       R"({"message":"TF26071: This work item has been changed by someone else since you opened it."})"});
  auto account = test::board_account("azure-devops", server.url("/org"));
  std::string url = server.url("/org/Web/_boards/board/t/Team%20A/Stories");

  // Column ids carry the half after the colon. Card 4 leaves the Done half of Active for New,
  // which is not split and so ends in :false.
  ASSERT_TRUE(move_board_card(account, {url, "4", "c-act:true", "c-new:false"}, {}));
  auto requests = server.requests();
  const auto& patch = requests.back();
  EXPECT_EQ(patch.header("Content-Type"), "application/json-patch+json");
  // The test on /rev comes first: a JSON patch applies as a whole or not at all, so an item at
  // another revision stays untouched. State comes from the mapping for User Story, and the done
  // flag is reset along with the column.
  EXPECT_EQ(Json::parse(patch.body), Json::parse(R"([
      {"op":"test","path":"/rev","value":9},
      {"op":"add","path":"/fields/System.State","value":"New"},
      {"op":"add","path":"/fields/WEF_X_Kanban.Column","value":"New"},
      {"op":"add","path":"/fields/WEF_X_Kanban.Column.Done","value":false}])"));

  std::size_t before = server.request_count();
  // Both halves belong to the same service column, so this move differs only in the done flag, and
  // it is guarded by the revision all the same. The service's own explanation is passed on after
  // the status.
  EXPECT_EQ(move_board_card(account, {url, "2", "c-act:false", "c-act:true"}, {}).error(),
            "azure-devops returned 412 Precondition Failed: TF26071: This work item has been "
            "changed by someone else since you opened it.");
  std::size_t patches = 0;
  for (const auto& request : server.requests()) patches += request.method == "PATCH";
  // One for the successful move of card 4 and one for the refused move of card 2. The count has to
  // be taken before the next move, which sends another.
  EXPECT_EQ(patches, 2u) << "a refused revision is never retried";
  EXPECT_GT(server.request_count(), before);

  EXPECT_EQ(move_board_card(account, {url, "2", "c-act:false", "c-done:false"}, {}).error(),
            "azure-devops returned 412 Precondition Failed: TF26071: This work item has been "
            "changed by someone else since you opened it.");
}

TEST(AzureCardMove, PatchRefusals) {
  // An empty doneField stands for a board without split columns.
  Json target = Json::parse(R"({"columnField":"WEF_X.Column","doneField":"","name":"New",
                                "done":false,"states":{"Bug":"New"}})");
  Json bug = Json::parse(R"({"rev":3,"fields":{"System.WorkItemType":"Bug"}})");
  auto patch = azure_card_move_patch(bug, target);
  ASSERT_TRUE(patch) << patch.error();
  // Revision test, state and column: with no done field, the fourth operation is left out.
  EXPECT_EQ(patch->size(), 3u);
  EXPECT_EQ(azure_card_move_patch(
                Json::parse(R"({"rev":3,"fields":{"System.WorkItemType":"Epic"}})"), target)
                .error(),
            "The target column has no state mapping for this work item type.");
  // A negative number cannot be a revision, and without one the patch would have no guard, so none
  // is built.
  EXPECT_EQ(azure_card_move_patch(
                Json::parse(R"({"rev":-1,"fields":{"System.WorkItemType":"Bug"}})"), target)
                .error(),
            "Azure returned no work item revision.");
  // The field name becomes part of a patch path, where a slash would start a new level. The target
  // keeps this bad name for the rest of the test.
  target["columnField"] = "WEF_X.Column/../x";
  EXPECT_EQ(azure_card_move_patch(bug, target).error(), "Invalid Azure board field reference.");

  // The work item no longer says what the source column says.
  HttpStandIn server;
  // Item 1 is normally in New; here it has gone to Active since the board was read, while the
  // source column below still says New.
  Json moved = work_item(1);
  moved["fields"]["WEF_X_Kanban.Column"] = "Active";
  server.answer("GET", "/_apis/wit/workitems/1?api-version=7.1", {200, moved.dump()});
  auto context = test::board_context("azure-devops", server);
  BoardCard card;
  card.number = 1;
  BoardColumn source{
      "c-new:false",
      "New",
      0,
      {},
      Json::parse(R"({"columnField":"WEF_X_Kanban.Column","doneField":"","name":"New"})")};
  BoardColumn into{"c-act:false", "Active", 0, {}, target};
  // The target still has the invalid field name from above, yet the message is about the moved
  // card, so the source is compared before the patch is built.
  EXPECT_EQ(write_azure_card_move(context, source, card, into).error(),
            "The card has moved since the board was read. Refresh before trying again.");
  // Without stored move data there is nothing to compare the item with, so the move is refused
  // rather than written blindly.
  source.move_target.reset();
  EXPECT_EQ(write_azure_card_move(context, source, card, into).error(),
            "Source column no longer exists.");
}

}  // namespace
}  // namespace quarn
