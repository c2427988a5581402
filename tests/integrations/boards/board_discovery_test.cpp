// Board discovery per provider: what is listed, what is dropped silently,
// and which failures become warnings.
#include "integrations/boards/board_discovery.h"

#include <gtest/gtest.h>

#include "board_stand_ins.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

std::vector<std::string> urls(const BoardDirectory& directory) {
  return test::each(directory.boards, &DiscoveredBoard::web_url);
}

TEST(DiscoverBoards, FrameChecksBeforeAnyRequestAndSorting) {
  HttpStandIn server;
  // Whitespace alone counts as no token.
  EXPECT_EQ(discover_boards({"gitea", server.url(), "", " \t"}).error(),
            "No token stored for this integration.");
  EXPECT_EQ(discover_boards({"gitea", "gitea.example", "", "t"}).error(),
            "The integration URL must start with http:// or https://.");
  auto other = discover_boards({"bitbucket", server.url(), "", "t"});
  ASSERT_TRUE(other);
  EXPECT_EQ(Json(*other).dump(),
            R"({"boards":[],"warnings":["Board discovery: Unsupported board provider."]})");
  EXPECT_EQ(server.request_count(), 0u);

  auto context = test::board_context("gitlab", server);
  BoardDirectory directory;
  add_discovered_board(directory, context, "B", server.url("/x/-/boards/1"), "alpha");
  add_discovered_board(directory, context, "A", server.url("/x/-/boards/2"), "Zeta");
  add_discovered_board(directory, context, "Again", server.url("/x/-/boards/1"), "other");
  add_discovered_board(directory, context, "Foreign", "https://elsewhere.example/-/boards/3", "a");
  EXPECT_EQ(directory.boards.size(), 2u);
  EXPECT_EQ(directory.boards[0].title, "B");
  EXPECT_TRUE(directory.warnings.empty());
}

TEST(DiscoverBoards, GitHubOwnersOverTwoPagesAndTheirOpenProjects) {
  HttpStandIn server;
  std::string web = server.url();
  // Routes are tried in order by a fragment of the query text. The first serves the owners, the
  // second the projects of the owner named in the variables, so one lambda can act for ada, acme
  // and zeta.
  test::serve_graphql(
      server,
      {{"viewer{login",
        [](const Json& variables) {
          // A null cursor asks for the first page. Its endCursor o1 has to come back as the next
          // cursor, or zeta on the second page would be missed.
          if (variables["cursor"].is_null())
            return Json::parse(R"({"data":{"viewer":{"login":"ada","organizations":{
                "nodes":[{"login":"acme"}],"pageInfo":{"hasNextPage":true,"endCursor":"o1"}}}}})");
          return Json::parse(R"({"data":{"viewer":{"login":"ada","organizations":{
                "nodes":[{"login":"zeta"}],"pageInfo":{"hasNextPage":false,"endCursor":null}}}}})");
        }},
       {"projectsV2", [web](const Json& variables) {
          std::string owner = variables["owner"];
          // A null projectsV2 arrives with status 200 and without errors; it must become a warning
          // for zeta alone and leave the other owners' boards in place.
          if (owner == "zeta")
            return Json::parse(R"({"data":{"organization":{"projectsV2":null}}})");
          std::string type = owner == "ada" ? "user" : "organization";
          std::string kind = owner == "ada" ? "users" : "orgs";
          // Of these four, Open and Null closed are kept: closed counts only when it is true, and
          // a missing or null value means open. Foreign is dropped because its address is not on
          // the web origin.
          Json nodes = Json::array(
              {{{"title", "Open " + owner},
                {"url", web + "/" + kind + "/" + owner + "/projects/1"}},
               {{"title", "Shut"},
                {"url", web + "/" + kind + "/" + owner + "/projects/2"},
                {"closed", true}},
               {{"title", "Null closed"},
                {"url", web + "/" + kind + "/" + owner + "/projects/3"},
                {"closed", nullptr}},
               {{"title", "Foreign"}, {"url", "https://elsewhere.example/orgs/x/projects/1"}}});
          return Json{
              {"data",
               {{type,
                 {{"projectsV2", {{"nodes", nodes}, {"pageInfo", {{"hasNextPage", false}}}}}}}}}};
        }}});
  // An account on GitHub's API address still lists boards of the web origin.
  auto directory = discover_boards(test::board_account("github", "https://api.github.com"),
                                   test::board_settings(server));
  ASSERT_TRUE(directory) << directory.error();
  // Boards are ordered by scope and then by title, not by number or order of arrival: acme comes
  // before ada, and Null closed before Open acme, which puts projects/3 ahead of projects/1.
  EXPECT_EQ(urls(*directory), (std::vector<std::string>{
                                  web + "/orgs/acme/projects/3", web + "/orgs/acme/projects/1",
                                  web + "/users/ada/projects/3", web + "/users/ada/projects/1"}));
  EXPECT_EQ(directory->boards[0].scope, "acme");
  EXPECT_EQ(directory->warnings,
            std::vector<std::string>{"zeta: Project list unavailable; check read:project access."});
  auto bodies = test::graphql_bodies(server);
  // Two requests for the owner pages and one for each of the three owners. A sixth would mean that
  // ada, present on both pages, was asked twice.
  ASSERT_EQ(bodies.size(), 5u);
  EXPECT_EQ(
      bodies[0]["query"],
      "query($cursor:String){viewer{login organizations(first:100,after:$cursor){nodes{login} "
      "pageInfo{hasNextPage endCursor}}}}");
  EXPECT_EQ(bodies[1]["variables"], Json::parse(R"({"cursor":"o1"})"));
  EXPECT_EQ(
      bodies[2]["query"],
      "query($owner:String!,$cursor:String){user(login:$owner){projectsV2(first:100,after:$cursor)"
      "{nodes{title url closed} pageInfo{hasNextPage endCursor}}}}");
  EXPECT_EQ(bodies[3]["variables"], Json::parse(R"({"owner":"acme","cursor":null})"));

  HttpStandIn failing;
  failing.answer("POST", "/graphql", {401, R"({"message":"Bad credentials"})"});
  // A refusal of the owner query leaves no owner to name, so the warning carries the general label
  // Board discovery and the call itself still succeeds.
  auto refused = discover_boards(test::board_account("github", "https://github.com"),
                                 test::board_settings(failing));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->warnings,
            std::vector<std::string>{
                "Board discovery: github returned 401 Unauthorized: Bad credentials"});
}

