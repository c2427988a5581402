// Azure Boards: one team's Kanban board. The board definition and the
// team's area scope become one WIQL query; the work items are read in
// batches, ordered by backlog rank and spread over the columns, split
// columns becoming a Doing and a Done half.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <set>

#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/lenient_json.h"
#include "integrations/services/azure_devops/azure_devops.h"

namespace quarn {
namespace {

// The query below asks for one more than this, so a board that is too large is noticed rather than
// silently cut off.
constexpr std::size_t max_cards = 2000;
// Ids per details request: 450 cards take three requests, of 200, 200 and 50 ids.
constexpr std::size_t details_batch = 200;

std::uint64_t work_item_id(const Json& item) {
  return json_unsigned(json_member(item, "id")).value_or(0);
}

// The first of the two fields that holds a number wins, so StackRank goes before BacklogPriority.
// An item with neither gets the largest double and sorts after the ranked ones.
double work_item_rank(const Json& item) {
  for (std::string_view field :
       {"Microsoft.VSTS.Common.StackRank", "Microsoft.VSTS.Common.BacklogPriority"}) {
    const Json* rank = json_member_at(item, {"fields", field});
    if (rank != nullptr && rank->is_number()) return rank->get<double>();
  }
  return DBL_MAX;
}

// IEEE 754 total order, as integers: negatives flipped so that -0.0 sorts
// before +0.0 and every negative before every positive.
std::int64_t total_order_key(double value) {
  // The XOR flips every bit but the sign, which reverses the order among negatives. -0.0 has only
  // the sign bit set and becomes -1, while +0.0 stays 0.
  auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

std::string field_text(const Json& item, std::string_view field) {
  return json_text(json_member_at(item, {"fields", field}));
}

}  // namespace

// Only ASCII letters, digits, "." and "_" pass, so a name can neither close the bracket nor add to
// the query: "System.Tags" becomes "[System.Tags]". Emptiness is tested apart because all_of is
// true for an empty range.
std::expected<std::string, std::string> wiql_field_reference(std::string_view name) {
  bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
  });
  if (!valid) return std::unexpected("Invalid Azure board field reference.");
  return "[" + std::string(name) + "]";
}

// A quote inside the text is doubled, as the query language expects: O'Brien becomes 'O''Brien'.
// Without that the literal would end early.
std::string wiql_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

// The integer keys give every pair of ranks a definite order, as sorting requires. Cards of equal
// rank, such as two without any, fall back to the lower id.
bool compare_azure_cards(const Json& a, const Json& b) {
  auto rank_a = total_order_key(work_item_rank(a));
  auto rank_b = total_order_key(work_item_rank(b));
  if (rank_a != rank_b) return rank_a < rank_b;
  return work_item_id(a) < work_item_id(b);
}

