// GitHub Projects import and card moves against a stand-in GraphQL endpoint.
#include <gtest/gtest.h>

#include "board_stand_ins.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/services/github/github.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// The import test compares this whole text with the first posted query, so a change of one space
// or line break in the loader's query fails there. It asks for organization because that test's
// URL begins with orgs.
constexpr const char* project_query_text =
    "query($owner:String!,$number:Int!) { organization(login:$owner) { projectV2(number:$number) "
    "{\n"
    "        id title fields(first:100) { pageInfo { hasNextPage } nodes { ... on "
    "ProjectV2SingleSelectField { id name options { id name } } } }\n"
    "        views(first:100) { pageInfo { hasNextPage } nodes { number name layout filter "
    "groupByFields(first:10) { nodes { ... on ProjectV2SingleSelectField { id name options { id "
    "name } } } } } }\n"
    "    } } }";

// The grouping field used by the board view. Its two options give two columns, o1 and o2, and the
// importer puts a column for cards without a usable option in front, which makes three.
const Json status_field = Json::parse(R"({"id":"F1","name":"Status",
    "options":[{"id":"o1","name":"Todo"},{"id":"o2","name":"Done"}]})");

// Builds the answer to the project query. The project's own field list stays empty, so the
// grouping field and its options can reach the importer only through the view's groupByFields.
Json project_answer(Json views, const char* owner = "organization") {
  Json project{{"id", "PVT_1"},
               {"title", "Roadmap"},
               {"fields", {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", Json::array()}}},
               {"views", {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", std::move(views)}}}};
  return Json{{"data", {{owner, {{"projectV2", project}}}}}};
}

// The table view comes first on purpose: a project URL that names no view must pass over number 1
// and settle on number 3, the first view with a board layout. In tests that alter the grouping,
// index 1 is therefore the board.
Json board_views(const char* filter = "") {
  return Json::array({Json{{"number", 1}, {"name", "Table"}, {"layout", "TABLE_LAYOUT"}},
                      Json{{"number", 3},
                           {"name", "Board"},
                           {"layout", "BOARD_LAYOUT"},
                           {"filter", filter},
                           {"groupByFields", {{"nodes", Json::array({status_field})}}}}});
}

// Builds one project item. A null option leaves the item without a value for the grouping field
// F1, and an option id unknown to status_field, such as "gone", acts as an option deleted since
// the card was placed.
Json issue_item(const char* id, const char* option, bool archived = false) {
  Json values = Json::array();
  if (option != nullptr) values.push_back({{"optionId", option}, {"field", {{"id", "F1"}}}});
  // Each item also carries a value for an unrelated field. The importer has to match values by
  // field id, since taking whichever value comes last would look for a column named "other".
  values.push_back({{"optionId", "other"}, {"field", {{"id", "F9"}}}});
  return Json{{"id", id},
              {"isArchived", archived},
              {"fieldValues", {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", values}}},
              {"content",
               {{"title", std::string("Issue ") + id},
                {"number", 12},
                {"body", "Body"},
                {"url", "https://github.com/acme/web/issues/12"},
                {"repository", {{"nameWithOwner", "acme/web"}}},
                {"labels", {{"nodes", Json::array({{{"name", "bug"}}})}}},
                {"assignees", {{"nodes", Json::array({{{"login", "ada"}}})}}}}}};
}

// Wraps items in the shape of one result page. The cursor is a Json value so that the last page
// can carry null while earlier ones carry text.
Json items_page(Json nodes, bool next, Json cursor) {
  return Json{{"data",
               {{"node",
                 {{"items",
                   {{"pageInfo", {{"hasNextPage", next}, {"endCursor", cursor}}},
                    {"nodes", std::move(nodes)}}}}}}}};
}

// Two pages: an archived item, a deleted option, a draft issue and an item
// whose content the token may not read.
Json two_item_pages(const Json& variables) {
  // A null cursor selects page one and any other value selects page two. The handler does not
  // check which cursor came back, so the import test looks at the posted variables for "c1"
  // itself.
  if (variables["after"].is_null()) {
    // Replacing the content as a whole drops the number, address, repository and labels that
    // issue_item filled in, which leaves a draft with just a title, a body and an assignee.
    Json draft = issue_item("I3", nullptr);
    draft["content"] = {{"title", "Draft"},
                        {"body", "idea"},
                        {"assignees", {{"nodes", Json::array({{{"login", "bo"}}})}}}};
    return items_page(Json::array({issue_item("I1", "o1"), issue_item("I0", "o1", true),
                                   issue_item("I2", "gone"), draft}),
                      true, "c1");
  }
  // Only the content is withheld. The field values remain, so the card can still be placed in the
  // o2 column although its title cannot be read.
  Json restricted = issue_item("I4", "o2");
  restricted["content"] = nullptr;
  return items_page(Json::array({restricted, issue_item("I5", "o1")}), false, nullptr);
}

// Serves the reads and writes that an import or a move makes. The views are captured by copy
// because the handler runs after this function has returned. The mutation answer holds an empty
// errors list, which has to count as success or no move could pass.
void serve_project(HttpStandIn& server, Json views = board_views()) {
  test::serve_graphql(
      server,
      {{"projectV2(number", [views](const Json&) { return project_answer(views); }},
       {"items(first:100", two_item_pages},
       {"mutation", [](const Json&) { return Json::parse(R"({"data":{},"errors":[]})"); }}});
}

std::vector<std::string> card_ids(const BoardColumn& column) {
  return test::each(column.cards, &BoardCard::id);
}

// Follows a full import: one project query, then item pages until hasNextPage is false, with cards
// sorted into columns by their F1 option. The integration address is the API host here, while
// later tests use the web host, and both are accepted.
TEST(GitHubBoard, ImportsTheBoardViewGroupedBySingleSelect) {
  HttpStandIn server;
  serve_project(server);
  auto context = test::board_context("github", server, "https://api.github.com");
  std::string url = server.url("/orgs/acme/projects/7/views/3");
  auto board =
      load_github_project_board(context, {"orgs", "acme", "projects", "7", "views", "3"}, url);
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(board->title, "Roadmap \u00b7 Board");
  EXPECT_EQ(board->web_url, url);
  EXPECT_EQ(board->notice,
            "Archived cards are omitted. Columns use the board's single-select options.");
  ASSERT_EQ(board->columns.size(), 3u);
  // This column matches no option of the field. Its id is fixed and its title is built from the
  // field's name, "No " plus "Status".
  EXPECT_EQ(board->columns[0].id, "unassigned");
  EXPECT_EQ(board->columns[0].title, "No Status");
  // I2 names the deleted option and I3 has no option, so both fall back to this column rather than
  // getting lost. I0 is archived and appears in none of the three.
  EXPECT_EQ(card_ids(board->columns[0]), (std::vector<std::string>{"I2", "I3"}));
  // I1 comes from page one and I5 from page two, so cards keep the provider's order across the
  // page boundary.
  EXPECT_EQ(card_ids(board->columns[1]), (std::vector<std::string>{"I1", "I5"}));
  EXPECT_EQ(card_ids(board->columns[2]), (std::vector<std::string>{"I4"}));
  // The target names the project and field but no option, and is the same for each column. A move
  // takes the option from the id of the column it goes to.
  for (const auto& column : board->columns)
    EXPECT_EQ(column.move_target, Json::parse(R"({"project":"PVT_1","field":"F1"})"));

  // Comparing the serialised card checks its fields in one go, so adding a field to the card's
  // JSON means updating this text too.
  const BoardCard& issue = board->columns[1].cards[0];
  EXPECT_EQ(Json(issue), Json::parse(R"({"id":"I1","title":"Issue I1","number":12,
      "webUrl":"https://github.com/acme/web/issues/12","repository":"acme/web","description":"Body",
      "labels":["bug"],"assignees":["ada"],"lane":""})"));
  const BoardCard& draft = board->columns[0].cards[1];
  EXPECT_EQ(draft.title, "Draft");
  // A draft has no issue number, which the card expresses as 0.
  EXPECT_EQ(draft.number, 0u);
  EXPECT_EQ(draft.assignees, std::vector<std::string>{"bo"});
  EXPECT_EQ(board->columns[2].cards[0].title, "Restricted item");

  auto bodies = test::graphql_bodies(server);
  // One post for the project and one for each of the two item pages. A further post would mean the
  // loader went on after hasNextPage turned false.
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0]["query"], project_query_text);
  EXPECT_EQ(bodies[0]["variables"], Json::parse(R"({"owner":"acme","number":7})"));
  // The items query is pinned by its length, so an edit that makes it longer or shorter needs a
  // new number here.
  EXPECT_EQ(bodies[1]["query"].get<std::string>().size(), 765u);
  // The first page has to send the cursor as an explicit null, since two_item_pages reads that key
  // to tell the pages apart.
  EXPECT_EQ(bodies[1]["variables"], Json::parse(R"({"id":"PVT_1","after":null})"));
  EXPECT_EQ(bodies[2]["variables"], Json::parse(R"({"id":"PVT_1","after":"c1"})"));
}

// Each case pairs a split URL path and a set of views with the expected outcome. Refusals are
// compared word for word because the user needs to learn whether the URL, the view or its grouping
// is at fault.
TEST(GitHubBoard, ViewChoiceAndRefusals) {
  struct Case {
    const char* name;
    std::vector<std::string> segments;
    Json views;
    const char* message;  // empty: the board view loads
  };
  Json two_fields = board_views();
  // Two grouping fields leave no single field that could define the columns, so the view is
  // refused even though each field alone would work.
  two_fields[1]["groupByFields"]["nodes"] = Json::array({status_field, status_field});
  Json iteration = board_views();
  // This field has an id and a name but no options, unlike a single-select field, so there is
  // nothing to build columns from.
  iteration[1]["groupByFields"]["nodes"] = Json::array({{{"id", "IT"}, {"name", "Sprint"}}});
  // A path ending in views with no number is read like one with no view at all. View 1 exists but
  // is a table and view 9 does not exist, and the two get different messages.
  const Case cases[] = {
      {"first_board_view", {"orgs", "acme", "projects", "7"}, board_views(), ""},
      {"views_without_number", {"orgs", "acme", "projects", "7", "views"}, board_views(), ""},
      {"table_view",
       {"orgs", "acme", "projects", "7", "views", "1"},
       board_views(),
       "The selected GitHub view is not a board view."},
      {"missing_view",
       {"orgs", "acme", "projects", "7", "views", "9"},
       board_views(),
       "No matching board view found in this GitHub Project."},
      {"bad_view_number",
       {"orgs", "acme", "projects", "7", "views", "x"},
       board_views(),
       "Invalid view number."},
      {"bad_project_number",
       {"orgs", "acme", "projects", "x"},
       board_views(),
       "Invalid project number."},
      {"team_url",
       {"teams", "acme", "projects", "7"},
       board_views(),
       "Use a GitHub Projects URL: /orgs/OWNER/projects/123 or /users/OWNER/projects/123."},
      {"boards_url",
       {"orgs", "acme", "boards", "7"},
       board_views(),
       "Use a GitHub Projects URL: /orgs/OWNER/projects/123 or /users/OWNER/projects/123."},
      {"two_grouping_fields",
       {"orgs", "acme", "projects", "7"},
       two_fields,
       "This GitHub view uses a grouping that cannot be imported yet."},
      {"iteration_grouping",
       {"orgs", "acme", "projects", "7"},
       iteration,
       "Only GitHub board views grouped by a single-select field are currently supported."},
  };
  // A fresh server for each case keeps the requests and views of one case from affecting the next.
  for (const auto& c : cases) {
    HttpStandIn server;
    serve_project(server, c.views);
    auto context = test::board_context("github", server, "https://github.com");
    auto board = load_github_project_board(context, c.segments, "u");
    // The message is turned into a string first, since comparing the char pointer with a literal
    // would compare addresses instead of text.
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(board) << c.name << ": " << board.error();
      EXPECT_EQ(board->title, "Roadmap \u00b7 Board") << c.name;
    } else {
      ASSERT_FALSE(board) << c.name;
      EXPECT_EQ(board.error(), c.message) << c.name;
    }
  }
}

TEST(GitHubBoard, ProviderAnswersThatEndTheImport) {
  HttpStandIn server;
  // The answer contains a project as well as an error. The error has to win, and its message
  // reaches the caller unchanged.
  test::serve_graphql(server, {{"projectV2(number", [](const Json&) {
                                  return Json::parse(
                                      R"({"data":{"user":{"projectV2":{"id":"P"}}},
                                          "errors":[{"message":"Could not resolve to a ProjectV2"}]})");
                                }}});
  auto context = test::board_context("github", server, "https://github.com");
  EXPECT_EQ(load_github_project_board(context, {"users", "me", "projects", "2"}, "u").error(),
            "Could not resolve to a ProjectV2");

  HttpStandIn missing;
  // A null project with no errors list is a separate failure, for which the importer supplies its
  // own message about the token's access.
  test::serve_graphql(missing, {{"projectV2(number", [](const Json&) {
                                   return Json::parse(R"({"data":{"user":{"projectV2":null}}})");
                                 }}});
  auto missing_context = test::board_context("github", missing, "https://github.com");
  EXPECT_EQ(
      load_github_project_board(missing_context, {"users", "me", "projects", "2"}, "u").error(),
      "Project not found. The token needs read access to this GitHub Project.");

  // The server hands out the same cursor each time while claiming there is more. Following it
  // would ask for the same page without end, so a repeated cursor stops the import.
  HttpStandIn looping;
  test::serve_graphql(
      looping,
      {{"projectV2(number", [](const Json&) { return project_answer(board_views()); }},
       {"items(first:100", [](const Json&) { return items_page(Json::array(), true, "same"); }}});
  auto looping_context = test::board_context("github", looping, "https://github.com");
  auto looped = load_github_project_board(looping_context, {"orgs", "acme", "projects", "7"}, "u");
  EXPECT_EQ(looped.error(), "GitHub returned an invalid pagination cursor.");

  // Here each cursor is new, c1, c2 and so on, so the check for repeats does not apply and only
  // the size limit can end the loop.
  HttpStandIn endless;
  int page = 0;
  test::serve_graphql(
      endless, {{"projectV2(number", [](const Json&) { return project_answer(board_views()); }},
                {"items(first:100", [&page](const Json&) {
                   return items_page(Json::array(), true, "c" + std::to_string(++page));
                 }}});
  auto endless_context = test::board_context("github", endless, "https://github.com");
  EXPECT_EQ(
      load_github_project_board(endless_context, {"orgs", "acme", "projects", "7"}, "u").error(),
      "Project exceeds the supported 2,000-item limit. Open the original project.");
  // Twenty pages of 100 make the 2,000-item limit. The pages served are empty, which shows that
  // the limit is reached by counting pages requested rather than cards received.
  EXPECT_EQ(page, 20);

  // Another host is refused for GitHub boards, though the project path itself is well formed.
  EXPECT_EQ(load_github_project_board(test::board_context("github", server, "https://git.example"),
                                      {"orgs", "acme", "projects", "7"}, "u")
                .error(),
            "The GitHub integration URL must be https://github.com.");
}

// A saved filter is reported but not applied, so the notice quotes it and warns that more cards
// may show than on GitHub. It takes the place of the usual notice about archived cards.
TEST(GitHubBoard, FilterNoticeNamesTheSavedFilter) {
  HttpStandIn server;
  serve_project(server, board_views("label:bug"));
  auto context = test::board_context("github", server, "https://github.com");
  auto board = load_github_project_board(context, {"orgs", "acme", "projects", "7"}, "u");
  ASSERT_TRUE(board) << board.error();
  EXPECT_EQ(board->notice,
            "The saved GitHub view filter is not applied: label:bug. All non-archived project "
            "cards are shown in their original columns.");
}

// A move names the board URL, the card, the column the caller believes it is in and the column it
// should go to. The board is imported again first, so that the claim is checked against current
// data before a write.
TEST(GitHubCardMove, SetsOrClearsTheGroupingField) {
  HttpStandIn server;
  serve_project(server);
  // An account on GitHub's API address: its pasted web address still passes.
  auto account = test::board_account("github", "https://api.github.com");
  auto settings = test::board_settings(server);
  std::string url = server.url("/orgs/acme/projects/7/views/3");

  // Moving to the unassigned column has no option to set, so the field is cleared by a different
  // mutation whose input carries no value.
  ASSERT_TRUE(move_board_card(account, {url, "I1", "o1", "unassigned"}, settings));
  // The write comes after the reads of the fresh import, so the last recorded body is the
  // mutation.
  auto bodies = test::graphql_bodies(server);
  EXPECT_EQ(
      bodies.back()["query"],
      "mutation($input:ClearProjectV2ItemFieldValueInput!){clearProjectV2ItemFieldValue(input:"
      "$input){projectV2Item{id}}}");
  EXPECT_EQ(bodies.back()["variables"],
            Json::parse(R"({"input":{"projectId":"PVT_1","fieldId":"F1","itemId":"I1"}})"));

  // I2 still holds the deleted option at the provider, yet its source column is "unassigned",
  // because the move sees columns as the import builds them. The server's pages never change, so
  // the earlier move of I1 has no effect here.
  ASSERT_TRUE(move_board_card(account, {url, "I2", "unassigned", "o2"}, settings));
  bodies = test::graphql_bodies(server);
  EXPECT_EQ(bodies.back()["query"],
            "mutation($input:UpdateProjectV2ItemFieldValueInput!){updateProjectV2ItemFieldValue("
            "input:$input){projectV2Item{id}}}");
  EXPECT_EQ(bodies.back()["variables"],
            Json::parse(R"({"input":{"projectId":"PVT_1","fieldId":"F1","itemId":"I2",
                                     "value":{"singleSelectOptionId":"o2"}}})"));

  // Taken before the three calls below because the two successful moves have already added posts
  // to the record.
  std::size_t posts = test::graphql_bodies(server).size();
  // I1 is in o1 and the caller says o2, as happens when someone else has moved the card. The move
  // is refused rather than overwriting that change.
  EXPECT_EQ(move_board_card(account, {url, "I1", "o2", "o1"}, settings).error(),
            "The card has moved or is no longer in this board. Refresh before trying again.");
  EXPECT_EQ(move_board_card(account, {url, "I1", "o1", "gone"}, settings).error(),
            "The target column no longer exists.");
  // Source and target are the same column, which counts as success with nothing to write.
  EXPECT_TRUE(move_board_card(account, {url, "I1", "o1", "o1"}, settings));
  // Each of the three imported the board afresh (three posts) and wrote nothing.
  EXPECT_EQ(test::graphql_bodies(server).size(), posts + 9);
  // With these settings the test server's address stands as the integration's web address, so a
  // board on the public host belongs to another integration.
  EXPECT_EQ(move_board_card(account, {"https://github.com/orgs/acme/projects/7", "I1", "o1", "o2"},
                            settings)
                .error(),
            "The board URL must belong to the selected integration.");
}

}  // namespace
}  // namespace quarn
