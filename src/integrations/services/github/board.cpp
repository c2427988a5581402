// GitHub Projects: one board view of a project, its columns the options of
// the single-select field the view groups by, plus one column for items
// without a value. Read over GraphQL, values only in the variables.
#include "core/text.h"
#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/lenient_json.h"
#include "integrations/services/github/github.h"

namespace quarn {
namespace {

// The owner field is "organization" or "user". GraphQL variables cannot stand for a field name, so
// this word has to be put into the text; the caller picks it from two fixed words and never takes
// it from the URL. The reply uses the same word as a key.
std::string project_query(std::string_view owner_field) {
  return "query($owner:String!,$number:Int!) { " + std::string(owner_field) +
         "(login:$owner) { projectV2(number:$number) {\n"
         "        id title fields(first:100) { pageInfo { hasNextPage } nodes { ... on "
         "ProjectV2SingleSelectField { id name options { id name } } } }\n"
         "        views(first:100) { pageInfo { hasNextPage } nodes { number name layout filter "
         "groupByFields(first:10) { nodes { ... on ProjectV2SingleSelectField { id name options { "
         "id name } } } } } }\n"
         "    } } }";
}

// One page holds up to 100 items, and a null cursor asks for the first. The field values also
// report whether more exist, because the column is decided by them. Labels and assignees are read
// up to 50 each.
constexpr std::string_view items_query =
    "query($id:ID!,$after:String) { node(id:$id) { ... on ProjectV2 { "
    "items(first:100,after:$after) "
    "{\n"
    "      pageInfo { hasNextPage endCursor } nodes { id isArchived fieldValues(first:100) { "
    "pageInfo { hasNextPage } nodes {\n"
    "        ... on ProjectV2ItemFieldSingleSelectValue { optionId field { ... on "
    "ProjectV2SingleSelectField { id } } }\n"
    "      } } content {\n"
    "        ... on Issue { title number body url repository { nameWithOwner } labels(first:50) { "
    "nodes { name } } assignees(first:50) { nodes { login } } }\n"
    "        ... on PullRequest { title number body url repository { nameWithOwner } "
    "labels(first:50) { nodes { name } } assignees(first:50) { nodes { login } } }\n"
    "        ... on DraftIssue { title body assignees(first:50) { nodes { login } } }\n"
    "      } }\n"
    "    } } } }";

// The query covers issues, pull requests and drafts. A draft has no number, address, repository or
// labels, so its card has number 0 and these members stay empty.
BoardCard github_item_card(const Json& item) {
  BoardCard card;
  // This is the id of the item within the project, not of the issue behind it. A card move has to
  // name exactly this id.
  card.id = json_text(json_member(item, "id"));
  const Json* content = json_member(item, "content");
  // An item can be listed although its content comes back as null. It still gets a card with its
  // id, so the column shows that something is there.
  if (content == nullptr || content->is_null()) {
    card.title = "Restricted item";
    return card;
  }
  card.title = json_text(json_member(*content, "title"));
  card.number = json_unsigned(json_member(*content, "number")).value_or(0);
  card.web_url = json_text(json_member(*content, "url"));
  card.repository = json_text(json_member_at(*content, {"repository", "nameWithOwner"}));
  card.description = json_text(json_member(*content, "body"));
  if (const Json* labels = json_member(*content, "labels"))
    card.labels = json_string_list(*labels, "nodes", "name");
  if (const Json* assignees = json_member(*content, "assignees"))
    card.assignees = json_string_list(*assignees, "nodes", "login");
  return card;
}

// Gives the option chosen in the grouping field, or empty text if the item has no value there. An
// item may have values for several single-select fields, so the field's id decides which one
// counts.
std::string item_option(const Json& item, std::string_view field_id) {
  const Json* values = json_member_at(item, {"fieldValues", "nodes"});
  if (values == nullptr || !values->is_array()) return {};
  for (const auto& value : *values) {
    // Values of other kinds arrive as empty objects, since the query asks for members of
    // single-select values only. They have no field id and are passed over.
    if (json_text(json_member_at(value, {"field", "id"})) == field_id)
      return json_text(json_member(value, "optionId"));
  }
  return {};
}

}  // namespace

// Works in three stages: choose the view, build the columns from the options of its grouping
// field, then page through the items and put each into a column. An error at a later stage drops
// what was gathered, so a partly filled board is never returned.
BoardResult load_github_project_board(const BoardRequestContext& context,
                                      const BoardSegments& segments, std::string_view board_url) {
  // Only the success of this call matters and the resolved address is dropped. It refuses a base
  // address that does not resolve before a request is sent; the requests themselves go to the
  // GraphQL address.
  if (auto api = resolve_github_api_base(context.base_url, context.endpoints); !api)
    return std::unexpected(std::move(api.error()));
  // More than four segments are allowed, because a view may follow the project number.
  if (segments.size() < 4 || (segments[0] != "orgs" && segments[0] != "users") ||
      segments[2] != "projects")
    return std::unexpected(
        "Use a GitHub Projects URL: /orgs/OWNER/projects/123 or /users/OWNER/projects/123.");
  auto number = parse_unsigned_decimal(segments[3]);
  if (!number) return std::unexpected("Invalid project number.");
  std::string owner_field = segments[0] == "orgs" ? "organization" : "user";
  const std::string& graphql = context.endpoints.graphql_url;

  QUARN_TRY(Json answer, post_github_graphql(context, graphql, project_query(owner_field),
                                             Json{{"owner", segments[1]}, {"number", *number}}));
  // The project and the view, field and options found below are pointers into this answer. It must
  // therefore stay alive and unchanged until the board is finished.
  const Json* project = json_member_at(answer, {"data", owner_field, "projectV2"});
  if (project == nullptr || project->is_null())
    return std::unexpected(
        "Project not found. The token needs read access to this GitHub Project.");
  // If a page of fields or views were missing, the wanted view might wrongly seem not to exist, so
  // a larger project is refused.
  if (json_is_true(json_member_at(*project, {"fields", "pageInfo", "hasNextPage"})) ||
      json_is_true(json_member_at(*project, {"views", "pageInfo", "hasNextPage"})))
    return std::unexpected(
        "This project has more fields or views than can be imported. Open the original project.");

  // For orgs/acme/projects/5/views/2 the word "views" is found at index 4 and the number 2 at
  // index 5. Without "views", or with nothing after it, the number stays unset and the first board
  // view is taken.
  std::optional<std::uint64_t> view_number;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i] != "views") continue;
    if (i + 1 < segments.size()) {
      view_number = parse_unsigned_decimal(segments[i + 1]);
      if (!view_number) return std::unexpected("Invalid view number.");
    }
    break;
  }
  const Json* views = json_member_at(*project, {"views", "nodes"});
  if (views == nullptr || !views->is_array())
    return std::unexpected("GitHub returned no project views.");
  const Json* view = nullptr;
  for (const auto& node : *views) {
    // Both sides of the number comparison are optionals. The view number is set in this branch, so
    // a view without a readable number cannot match.
    bool matches = view_number ? json_unsigned(json_member(node, "number")) == view_number
                               : json_text(json_member(node, "layout")) == "BOARD_LAYOUT";
    if (matches) {
      view = &node;
      break;
    }
  }
  if (view == nullptr)
    return std::unexpected("No matching board view found in this GitHub Project.");
  // A view picked by its number was not checked for its layout, so a table view would get this far
  // without this test.
  if (json_text(json_member(*view, "layout")) != "BOARD_LAYOUT")
    return std::unexpected("The selected GitHub view is not a board view.");

  const Json* groups = json_member_at(*view, {"groupByFields", "nodes"});
  if (groups == nullptr || !groups->is_array())
    return std::unexpected("The board has no grouping field.");
  const Json* field = nullptr;
  // Only single-select fields deliver options, as the query asks for them in that type alone.
  // Other grouping fields appear as empty objects, which is how they are told apart.
  for (const auto& node : *groups) {
    if (json_member(node, "options") != nullptr) {
      field = &node;
      break;
    }
  }
  if (field == nullptr)
    return std::unexpected(
        "Only GitHub board views grouped by a single-select field are currently supported.");
  // The size is tested after the search, so a view grouped by another kind of field gets the
  // clearer message above. This one is for a single-select field combined with further groupings.
  if (groups->size() != 1)
    return std::unexpected("This GitHub view uses a grouping that cannot be imported yet.");
  std::string field_id = json_text(json_member(*field, "id"));
  const Json* options = json_member(*field, "options");
  // The pointer cannot be null, because the field was chosen for having this member; only its type
  // is still open.
  if (!options->is_array()) return std::unexpected("No board columns returned.");

  Json project_id = project->contains("id") ? (*project)["id"] : Json(nullptr);
  // Every column gets the same pair of ids. It is stored for write_github_card_move, which can
  // then work without reading the project again.
  Json move_target{{"project", project_id}, {"field", field_id}};
  std::vector<BoardColumn> columns;
  // The column for items without a value must stay at the front, as the item loop below relies on
  // it. Its id "unassigned" is a marker that the card move compares against. A field named
  // "Status" gives the title "No Status".
  columns.push_back(
      {"unassigned", "No " + json_text(json_member(*field, "name")), 0, {}, move_target});
  for (const auto& option : *options) {
    columns.push_back({json_text(json_member(option, "id")),
                       json_text(json_member(option, "name")),
                       0,
                       {},
                       move_target});
  }

  // Null asks for the first page; later rounds replace it with the cursor of the page just read.
  Json after = nullptr;
  for (int page = 1;; ++page) {
    QUARN_TRY(Json items_answer, post_github_graphql(context, graphql, items_query,
                                                     Json{{"id", project_id}, {"after", after}}));
    const Json* items = json_member_at(items_answer, {"data", "node", "items"});
    const Json* nodes = items ? json_member(*items, "nodes") : nullptr;
    // If this test is passed, the items object exists too, so it can be dereferenced further down
    // without another check.
    if (nodes == nullptr || !nodes->is_array())
      return std::unexpected("No project items returned.");
    for (const auto& item : *nodes) {
      if (json_is_true(json_member(item, "isArchived"))) continue;
      // The grouping field could be among the values that were not sent. The card would then land
      // in the first column although it has an option, so the import stops instead.
      if (json_is_true(json_member_at(item, {"fieldValues", "pageInfo", "hasNextPage"})))
        return std::unexpected(
            "Project item has too many fields to assign its board column reliably.");
      std::string option = item_option(item, field_id);
      // The front column is the default and the search starts behind it. An item with no value, or
      // with an option that is not among the columns, stays there. The pointer remains valid
      // because no column is added after this stage has begun.
      BoardColumn* home = &columns.front();
      for (std::size_t i = 1; i < columns.size(); ++i) {
        if (columns[i].id == option) {
          home = &columns[i];
          break;
        }
      }
      home->cards.push_back(github_item_card(item));
    }
    if (!json_is_true(json_member_at(*items, {"pageInfo", "hasNextPage"}))) break;
    const Json* cursor = json_member_at(*items, {"pageInfo", "endCursor"});
    // A cursor equal to the last one would fetch the same page again and add its cards twice, so
    // it is treated as an error, as is a missing one.
    if (cursor == nullptr || cursor->is_null() || *cursor == after)
      return std::unexpected("GitHub returned an invalid pagination cursor.");
    // This is reached only if a further page exists, so a project that ends exactly on the last
    // allowed page is still accepted. The number in the message depends on board_max_pages and on
    // the 100 items a page, and must change with them.
    if (page == board_max_pages)
      return std::unexpected(
          "Project exceeds the supported 2,000-item limit. Open the original project.");
    after = *cursor;
  }

  IntegrationBoard board;
  // A project "Roadmap" with a view "Sprint" is shown with both names, separated by a middle dot.
  board.title = json_text(json_member(*project, "title")) + " \u00b7 " +
                json_text(json_member(*view, "name"));
  board.web_url = std::string(board_url);
  board.columns = std::move(columns);
  std::string filter = json_text(json_member(*view, "filter"));
  // Trimming serves only the test, so a filter of blanks counts as none. A real filter is quoted
  // unchanged, to explain why more cards may appear than in the saved view.
  board.notice = trim(filter).empty()
                     ? "Archived cards are omitted. Columns use the board's single-select options."
                     : "The saved GitHub view filter is not applied: " + filter +
                           ". All non-archived project cards are shown in their original columns.";
  return board;
}