// Requests run one after another, as each builds on the last: the board definition, the team's
// areas, the matching ids, then the items in batches. The first failure ends the load, so a partly
// filled board is never returned.
BoardResult load_azure_board(const BoardRequestContext& context, const BoardSegments& segments,
                             std::string_view board_url) {
  // For Shop/_boards/board/t/Web/Stories the project is "Shop", the team "Web" and the board
  // "Stories".
  auto boards = std::find(segments.begin(), segments.end(), "_boards");
  if (segments.empty() || boards == segments.end())
    return std::unexpected("Use an Azure Boards URL containing /_boards/board/t/TEAM/Stories.");
  auto team_marker = std::find(segments.begin(), segments.end(), "t");
  if (team_marker == segments.end())
    return std::unexpected("The Azure board URL must include /t/TEAM/.");
  // The order of these checks matters: team_marker + 2 may be formed only once team_marker + 1 is
  // known not to be the end.
  if (team_marker + 1 == segments.end())
    return std::unexpected("The Azure board URL must include the team.");
  if (team_marker + 2 == segments.end())
    return std::unexpected("The Azure board URL must include the board name, for example Stories.");
  // The project is the first segment, so "_boards" in that place means it was left out.
  if (boards == segments.begin())
    return std::unexpected("The Azure board URL must include the project.");
  const std::string& project = segments.front();
  const std::string& team = *(team_marker + 1);
  const std::string& board_name = *(team_marker + 2);
  const QueryPairs version{{"api-version", "7.1"}};

  // One GET below the base address. A failure to build the address or the request, or to send it,
  // comes back as the error.
  auto get = [&](const std::vector<std::string>& path,
                 const QueryPairs& query) -> std::expected<Json, std::string> {
    QUARN_TRY(std::string address, integration_url_with_segments(context.base_url, path));
    QUARN_TRY(HttpRequest request, build_board_request(context, "GET", address));
    append_query_pairs(request.url, query);
    return send_board_request(context, request);
  };

  QUARN_TRY(Json definition, get({project, team, "_apis", "work", "boards", board_name}, version));
  std::string column_field =
      json_text(json_member_at(definition, {"fields", "columnField", "referenceName"}));
  std::string done_field =
      json_text(json_member_at(definition, {"fields", "doneField", "referenceName"}));
  std::string row_field =
      json_text(json_member_at(definition, {"fields", "rowField", "referenceName"}));
  // The column field is required, as an empty name is refused here. The done and lane fields may
  // be empty and are dealt with where they are used.
  QUARN_TRY(std::string column_reference, wiql_field_reference(column_field));
  // The second condition leaves out work items of the project that have no column on this board.
  std::vector<std::string> conditions{"[System.TeamProject] = " + wiql_quote(project),
                                      column_reference + " <> ''"};

  QUARN_TRY(Json team_values,
            get({project, team, "_apis", "work", "teamsettings", "teamfieldvalues"}, version));
  QUARN_TRY(
      std::string team_field,
      wiql_field_reference(json_text(json_member_at(team_values, {"field", "referenceName"}))));
  const Json* values = json_member(team_values, "values");
  if (values == nullptr || !values->is_array())
    return std::unexpected("Could not read the team's board scope.");
  // Without an area the condition would be an empty pair of parentheses, which is not a valid
  // query.
  if (values->empty()) return std::unexpected("The Azure team has no configured board area paths.");
  std::string area;
  for (const auto& value : *values) {
    if (!area.empty()) area += " OR ";
    // An area that includes its children matches the whole subtree with UNDER, any other only
    // itself. With a team field of System.AreaPath, two such values give "[System.AreaPath] UNDER
    // 'A' OR [System.AreaPath] = 'B'".
    area += team_field + (json_is_true(json_member(value, "includeChildren")) ? " UNDER " : " = ") +
            wiql_quote(json_text(json_member(value, "value")));
  }
  // AND binds tighter than OR, so without the parentheses the other conditions would apply to just
  // some of the areas.
  conditions.push_back("(" + area + ")");

  const Json* columns = json_member(definition, "columns");
  if (columns == nullptr || !columns->is_array())
    return std::unexpected("Azure returned no board columns.");
  // A type is usually mapped in several columns; the set keeps it once and in a fixed order, so
  // the same board gives the same query.
  std::set<std::string> types;
  for (const auto& column : *columns) {
    const Json* mappings = json_member(column, "stateMappings");
    if (mappings == nullptr || !mappings->is_object()) continue;
    for (const auto& [type, state] : mappings->items()) types.insert(type);
  }
  // When no column maps a type the condition is left out, since an empty IN list is not valid, and
  // items of every type are let through.
  if (!types.empty()) {
    std::string list;
    for (const auto& type : types) list += (list.empty() ? "" : ",") + wiql_quote(type);
    conditions.push_back("[System.WorkItemType] IN (" + list + ")");
  }
  std::string wiql = "SELECT [System.Id] FROM WorkItems WHERE ";
  for (std::size_t i = 0; i < conditions.size(); ++i)
    wiql += (i > 0 ? " AND " : "") + conditions[i];
  wiql += " ORDER BY [System.Id]";

  QUARN_TRY(std::string query_address,
            integration_url_with_segments(context.base_url, {project, "_apis", "wit", "wiql"}));
  QUARN_TRY(HttpRequest query, build_board_request(context, "POST", query_address));
  // 2001 is max_cards plus one: exactly 2,000 cards load, and one more trips the check below.
  append_query_pairs(query.url, {{"api-version", "7.1"}, {"$top", "2001"}});
  query.add_header("Content-Type", "application/json");
  query.body = write_json(Json{{"query", wiql}});
  QUARN_TRY(Json found, send_board_request(context, query));
  const Json* listed = json_member(found, "workItems");
  if (listed == nullptr || !listed->is_array())
    return std::unexpected("Azure returned no board work items.");
  std::vector<std::uint64_t> ids;
  for (const auto& item : *listed) {
    if (auto id = json_unsigned(json_member(item, "id"))) ids.push_back(*id);
  }
  if (ids.size() > max_cards)
    return std::unexpected(
        "Board exceeds the supported 2,000-card limit. Open the original board.");

  std::vector<Json> work_items;
  // With no ids the loop makes no request, and the board is still built with its columns empty.
  for (std::size_t first = 0; first < ids.size(); first += details_batch) {
    std::string joined;
    for (std::size_t i = first; i < std::min(ids.size(), first + details_batch); ++i)
      joined += (i > first ? "," : "") + std::to_string(ids[i]);
    QUARN_TRY(Json details,
              get({"_apis", "wit", "workitems"}, {{"api-version", "7.1"}, {"ids", joined}}));
    // The pointer is not const so that the items can be moved out. The contains test comes first
    // because operator[] on a mutable object would insert a missing key.
    Json* value = details.is_object() && details.contains("value") ? &details["value"] : nullptr;
    if (value == nullptr || !value->is_array())
      return std::unexpected("Azure returned no board card details.");
    for (auto& item : *value) work_items.push_back(std::move(item));
  }
  // Sorting waits until all batches are in, because rank order runs across them. The columns are
  // filled in this order, so none needs a sort of its own.
  std::stable_sort(work_items.begin(), work_items.end(), compare_azure_cards);

  // Checked before any column is built: without the done field the two halves of a split column
  // could not be told apart.
  bool any_split = std::any_of(columns->begin(), columns->end(), [](const Json& column) {
    return json_is_true(json_member(column, "isSplit"));
  });
  if (any_split && done_field.empty())
    return std::unexpected("Azure did not return the field required to map split board columns.");

  IntegrationBoard board;
  for (const auto& column : *columns) {
    bool split = json_is_true(json_member(column, "isSplit"));
    std::string name = json_text(json_member(column, "name"));
    const Json* mappings = json_member(column, "stateMappings");
    // A split column gives two board columns, Doing before Done; any other gives one, with done
    // set to false.
    for (bool done : split ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
      BoardColumn result;
      // The suffix keeps the halves apart: a split column "7" gives "7:false" and "7:true", an
      // unsplit one just "7:false".
      result.id = json_text(json_member(column, "id")) + (done ? ":true" : ":false");
      result.title = split ? name + " \u00b7 " + (done ? "Done" : "Doing") : name;
      // Both halves of a split column carry the whole column's limit.
      result.limit = json_u64_field(column, "itemLimit");
      // All that a later move needs, so it can be written without reading the board definition
      // again. write_azure_card_move and azure_card_move_patch look these keys up by name, so a
      // change here must be made there too.
      result.move_target = Json{{"columnField", column_field},
                                {"doneField", done_field},
                                {"name", column.contains("name") ? column["name"] : Json(nullptr)},
                                {"done", done},
                                {"states", mappings ? *mappings : Json(nullptr)}};
      for (const auto& item : work_items) {
        // Cards are matched by the column's name, not its id, as the name is what the item's field
        // holds. An item whose value names no listed column appears nowhere.
        if (field_text(item, column_field) != name) continue;
        // The flag counts only in split columns. An item where it is not true belongs to Doing, so
        // one without the flag is still shown.
        if (split && json_is_true(json_member_at(item, {"fields", done_field})) != done) continue;
        std::uint64_t id = work_item_id(item);
        BoardCard card;
        card.id = std::to_string(id);
        card.title = field_text(item, "System.Title");
        card.number = id;
        card.web_url = context.base_url + "/_workitems/edit/" + card.id;
        card.repository = project;
        card.labels = split_azure_tags(field_text(item, "System.Tags"));
        std::string assignee =
            json_text(json_member_at(item, {"fields", "System.AssignedTo", "displayName"}));
        if (!assignee.empty()) card.assignees.push_back(std::move(assignee));
        card.lane = row_field.empty() ? std::string() : field_text(item, row_field);
        result.cards.push_back(std::move(card));
      }
      board.columns.push_back(std::move(result));
    }
  }
  board.title =
      project + " \u00b7 " + team + " \u00b7 " + json_text(json_member(definition, "name"));
  board.web_url = std::string(board_url);
  board.notice =
      "Team scope, board columns, split columns and swimlane names are imported. Temporary "
      "browser filters and the completed-card age limit are not applied.";
  return board;
}