TEST(DiscoverBoards, GitLabProjectsAndGroups) {
  HttpStandIn server;
  std::string web = server.url();
  server.answer_with([web](const test::RecordedRequest& request) {
    // Later pages are empty whatever the path, so this is tested before anything else; without it
    // the same list would come back until the page limit was reached.
    bool first = request.target.find("page=1&") != std::string::npos;
    if (!first) return StandInAnswer{200, "[]"};
    if (request.path == "/api/v4/projects")
      return StandInAnswer{
          200,
          Json::array(
              {{{"id", 4}, {"path_with_namespace", "acme/web"}, {"web_url", web + "/acme/web/"}},
               {{"id", 5},
                {"path_with_namespace", "acme/broken"},
                {"web_url", web + "/acme/broken"}}})
              .dump()};
    if (request.path == "/api/v4/projects/4/boards")
      return StandInAnswer{200, R"([{"id":1,"name":"Dev"},{"id":2,"name":"Ops"}])"};
    if (request.path == "/api/v4/groups") return StandInAnswer{500, R"({"message":"boom"})"};
    return StandInAnswer{403, R"({"message":"403 Forbidden"})"};
  });
  auto directory = discover_boards(test::board_account("gitlab-self-hosted", server.url()));
  ASSERT_TRUE(directory) << directory.error();
  // The web_url of project 4 ends in a slash and the board address has just one before the dash,
  // so the slash is removed before joining.
  EXPECT_EQ(urls(*directory),
            (std::vector<std::string>{web + "/acme/web/-/boards/1", web + "/acme/web/-/boards/2"}));
  // A failing project and a failing group list each cost only their own boards. The label tells
  // which part failed, and the last piece is the message of the response body, which is why 403
  // Forbidden shows up twice.
  EXPECT_EQ(directory->warnings,
            (std::vector<std::string>{
                "acme/broken: gitlab-self-hosted returned 403 Forbidden: 403 Forbidden",
                "groups: gitlab-self-hosted returned 500 Internal Server Error: boom"}));
  EXPECT_EQ(server.requests().at(0).target,
            "/api/v4/projects?membership=true&archived=false&page=1&per_page=100&limit=100");
}