namespace {

// Asks for the login of the token's own account together with a page of its organisations, so the
// first request already gives the personal owner.
constexpr std::string_view owners_query =
    "query($cursor:String){viewer{login organizations(first:100,after:$cursor){nodes{login} "
    "pageInfo{hasNextPage endCursor}}}}";

// The owner type is put into the text as a field name, as in project_query, and is later the key
// under which the reply is read.
std::string projects_query(std::string_view owner_type) {
  return "query($owner:String!,$cursor:String){" + std::string(owner_type) +
         "(login:$owner){projectsV2(first:100,after:$cursor){nodes{title url closed} "
         "pageInfo{hasNextPage endCursor}}}}";
}

struct Owner {
  // Holds "user" or "organization", spelled exactly as GraphQL names the fields, because it goes
  // into the query and into the path through the reply.
  std::string type;
  std::string login;
};

// hasNextPage true: the next cursor, passed on whatever its JSON type.
std::optional<Json> next_cursor(const Json* connection) {
  if (connection == nullptr ||
      !json_is_true(json_member_at(*connection, {"pageInfo", "hasNextPage"})))
    return std::nullopt;
  const Json* cursor = json_member_at(*connection, {"pageInfo", "endCursor"});
  // A missing cursor gives a null Json, which still counts as a value for the caller. The callers'
  // page limits make sure that their loops end.
  return cursor ? *cursor : Json(nullptr);
}

}  // namespace