// Goes through the teams page by page and asks for each team's boards. Finds go straight into the
// directory, so those made before an error remain there.
DiscoveryResult discover_azure_boards(const BoardRequestContext& context,
                                      BoardDirectory& directory) {
  // The loop has no condition: it ends at an empty page, at the page limit or on an error. $skip
  // runs 0, 100, 200, and a page with fewer than 100 teams is still followed by another request.
  for (int pages = 0;;) {
    QUARN_TRY(std::string teams_address,
              integration_url_with_segments(context.base_url, {"_apis", "teams"}));
    QUARN_TRY(HttpRequest request, build_board_request(context, "GET", teams_address));
    append_query_pairs(request.url, {{"api-version", "7.1-preview.3"},
                                     {"$top", "100"},
                                     {"$skip", std::to_string(100 * pages)}});
    QUARN_TRY(Json answer, send_board_request(context, request));
    const Json* teams = json_member(answer, "value");
    if (teams == nullptr || !teams->is_array())
      return std::unexpected("Could not read Azure teams.");
    if (teams->empty()) return {};
    // Counted before the teams are handled, so it holds the number of pages read, both for the
    // next $skip and for the limit check below.
    ++pages;
    for (const auto& entry : *teams) {
      std::string project = json_text(json_member(entry, "projectName"));
      std::string team = json_text(json_member(entry, "name"));
      QUARN_TRY(std::string boards_address,
                integration_url_with_segments(context.base_url,
                                              {project, team, "_apis", "work", "boards"}));
      QUARN_TRY(HttpRequest boards_request, build_board_request(context, "GET", boards_address));
      append_query_pairs(boards_request.url, {{"api-version", "7.1"}});
      // Kept as a result instead of using QUARN_TRY: a team whose boards can't be read becomes a
      // warning and the next team is tried, while a failure of the team list ends the discovery.
      auto boards = send_board_request(context, boards_request);
      if (!boards) {
        add_discovery_warning(directory, team, std::move(boards.error()));
        continue;
      }
      const Json* list = json_member(*boards, "value");
      if (list == nullptr || !list->is_array()) {
        add_discovery_warning(directory, team, "Invalid Azure board list.");
        continue;
      }
      for (const auto& board : *list) {
        std::string name = json_text(json_member(board, "name"));
        // This has the shape load_azure_board takes apart: the project first, then "_boards", and
        // the team and board name after "t".
        QUARN_TRY(std::string web,
                  integration_url_with_segments(context.base_url,
                                                {project, "_boards", "board", "t", team, name}));
        add_discovered_board(directory, context, name, std::move(web), project + " / " + team);
      }
    }
    // Reaching the limit is not an error: what was found stands, with a warning that the list may
    // be incomplete.
    if (pages == max_discovery_pages) {
      add_discovery_warning(directory, "Azure", "Team page limit reached.");
      return {};
    }
  }
}

