#include "integrations/boards/board_discovery.h"

#include <algorithm>

#include "core/concurrency.h"
#include "integrations/lenient_json.h"
#include "integrations/provider.h"
#include "integrations/services/hosting_service.h"

namespace quarn {
namespace {

constexpr int max_discovery_pages = 20;

constexpr std::string_view owners_query =
    "query($cursor:String){viewer{login organizations(first:100,after:$cursor){nodes{login} "
    "pageInfo{hasNextPage endCursor}}}}";

std::string projects_query(std::string_view owner_type) {
  return "query($owner:String!,$cursor:String){" + std::string(owner_type) +
         "(login:$owner){projectsV2(first:100,after:$cursor){nodes{title url closed} "
         "pageInfo{hasNextPage endCursor}}}}";
}

struct Owner {
  std::string type;
  std::string login;
};

// hasNextPage true: the next cursor, passed on whatever its JSON type.
std::optional<Json> next_cursor(const Json* connection) {
  if (connection == nullptr ||
      !json_is_true(json_member_at(*connection, {"pageInfo", "hasNextPage"})))
    return std::nullopt;
  const Json* cursor = json_member_at(*connection, {"pageInfo", "endCursor"});
  return cursor ? *cursor : Json(nullptr);
}

}  // namespace

void add_discovery_warning(BoardDirectory& directory, std::string_view context,
                           std::string message) {
  directory.warnings.push_back(std::string(context) + ": " + std::move(message));
}

void add_discovered_board(BoardDirectory& directory, const BoardRequestContext& context,
                          std::string title, std::string web_url, std::string scope) {
  if (!validate_board_url(board_url_base(context.provider, context.base_url, context.endpoints),
                          web_url))
    return;
  bool listed = std::any_of(directory.boards.begin(), directory.boards.end(),
                            [&](const DiscoveredBoard& board) { return board.web_url == web_url; });
  if (listed) return;
  directory.boards.push_back({std::move(title), std::move(web_url), std::move(scope)});
}

DiscoveryResult discover_github_boards(const BoardRequestContext& context,
                                       BoardDirectory& directory) {
  const std::string& graphql = context.endpoints.graphql_url;
  std::vector<Owner> owners;
  Json cursor = nullptr;
  for (int page = 1;; ++page) {
    QUARN_TRY(Json answer,
              post_github_graphql(context, graphql, owners_query, Json{{"cursor", cursor}}));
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
    if (page == max_discovery_pages) {
      add_discovery_warning(directory, "GitHub", "Organization page limit reached.");
      break;
    }
    cursor = std::move(*next);
  }

  for (const auto& owner : owners) {
    Json owner_cursor = nullptr;
    for (int page = 1;; ++page) {
      auto answer = post_github_graphql(context, graphql, projects_query(owner.type),
                                        Json{{"owner", owner.login}, {"cursor", owner_cursor}});
      if (!answer) {
        add_discovery_warning(directory, owner.login, std::move(answer.error()));
        break;
      }
      const Json* projects = json_member_at(*answer, {"data", owner.type, "projectsV2"});
      const Json* nodes = projects ? json_member(*projects, "nodes") : nullptr;
      if (nodes == nullptr || !nodes->is_array()) {
        add_discovery_warning(directory, owner.login,
                              "Project list unavailable; check read:project access.");
        break;
      }
      for (const auto& node : *nodes) {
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

namespace {

struct NamespaceKind {
  std::string_view segment;
  QueryPairs query;
  std::string_view name_member;
};

}  // namespace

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

// The projects of one repository or organisation, offered as boards.
namespace {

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
  QUARN_TRY(auto repositories, fetch_board_pages(context, repos_address, {}));
  for (const auto& repository : repositories) {
    const Json* has_projects = json_member(repository, "has_projects");
    if (has_projects != nullptr && has_projects->is_boolean() && !has_projects->get<bool>())
      continue;
    std::string full_name = json_text(json_member(repository, "full_name"));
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
    if (name.empty()) name = json_string_at_path(organization, {"name"});
    if (auto offered = offer_gitea_projects(context, directory, {"orgs", name}, name); !offered)
      return offered;
  }
  return {};
}

DiscoveryResult discover_azure_boards(const BoardRequestContext& context,
                                      BoardDirectory& directory) {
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
    ++pages;
    for (const auto& entry : *teams) {
      std::string project = json_text(json_member(entry, "projectName"));
      std::string team = json_text(json_member(entry, "name"));
      QUARN_TRY(std::string boards_address,
                integration_url_with_segments(context.base_url,
                                              {project, team, "_apis", "work", "boards"}));
      QUARN_TRY(HttpRequest boards_request, build_board_request(context, "GET", boards_address));
      append_query_pairs(boards_request.url, {{"api-version", "7.1"}});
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
        QUARN_TRY(std::string web,
                  integration_url_with_segments(context.base_url,
                                                {project, "_boards", "board", "t", team, name}));
        add_discovered_board(directory, context, name, std::move(web), project + " / " + team);
      }
    }
    if (pages == max_discovery_pages) {
      add_discovery_warning(directory, "Azure", "Team page limit reached.");
      return {};
    }
  }
}

std::expected<BoardDirectory, std::string> discover_boards(const IntegrationAccount& account,
                                                           const BoardSettings& settings) {
  QUARN_TRY(std::string base, checked_board_base(account));
  QUARN_TRY(auto context, make_board_context(account, std::move(base), settings));
  BoardDirectory directory;
  const HostingService* service = hosting_service(account.provider);
  DiscoveryResult searched = std::unexpected(std::string(board_provider_unsupported));
  if (service != nullptr) searched = service->discover_boards(context, directory);
  if (!searched) add_discovery_warning(directory, "Board discovery", std::move(searched.error()));
  std::stable_sort(directory.boards.begin(), directory.boards.end(),
                   [](const DiscoveredBoard& a, const DiscoveredBoard& b) {
                     if (a.scope != b.scope) return a.scope < b.scope;
                     return a.title < b.title;
                   });
  return directory;
}

CommandResult list_integration_boards_command(CommandContext& call, const BoardSettings& settings) {
  QUARN_TRY(auto account, read_account_args(call));
  return run_blocking_work("", [&]() -> CommandResult {
    QUARN_TRY(auto directory, discover_boards(account, settings));
    return Json(directory);
  });
}

}  // namespace quarn