// Collects the owners first, the account and its organisations, and then lists the projects of
// each. Failing to read the owners is an error, while a failure for one owner is only a warning,
// so the boards of the others are still offered.
DiscoveryResult discover_github_boards(const BoardRequestContext& context,
                                       BoardDirectory& directory) {
  const std::string& graphql = context.endpoints.graphql_url;
  std::vector<Owner> owners;
  Json cursor = nullptr;
  for (int page = 1;; ++page) {
    QUARN_TRY(Json answer,
              post_github_graphql(context, graphql, owners_query, Json{{"cursor", cursor}}));
    // The login comes with every page of organisations. Adding it on the first page only keeps the
    // user's projects from being listed several times.
    if (page == 1)
      owners.push_back({"user", json_text(json_member_at(answer, {"data", "viewer", "login"}))});
    const Json* organizations = json_member_at(answer, {"data", "viewer", "organizations"});
    const Json* nodes = organizations ? json_member(*organizations, "nodes") : nullptr;
    if (nodes == nullptr || !nodes->is_array())
      return std::unexpected("Could not read GitHub organizations.");
    for (const auto& node : *nodes)
      owners.push_back({"organization", json_text(json_member(node, "login"))});
    auto next = next_cursor(organizations);
    if (!next) break;
    // The limit is tested after the page has been used and only if another one follows. The owners
    // found so far are kept, and the warning says that the list is not complete.
    if (page == max_discovery_pages) {
      add_discovery_warning(directory, "GitHub", "Organization page limit reached.");
      break;
    }
    cursor = std::move(*next);
  }

  for (const auto& owner : owners) {
    // Each owner starts with a null cursor, since a cursor is valid only within the listing it
    // came from.
    Json owner_cursor = nullptr;
    for (int page = 1;; ++page) {
      auto answer = post_github_graphql(context, graphql, projects_query(owner.type),
                                        Json{{"owner", owner.login}, {"cursor", owner_cursor}});
      // The break leaves only this owner's pages. Boards already added from its earlier pages stay
      // in the directory, and the next owner is read as usual.
      if (!answer) {
        add_discovery_warning(directory, owner.login, std::move(answer.error()));
        break;
      }
      const Json* projects = json_member_at(*answer, {"data", owner.type, "projectsV2"});
      const Json* nodes = projects ? json_member(*projects, "nodes") : nullptr;
      // An answer can arrive without a project list for this owner, for example when the token
      // lacks the permission, so a request that succeeded is not proof enough.
      if (nodes == nullptr || !nodes->is_array()) {
        add_discovery_warning(directory, owner.login,
                              "Project list unavailable; check read:project access.");
        break;
      }
      for (const auto& node : *nodes) {
        // Closed projects are filtered here, since the query asks for all of them; for Gitea the
        // server is asked for open ones.
        if (json_is_true(json_member(node, "closed"))) continue;
        add_discovered_board(directory, context, json_text(json_member(node, "title")),
                             json_text(json_member(node, "url")), owner.login);
      }
      auto next = next_cursor(projects);
      if (!next) break;
      if (page == max_discovery_pages) {
        add_discovery_warning(directory, owner.login, "Project page limit reached.");
        break;
      }
      owner_cursor = std::move(*next);
    }
  }
  return {};
}