namespace {

constexpr std::string_view card_moved =
    "The card has moved since the board was read. Refresh before trying again.";

}  // namespace

std::expected<Json, std::string> azure_card_move_patch(const Json& work_item,
                                                       const Json& target_move_target) {
  std::string type = json_string_at_path(work_item, {"fields", "System.WorkItemType"});
  // A column maps each work item type to its own state: with {"Bug": "Active"} a Bug moves to
  // "Active", while a Task has no entry and is refused before anything is written.
  const Json* state = json_member_at(target_move_target, {"states", type});
  if (state == nullptr || !state->is_string() || state->get<std::string>().empty())
    return std::unexpected("The target column has no state mapping for this work item type.");
  auto revision = json_unsigned(json_member(work_item, "rev"));
  if (!revision) return std::unexpected("Azure returned no work item revision.");
  // The name becomes part of a patch path, where a slash would start another level, so it must
  // pass the same check as a query field.
  std::string column_field = json_string_at_path(target_move_target, {"columnField"});
  if (auto checked = wiql_field_reference(column_field); !checked)
    return std::unexpected(std::move(checked.error()));
  Json patch = Json::array();
  // The test comes first: if the item has changed since it was read, its revision differs and the
  // service rejects the whole patch, so no other edit is overwritten.
  patch.push_back(Json{{"op", "test"}, {"path", "/rev"}, {"value", *revision}});
  patch.push_back(Json{{"op", "add"}, {"path", "/fields/System.State"}, {"value", *state}});
  patch.push_back(Json{{"op", "add"},
                       {"path", "/fields/" + column_field},
                       {"value", member_or_null(&target_move_target, "name")}});
  std::string done_field = json_string_at_path(target_move_target, {"doneField"});
  // On a board with a done field the flag is written for unsplit targets too. It is false there,
  // so a card leaving a Done half does not keep its old mark.
  if (!done_field.empty()) {
    if (auto checked = wiql_field_reference(done_field); !checked)
      return std::unexpected(std::move(checked.error()));
    patch.push_back(Json{{"op", "add"},
                         {"path", "/fields/" + done_field},
                         {"value", member_or_null(&target_move_target, "done")}});
  }
  return patch;
}

