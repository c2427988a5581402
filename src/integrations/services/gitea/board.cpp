// Gitea project boards, of a repository or of an organisation, read-only:
// the project's columns by their sorting value, each with its issues.
#include <algorithm>

#include "integrations/boards/board_discovery.h"
#include "integrations/boards/board_import.h"
#include "integrations/lenient_json.h"
#include "integrations/services/gitea/gitea.h"

namespace quarn {

// The URL path must have exactly four segments, either owner/repository/projects/id or
// org/name/projects/id. The project is read first, then its columns, then the issues of each
// column in turn. A request that fails at one of these steps ends the load with its error, so a
// caller gets a complete board or none.
BoardResult load_gitea_board(const BoardRequestContext& context, const BoardSegments& segments,
                             std::string_view board_url) {
  if (segments.size() != 4 || segments[2] != "projects")
    return std::unexpected(
        "Use a Gitea repository or organization project URL ending in /projects/123.");
  // The web address says "org" where the API says "orgs", and a repository's owner comes first
  // without a leading word. So org/acme/projects/7 becomes api/v1/orgs/acme/projects/7, and
  // acme/site/projects/7 becomes api/v1/repos/acme/site/projects/7.
  std::vector<std::string> prefix =
      segments[0] == "org"
          ? std::vector<std::string>{"api", "v1", "orgs", segments[1], "projects", segments[3]}
          : std::vector<std::string>{"api",       "v1",       "repos",    segments[0],
                                     segments[1], "projects", segments[3]};
  // Each call starts from a fresh copy of the prefix, so one tail does not leak into the next
  // address. An empty tail gives the address of the project itself.
  auto address = [&](std::vector<std::string> tail) {
    std::vector<std::string> path = prefix;
    path.insert(path.end(), tail.begin(), tail.end());
    return integration_url_with_segments(context.base_url, path);
  };

  QUARN_TRY(std::string project_address, address({}));
  // Only the title is used from this reply, at the very end, but a project that cannot be read
  // stops the load here, before its columns are asked for.
  QUARN_TRY(Json project, get_board_json(context, project_address));
  QUARN_TRY(std::string columns_address, address({"columns"}));
  QUARN_TRY(Json listed, get_board_json(context, columns_address));
  // An empty array passes and gives a board without columns; a reply of another type is an error.
  if (!listed.is_array()) return std::unexpected("Gitea returned no project columns.");
  std::vector<Json> columns(listed.begin(), listed.end());
  // The sort is stable, so columns with the same sorting value stay in the order of the reply:
  // values 2, 0, 2 become 0, the first 2, the second 2.
  std::stable_sort(columns.begin(), columns.end(), [](const Json& a, const Json& b) {
    return json_u64_field(a, "sorting") < json_u64_field(b, "sorting");
  });

  IntegrationBoard board;
  for (const auto& column : columns) {
    BoardColumn result;
    result.id = json_id_string(column);
    result.title = json_text(json_member(column, "title"));
    // The column's id is part of this address, so it has to be set before. Each column costs at
    // least one further request.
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

// The projects of one repository or organisation, offered as boards.
namespace {

// The owner path is {"repos", owner, name} or {"orgs", name} and must not be empty, as its first
// element is read below. A listing that fails becomes a warning under the scope and still counts
// as success, so the caller goes on to the next owner. Only an address that cannot be built is
// returned as an error.
DiscoveryResult offer_gitea_projects(const BoardRequestContext& context, BoardDirectory& directory,
                                     const std::vector<std::string>& owner_path,
                                     const std::string& scope) {
  std::vector<std::string> list_path{"api", "v1"};
  list_path.insert(list_path.end(), owner_path.begin(), owner_path.end());
  list_path.push_back("projects");
  QUARN_TRY(std::string list_address, integration_url_with_segments(context.base_url, list_path));
  auto projects = fetch_board_pages(context, list_address, {{"state", "open"}});
  if (!projects) {
    add_discovery_warning(directory, scope, std::move(projects.error()));
    return {};
  }
  for (const auto& project : *projects) {
    // The API path is turned back into the web form that load_gitea_board accepts. {"orgs",
    // "acme"} with project 7 gives org/acme/projects/7, and {"repos", "acme", "site"} gives
    // acme/site/projects/7.
    std::vector<std::string> web_path(owner_path.begin(), owner_path.end());
    if (web_path.front() == "orgs")
      web_path.front() = "org";
    else
      web_path.erase(web_path.begin());
    web_path.push_back("projects");
    web_path.push_back(json_id_string(project));
    QUARN_TRY(std::string web, integration_url_with_segments(context.base_url, web_path));
    add_discovered_board(directory, context, json_text(json_member(project, "title")),
                         std::move(web), scope);
  }
  return {};
}

}  // namespace

DiscoveryResult discover_gitea_boards(const BoardRequestContext& context,
                                      BoardDirectory& directory) {
  QUARN_TRY(std::string swagger,
            integration_url_with_segments(context.base_url, {"swagger.v1.json"}));
  // Discovery stops here only when the interface description was read and its paths lack the
  // projects entry. A description that cannot be fetched, or has no paths object, proves nothing,
  // so the listing is tried anyway.
  if (auto probe = get_board_json(context, swagger)) {
    const Json* paths = json_member(*probe, "paths");
    if (paths != nullptr && paths->is_object() &&
        !paths->contains("/repos/{owner}/{repo}/projects"))
      return std::unexpected(
          "This Gitea server publishes no Projects/Columns API. Automatic board discovery and "
          "import are unavailable; use the original web board.");
  }
  QUARN_TRY(std::string repos_address,
            integration_url_with_segments(context.base_url, {"api", "v1", "user", "repos"}));
  // Without the repositories there is nothing to offer yet, so this failure ends discovery. The
  // organisations below only add to what was found, and their failure is a warning.
  QUARN_TRY(auto repositories, fetch_board_pages(context, repos_address, {}));
  for (const auto& repository : repositories) {
    const Json* has_projects = json_member(repository, "has_projects");
    // Only an explicit false skips the repository. When the member is absent or not a boolean, its
    // projects are asked for.
    if (has_projects != nullptr && has_projects->is_boolean() && !has_projects->get<bool>())
      continue;
    std::string full_name = json_text(json_member(repository, "full_name"));
    // The name is cut at the first slash: "acme/site" has it at 4, which gives "acme" and "site".
    // A name without a slash cannot be addressed and is passed over.
    auto slash = full_name.find('/');
    if (slash == std::string::npos) continue;
    auto offered = offer_gitea_projects(
        context, directory, {"repos", full_name.substr(0, slash), full_name.substr(slash + 1)},
        full_name);
    if (!offered) return offered;
  }
  QUARN_TRY(std::string orgs_address,
            integration_url_with_segments(context.base_url, {"api", "v1", "user", "orgs"}));
  auto organizations = fetch_board_pages(context, orgs_address, {});
  if (!organizations) {
    add_discovery_warning(directory, "Organizations", std::move(organizations.error()));
    return {};
  }
  for (const auto& organization : *organizations) {
    std::string name = json_string_at_path(organization, {"username"});
    // The second name is a fallback for an organisation whose reply has no username.
    if (name.empty()) name = json_string_at_path(organization, {"name"});
    if (auto offered = offer_gitea_projects(context, directory, {"orgs", name}, name); !offered)
      return offered;
  }
  return {};
}

}  // namespace quarn