// The project and field ids come from the target column as the board load stored them. The item id
// is the one github_item_card put into the card, so both arguments must come from a loaded board.
MoveResult write_github_card_move(const BoardRequestContext& context,
                                  const BoardColumn& target_column, const BoardCard& card) {
  // A column without a move target gives a null pointer, and member_or_null is then called with it
  // for both ids.
  const Json* target = target_column.move_target ? &*target_column.move_target : nullptr;
  Json input{{"projectId", member_or_null(target, "project")},
             {"fieldId", member_or_null(target, "field")},
             {"itemId", card.id}};
  std::string_view mutation;
  // The first column stands for no value, so there is no option to set and the field is cleared
  // instead. For another column the column id is the option id: moving to a column with id "a1"
  // sends {"singleSelectOptionId": "a1"}.
  if (target_column.id == "unassigned") {
    mutation =
        "mutation($input:ClearProjectV2ItemFieldValueInput!){clearProjectV2ItemFieldValue(input:"
        "$input){projectV2Item{id}}}";
  } else {
    input["value"] = Json{{"singleSelectOptionId", target_column.id}};
    mutation =
        "mutation($input:UpdateProjectV2ItemFieldValueInput!){updateProjectV2ItemFieldValue("
        "input:$input){projectV2Item{id}}}";
  }
  // The outer key must be "input", as both mutations declare their variable under that name.
  return written(post_github_graphql(context, context.endpoints.graphql_url, mutation,
                                     Json{{"input", std::move(input)}}));
}

// Reads and card moves both pass through here, as GraphQL takes either kind of operation as a POST
// with the query and its variables in one JSON body.
std::expected<Json, std::string> post_github_graphql(const BoardRequestContext& context,
                                                     std::string_view url, std::string_view query,
                                                     Json variables) {
  Json body{{"query", query}, {"variables", std::move(variables)}};
  return send_board_json(context, "POST", url, body, "application/json");
}

}  // namespace quarn
