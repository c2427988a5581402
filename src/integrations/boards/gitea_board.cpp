// Gitea project boards, of a repository or of an organisation, read-only:
// the project's columns by their sorting value, each with its issues.
#include <algorithm>

#include "integrations/boards/board_import.h"
#include "integrations/lenient_json.h"

namespace quarn {

// Loads the project first, then its columns, then the issues of one column after another. A
// failure at any step returns its error at once, so a caller gets a whole board or none.
BoardResult load_gitea_board(const BoardRequestContext& context, const BoardSegments& segments,
                             std::string_view board_url) {
  // Two address forms pass, each of four segments: "acme/app/projects/7" becomes
  // api/v1/repos/acme/app/projects/7, while "org/acme/projects/7" becomes
  // api/v1/orgs/acme/projects/7.
  if (segments.size() != 4 || segments[2] != "projects")
    return std::unexpected(
        "Use a Gitea repository or organization project URL ending in /projects/123.");
  std::vector<std::string> prefix =
      segments[0] == "org"
          ? std::vector<std::string>{"api", "v1", "orgs", segments[1], "projects", segments[3]}
          : std::vector<std::string>{"api",       "v1",       "repos",    segments[0],
                                     segments[1], "projects", segments[3]};
  // Each call extends a fresh copy of the prefix, so one address never carries the tail of
  // another; an empty tail gives the project itself.
  auto address = [&](std::vector<std::string> tail) {
    std::vector<std::string> path = prefix;
    path.insert(path.end(), tail.begin(), tail.end());
    return integration_url_with_segments(context.base_url, path);
  };

  QUARN_TRY(std::string project_address, address({}));
  QUARN_TRY(Json project, get_board_json(context, project_address));
  QUARN_TRY(std::string columns_address, address({"columns"}));
  QUARN_TRY(Json listed, get_board_json(context, columns_address));
  if (!listed.is_array()) return std::unexpected("Gitea returned no project columns.");
  std::vector<Json> columns(listed.begin(), listed.end());
  // Stable, so columns with equal sorting values stay in the order Gitea listed them.
  std::stable_sort(columns.begin(), columns.end(), [](const Json& a, const Json& b) {
    return json_u64_field(a, "sorting") < json_u64_field(b, "sorting");
  });

  IntegrationBoard board;
  for (const auto& column : columns) {
    BoardColumn result;
    result.id = json_id_string(column);
    result.title = json_text(json_member(column, "title"));
    // The column id is both part of the board record and a path segment here, so it has to be set
    // before the issues are fetched.
    QUARN_TRY(std::string issues_address, address({"columns", result.id, "issues"}));
    QUARN_TRY(auto issues, fetch_board_pages(context, issues_address, {}));
    for (const auto& issue : issues)
      result.cards.push_back(board_card_from_issue_json(issue, provider_id::gitea));
    board.columns.push_back(std::move(result));
  }
  board.title = json_text(json_member(project, "title"));
  board.web_url = std::string(board_url);
  return board;
}

}  // namespace quarn
