// GitLab issue boards, of a project or of a group: the board's lists in
// their order between the implicit Open and Closed columns, the cards read
// through the Issues API with the board's saved scope and placed locally.
// Only boards made of label lists can take moves.
#include <algorithm>
#include <set>

#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/boards/board_moves.h"
#include "integrations/lenient_json.h"
#include "integrations/services/gitlab/gitlab.h"

namespace quarn {
namespace {

// Loads a GitLab issue board into columns, finds the boards an account can reach, and writes card
// moves back as label and state changes. Loading turns the board's saved filter into an issue
// query, refuses filters the query cannot express, then sorts the fetched issues into columns by
// comparing each one with each list. Every column of a movable board carries a move target holding
// its label or state and the labels the filter depends on. A later move reads only those targets,
// so their keys must stay the same on both sides.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

// Sort key of a list. A missing or non-numeric position counts as 0, so such a list sorts level
// with one at position 0 instead of failing the load.
std::int64_t list_position(const Json& list) {
  const Json* position = json_member(list, "position");
  if (position == nullptr) return 0;
  if (position->is_number_integer()) return position->get<std::int64_t>();
  if (position->is_number_unsigned() && position->get<std::uint64_t>() <= INT64_MAX)
    return static_cast<std::int64_t>(position->get<std::uint64_t>());
  return 0;
}

// Dereferences its argument, so callers check with present or for nullptr first. An id of 0 does
// not pass.
bool positive_id(const Json* member) {
  auto id = json_unsigned(json_member(*member, "id"));
  return id && *id > 0;
}

// A JSON null counts as absent, the same as a member that is not there.
bool present(const Json* member) { return member != nullptr && !member->is_null(); }

// The saved filter in two forms: the query for the issue request, and the bare label names, which
// later become the protected labels of a move.
struct BoardScope {
  QueryPairs query;
  std::vector<std::string> labels;
};

// Builds the issue query from the board's saved filter. A filter that cannot be carried over is an
// error rather than being dropped, since dropping it would show cards the board itself leaves out.
std::expected<BoardScope, std::string> board_scope(const Json& board) {
  BoardScope scope;
  scope.labels = json_string_list(board, "labels", "name");
  const Json* milestone = json_member(board, "milestone");
  // The milestone is sent by title, not by id, so one without a title could not be filtered on.
  if (present(milestone) && json_text(json_member(*milestone, "title")).empty())
    return std::unexpected(
        "This board uses a milestone filter that cannot be read by the Issues API. Open the "
        "original board.");
  if (present(json_member(board, "iteration_cadence_id")))
    return std::unexpected(
        "Iteration-cadence board filters are not supported yet. Open the original board.");
  // A member that is there but has no positive id does not stand for one person, milestone or
  // iteration, so no single id could express it. An assignee with id 0 ends the load here.
  for (std::string_view name : {"assignee", "milestone", "iteration"}) {
    const Json* member = json_member(board, name);
    if (present(member) && !positive_id(member))
      return std::unexpected("The board uses a special " + std::string(name) +
                             " filter that cannot be imported reliably. Open the original board.");
  }
  // The labels are joined with commas below. A label named "a,b" would be read as the two labels
  // "a" and "b" and select other issues.
  for (const auto& label : scope.labels) {
    if (label.find(',') != std::string::npos)
      return std::unexpected(
          "This board uses a label filter containing a comma that the Issues API cannot "
          "represent reliably.");
  }
  // Ascending relative position asks for the issues in the order of the board, and the columns are
  // filled in that same order.
  scope.query = {{"scope", "all"}, {"order_by", "relative_position"}, {"sort", "asc"}};
  if (!scope.labels.empty()) scope.query.emplace_back("labels", joined(scope.labels, ","));
  // Each optional filter adds its pair only when the board has it. Ids that are not positive were
  // already turned away by the loop above.
  if (auto id = json_unsigned(json_member_at(board, {"assignee", "id"})))
    scope.query.emplace_back("assignee_id", std::to_string(*id));
  if (auto id = json_unsigned(json_member_at(board, {"iteration", "id"})))
    scope.query.emplace_back("iteration_id", std::to_string(*id));
  if (present(milestone))
    scope.query.emplace_back("milestone", json_text(json_member(*milestone, "title")));
  if (auto weight = json_unsigned(json_member(board, "weight")))
    scope.query.emplace_back("weight", std::to_string(*weight));
  return scope;
}

// Tells whether an issue belongs in a list. Labels are matched by name through title; the other
// kinds by id through member. For those, member must have an id, which the caller has checked with
// positive_id, because it is dereferenced here.
bool issue_in_list(const Json& issue, std::string_view kind, const Json& member,
                   const std::string& title) {
  if (kind == "label") {
    auto labels = json_string_list(issue, "labels", "name");
    return std::find(labels.begin(), labels.end(), title) != labels.end();
  }
  const Json* wanted = json_member(member, "id");
  if (kind == "assignee") {
    const Json* assignees = json_member(issue, "assignees");
    if (assignees == nullptr || !assignees->is_array()) return false;
    // An issue can have several assignees and belongs in the list when one of them matches.
    return std::any_of(assignees->begin(), assignees->end(), [&](const Json& person) {
      const Json* id = json_member(person, "id");
      return id != nullptr && *id == *wanted;
    });
  }
  // Milestone and iteration are single objects on the issue, and kind doubles as the member name
  // to look under.
  const Json* id = json_member_at(issue, {kind, "id"});
  return id != nullptr && *id == *wanted;
}

}  // namespace

// Reads the board, its lists and its issues in turn, then builds the columns. An error in any of
// these steps ends the load, so a partly read board is not returned.
BoardResult load_gitlab_board(const BoardRequestContext& context, const BoardSegments& segments,
                              std::string_view board_url) {
  // The "-" segment divides the project or group path from the page. In acme/tools/-/boards/7 the
  // path is acme/tools and the board id is 7; each check on the segments after it comes before
  // they are read.
  auto dash = std::find(segments.begin(), segments.end(), "-");
  if (dash == segments.end())
    return std::unexpected("Use a GitLab board URL ending in /-/boards/123.");
  if (dash + 1 == segments.end() || *(dash + 1) != "boards")
    return std::unexpected("Use a GitLab issue board URL.");
  if (dash + 2 == segments.end()) return std::unexpected("Include the board number in the URL.");
  const std::string& board_id = *(dash + 2);
  // A leading "groups" marks a group board and is not part of the path: groups/acme/-/boards/7
  // gives the path acme. The front exists because a dash was found.
  bool group = segments.front() == "groups";
  std::string kind = group ? "groups" : "projects";
  std::vector<std::string> path_parts(segments.begin() + (group ? 1 : 0), dash);
  // Joined into one string because GitLab takes the full path as a single id, so it must go in as
  // one segment.
  std::string path = joined(path_parts, "/");

  const std::vector<std::string> board_segments{"api", "v4", kind, path, "boards", board_id};
  QUARN_TRY(std::string board_address,
            integration_url_with_segments(context.base_url, board_segments));
  QUARN_TRY(Json board, get_board_json(context, board_address));
  auto list_segments = board_segments;
  list_segments.push_back("lists");
  QUARN_TRY(std::string lists_address,
            integration_url_with_segments(context.base_url, list_segments));
  QUARN_TRY(auto lists, fetch_board_pages(context, lists_address, {}));
  // The stable sort keeps lists of equal position in the order they were received.
  std::stable_sort(lists.begin(), lists.end(), [](const Json& a, const Json& b) {
    return list_position(a) < list_position(b);
  });

  QUARN_TRY(BoardScope scope, board_scope(board));
  QUARN_TRY(std::string issues_address,
            integration_url_with_segments(context.base_url, {"api", "v4", kind, path, "issues"}));
  QUARN_TRY(auto issues, fetch_board_pages(context, issues_address, scope.query));

  // One list that is not a label list, or whose label has a comma, makes the whole board
  // read-only, as moves send labels joined with commas. A board without lists counts as movable,
  // between Open and Closed.
  bool movable = std::all_of(lists.begin(), lists.end(), [](const Json& list) {
    const Json* label = json_member(list, "label");
    return label != nullptr && label->is_object() &&
           json_text(json_member(*label, "name")).find(',') == std::string::npos;
  });
  Json protected_labels = scope.labels;
  // Gives a column its move target, or none on a read-only board. The filter's labels are copied
  // into each target so that label_card_move_changes can check them without the scope.
  auto target = [&](Json fields) -> std::optional<Json> {
    if (!movable) return std::nullopt;
    fields["protectedLabels"] = protected_labels;
    return fields;
  };
  auto opened = [](const Json& issue) {
    return json_text(json_member(issue, "state")) == "opened";
  };

  std::vector<BoardColumn> columns;
  // Ids of issues that some list has taken. Open is built after the lists because it holds only
  // what is left over.
  std::set<std::string> placed;
  for (const auto& list : lists) {
    std::string_view kind_name;
    const Json* member = nullptr;
    // Takes the first kind that has a value. The reset to nullptr matters: a member holding JSON
    // null gives a non-null pointer, which would pass the check after the loop.
    for (std::string_view candidate : {"label", "assignee", "milestone", "iteration"}) {
      member = json_member(list, candidate);
      if (present(member)) {
        kind_name = candidate;
        break;
      }
      member = nullptr;
    }
    if (member == nullptr)
      return std::unexpected(
          "This GitLab board contains an unsupported list type. Open the original board.");
    std::string title;
    // The first key holding a string wins, so a person is shown by name and by username only
    // without one. For a label list this title is also what issues are matched against.
    for (std::string_view key : {"name", "title", "username"}) {
      const Json* text = json_member(*member, key);
      if (text != nullptr && text->is_string()) {
        title = text->get<std::string>();
        break;
      }
    }
    // Must come before issue_in_list, which compares against this id without checking that it
    // exists.
    if (kind_name != "label" && !positive_id(member))
      return std::unexpected("This board list has no supported assignment identifier.");
    BoardColumn column{json_id_string(list),
                       title,
                       json_u64_field(list, "max_issue_count"),
                       {},
                       target(Json{{"label", title}})};
    // An issue with two of the board's labels becomes a card in both columns; the set keeps its id
    // once. Issues that are not open are left to the Closed column.
    for (const auto& issue : issues) {
      if (!opened(issue) || !issue_in_list(issue, kind_name, *member, title)) continue;
      column.cards.push_back(board_card_from_issue_json(issue, context.provider));
      placed.insert(json_id_string(issue));
    }
    columns.push_back(std::move(column));
  }

  // The column is shown unless the board explicitly hides it. Its id "open" is what
  // label_card_move_changes tests for, so the two must agree.
  if (!json_is_true(json_member(board, "hide_backlog_list"))) {
    BoardColumn open{"open", "Open", 0, {}, target(Json{{"state", "reopen"}})};
    for (const auto& issue : issues) {
      if (opened(issue) && !placed.contains(json_id_string(issue)))
        open.cards.push_back(board_card_from_issue_json(issue, context.provider));
    }
    columns.insert(columns.begin(), std::move(open));
  }
  // Closed issues go here whatever labels they have. The id "closed" is likewise tested when a
  // card is moved.
  if (!json_is_true(json_member(board, "hide_closed_list"))) {
    BoardColumn closed{"closed", "Closed", 0, {}, target(Json{{"state", "close"}})};
    for (const auto& issue : issues) {
      if (json_text(json_member(issue, "state")) == "closed")
        closed.cards.push_back(board_card_from_issue_json(issue, context.provider));
    }
    columns.push_back(std::move(closed));
  }

  IntegrationBoard result;
  result.title = json_text(json_member(board, "name"));
  result.web_url = std::string(board_url);
  result.columns = std::move(columns);
  result.notice =
      "Saved board scope is applied. Temporary browser search filters are not imported.";
  return result;
}

namespace {

// What differs between projects and groups during discovery: the API segment, the listing filter,
// and the member that holds the full path.
struct NamespaceKind {
  std::string_view segment;
  QueryPairs query;
  std::string_view name_member;
};

}  // namespace

// Lists the projects and groups first, then asks each for its boards. A failed fetch becomes a
// warning in the directory and the search goes on; only an address that cannot be built ends it
// with an error.
DiscoveryResult discover_gitlab_boards(const BoardRequestContext& context,
                                       BoardDirectory& directory) {
  const NamespaceKind kinds[] = {
      {"projects", {{"membership", "true"}, {"archived", "false"}}, "path_with_namespace"},
      {"groups", {{"all_available", "false"}}, "full_path"},
  };
  for (const auto& kind : kinds) {
    QUARN_TRY(
        std::string list_address,
        integration_url_with_segments(context.base_url, {"api", "v4", std::string(kind.segment)}));
    auto namespaces = fetch_board_pages(context, list_address, kind.query);
    if (!namespaces) {
      add_discovery_warning(directory, kind.segment, std::move(namespaces.error()));
      continue;
    }
    for (const auto& item : *namespaces) {
      // The path labels the boards and their warnings, while web is the base of the board address.
      // Trailing slashes are cut so that appending "/-/boards/" does not double them; the result
      // has the form load_gitlab_board takes apart.
      std::string path = json_text(json_member(item, kind.name_member));
      std::string web = json_text(json_member(item, "web_url"));
      while (web.ends_with('/')) web.pop_back();
      QUARN_TRY(
          std::string boards_address,
          integration_url_with_segments(context.base_url, {"api", "v4", std::string(kind.segment),
                                                           json_id_string(item), "boards"}));
      auto boards = fetch_board_pages(context, boards_address, {});
      if (!boards) {
        add_discovery_warning(directory, path, std::move(boards.error()));
        continue;
      }
      for (const auto& board : *boards) {
        add_discovered_board(directory, context, json_text(json_member(board, "name")),
                             web + "/-/boards/" + json_id_string(board), path);
      }
    }
  }
  return {};
}

// Works out the issue update for a move. From a "Doing" column to "Review" it removes Doing and
// adds Review; to Open, on a board with just these two lists, it removes "Doing,Review".
std::expected<Json, std::string> label_card_move_changes(const IntegrationBoard& board,
                                                         const BoardColumn& source_column,
                                                         const BoardColumn& target_column) {
  const Json* target = target_column.move_target ? &*target_column.move_target : nullptr;
  std::string target_label = target ? json_text(json_member(*target, "label")) : std::string();
  std::vector<std::string> removed;
  for (const auto& column : board.columns) {
    // Moving to Open must clear the labels of all lists, or the card would still belong to one of
    // them. Any other move touches only the column the card leaves.
    if (target_column.id != "open" && column.id != source_column.id) continue;
    if (!column.move_target) continue;
    std::string label = json_text(json_member(*column.move_target, "label"));
    // Open and Closed have no label and add nothing. The target's own label is skipped so that it
    // is not both added and removed.
    if (!label.empty() && label != target_label) removed.push_back(std::move(label));
  }
  // Closing leaves the labels alone, so it returns before the protected label check, which matters
  // only when labels are removed.
  if (target_column.id == "closed") return Json{{"state_event", "close"}};

  const Json* protected_labels = target ? json_member(*target, "protectedLabels") : nullptr;
  // Removing a label the board filters on would make the issue vanish from the board. With a
  // filter on "team", a move that drops "team" is refused.
  if (protected_labels != nullptr && protected_labels->is_array()) {
    for (const auto& element : *protected_labels) {
      const Json* name_member = element.is_string() ? &element : json_member(element, "name");
      if (name_member == nullptr || !name_member->is_string()) continue;
      const std::string& name = name_member->get_ref<const std::string&>();
      for (const auto& label : removed) {
        if (label == name)
          return std::unexpected(
              "This move would remove a label required by the board filter. Open the original "
              "board to change its scope.");
      }
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < removed.size(); ++i) joined += (i > 0 ? "," : "") + removed[i];
  // Reopen is sent with every move that does not close, so a card dragged out of Closed into a
  // list becomes open again.
  Json changes{{"state_event", "reopen"}, {"remove_labels", joined}};
  if (!target_label.empty()) changes["add_labels"] = target_label;
  return changes;
}

// The update goes to the card's own project, even on a group board, whose cards can come from
// different projects.
MoveResult write_label_card_move(const BoardRequestContext& context, const IntegrationBoard& board,
                                 const BoardColumn& source_column, const BoardCard& card,
                                 const BoardColumn& target_column) {
  // Checked first because the repository is a segment of the address, and without it no issue is
  // named.
  if (card.repository.empty())
    return std::unexpected("The issue's repository could not be resolved.");
  QUARN_TRY(Json changes, label_card_move_changes(board, source_column, target_column));
  QUARN_TRY(std::string address, integration_url_with_segments(
                                     context.base_url, {"api", "v4", "projects", card.repository,
                                                        "issues", std::to_string(card.number)}));
  return written(send_board_json(context, "PUT", address, changes, "application/json"));
}

}  // namespace quarn