// Reads the item afresh, checks that it is still in the source column and half, and only then
// sends the patch. The target's move_target must be set when this is called.
MoveResult write_azure_card_move(const BoardRequestContext& context,
                                 const BoardColumn& source_column, const BoardCard& card,
                                 const BoardColumn& target_column) {
  QUARN_TRY(std::string address,
            integration_url_with_segments(
                context.base_url, {"_apis", "wit", "workitems", std::to_string(card.number)}));
  QUARN_TRY(HttpRequest read, build_board_request(context, "GET", address));
  append_query_pairs(read.url, {{"api-version", "7.1"}});
  QUARN_TRY(Json work_item, send_board_request(context, read));
  if (!source_column.move_target) return std::unexpected("Source column no longer exists.");
  const Json& source = *source_column.move_target;
  std::string column_field = json_string_at_path(source, {"columnField"});
  std::string done_field = json_string_at_path(source, {"doneField"});
  const Json* fields = json_member(work_item, "fields");
  // Both sides are compared as JSON values, with null for an absent one. The source's name is the
  // one stored when the board was loaded, so a card moved since then is caught here.
  if (member_or_null(fields, column_field) != member_or_null(&source, "name"))
    return std::unexpected(std::string(card_moved));
  // An absent flag counts as false on either side, just as when the cards were spread over the
  // halves, so a card shown under Doing still matches.
  if (!done_field.empty() && json_is_true(json_member_at(work_item, {"fields", done_field})) !=
                                 json_is_true(json_member(source, "done")))
    return std::unexpected(std::string(card_moved));
  // The patch takes its revision from the item just read, which also covers a change made between
  // these checks and the write.
  QUARN_TRY(Json patch, azure_card_move_patch(work_item, *target_column.move_target));
  QUARN_TRY(HttpRequest write, build_board_request(context, "PATCH", address));
  append_query_pairs(write.url, {{"api-version", "7.1"}});
  // Azure DevOps accepts work item changes as a JSON patch, which needs this content type in place
  // of plain JSON.
  write.add_header("Content-Type", "application/json-patch+json");
  write.body = write_json(patch);
  return written(send_board_request(context, write));
}

}  // namespace quarn