TEST(DiscoverBoards, GiteaRepositoriesOrganisationsAndTheProbe) {
  HttpStandIn server;
  // A probe that fails with 500 does not settle whether the interface exists, so discovery goes
  // on.
  server.answer("GET", "/swagger.v1.json", {500, "{}"});
  server.answer_with([](const test::RecordedRequest& request) {
    bool first = request.target.find("page=1&") != std::string::npos;
    if (!first) return StandInAnswer{200, "[]"};
    if (request.path == "/api/v1/user/repos")
      return StandInAnswer{
          // acme/web says nothing about has_projects and is asked; acme/off says false and is
          // skipped. solo has no owner part and must give neither a board nor a warning.
          200, R"([{"full_name":"acme/web"},{"full_name":"acme/off","has_projects":false},
                                   {"full_name":"solo"}])"};
    if (request.path == "/api/v1/repos/acme/web/projects")
      return StandInAnswer{200, R"([{"id":7,"title":"Sprint"}])"};
    // With an empty username the organisation goes by its name field. That holds a space: the
    // request path is compared decoded, while the board address must carry %20.
    if (request.path == "/api/v1/user/orgs")
      return StandInAnswer{200, R"([{"username":"","name":"my org"}])"};
    if (request.path == "/api/v1/orgs/my org/projects")
      return StandInAnswer{200, R"([{"id":"9","title":"Roadmap"}])"};
    return StandInAnswer{404, "{}"};
  });
  auto directory = discover_boards(test::board_account("gitea", server.url()));
  ASSERT_TRUE(directory) << directory.error();
  EXPECT_EQ(
      Json(*directory)["boards"],
      Json::parse("[{\"title\":\"Sprint\",\"webUrl\":\"" + server.url("/acme/web/projects/7") +
                  "\",\"scope\":\"acme/web\"},{\"title\":\"Roadmap\",\"webUrl\":\"" +
                  server.url("/org/my%20org/projects/9") + "\",\"scope\":\"my org\"}]"));
  EXPECT_TRUE(directory->warnings.empty());
  for (const auto& request : server.requests())
    EXPECT_NE(request.path, "/api/v1/repos/acme/off/projects");

  HttpStandIn bare;
  // This document is readable and lists no columns path, which is a definite answer: one warning,
  // and no request after the probe itself.
  bare.answer("GET", "/swagger.v1.json", {200, R"({"paths":{"/repos/{owner}/{repo}":{}}})"});
  auto none = discover_boards(test::board_account("gitea", bare.url()));
  ASSERT_TRUE(none);
  EXPECT_EQ(
      none->warnings,
      std::vector<std::string>{"Board discovery: This Gitea server publishes no Projects/Columns "
                               "API. Automatic board discovery and import are unavailable; use the "
                               "original web board."});
  EXPECT_EQ(bare.request_count(), 1u);
}

TEST(DiscoverBoards, AzureTeamsPageByPage) {
  HttpStandIn server;
  server.answer_with([](const test::RecordedRequest& request) {
    if (request.path == "/org/_apis/teams") {
      // The offset grows by 100 although the first page holds only two teams, and an empty page
      // ends the paging. %24skip=0 does not match %24skip=100, as the digit after the equals sign
      // differs.
      if (request.target.find("%24skip=0") != std::string::npos)
        return StandInAnswer{200, R"({"value":[{"projectName":"Fabrikam","name":"Web Team"},
                                               {"projectName":"Fabrikam","name":"Broken"}]})"};
      // Lost has no projectName; its board request meets the 404 at the end, and the warning is
      // labelled with the team's name, as it is for Broken.
      if (request.target.find("%24skip=100") != std::string::npos)
        return StandInAnswer{200, R"({"value":[{"name":"Lost"}]})"};
      return StandInAnswer{200, R"({"value":[]})"};
    }
    if (request.path == "/org/Fabrikam/Web Team/_apis/work/boards")
      return StandInAnswer{200, R"({"value":[{"name":"Stories"},{"name":"Epics"}]})"};
    // Status 200 without a value list is reported as invalid, not read as a team without boards.
    if (request.path == "/org/Fabrikam/Broken/_apis/work/boards") return StandInAnswer{200, "{}"};
    return StandInAnswer{404, "{}"};
  });
  auto directory = discover_boards(test::board_account("azure-devops", server.url("/org")));
  ASSERT_TRUE(directory) << directory.error();
  EXPECT_EQ(urls(*directory), (std::vector<std::string>{
                                  server.url("/org/Fabrikam/_boards/board/t/Web%20Team/Epics"),
                                  server.url("/org/Fabrikam/_boards/board/t/Web%20Team/Stories")}));
  ASSERT_FALSE(directory->boards.empty());
  EXPECT_EQ(directory->boards[0].scope, "Fabrikam / Web Team");
  EXPECT_EQ(directory->warnings,
            (std::vector<std::string>{"Broken: Invalid Azure board list.",
                                      "Lost: azure-devops returned 404 Not Found."}));
  EXPECT_EQ(server.requests().at(0).target,
            "/org/_apis/teams?api-version=7.1-preview.3&%24top=100&%24skip=0");
}

}  // namespace
}  // namespace quarn
