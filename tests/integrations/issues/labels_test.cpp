#include "integrations/issues/labels.h"

#include <gtest/gtest.h>

#include "stand_in_account.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// Keeps the list order, so comparing its result also checks sorting and not just membership.
std::vector<std::string> names(const std::vector<IntegrationLabel>& labels) {
  std::vector<std::string> out;
  for (const auto& label : labels) out.push_back(label.name);
  return out;
}

// Without an id the name serves as one: label("ui") has id "ui", label("a", "0") has id "0". An
// empty id can't be made this way, which is why one Gitea row below spells out its braces.
IntegrationLabel label(std::string name, std::string id = "") {
  return {id.empty() ? name : id, name, "", ""};
}

TEST(ListLabels, GitHubOverTwoPagesSortedWithoutRepeats) {
  HttpStandIn server;
  Json first = Json::array();
  // The first page must be full for a second to be requested: 98 generated names plus beta and
  // Alpha make 100, the page size in the query. The second page has three entries, so it is short
  // and ends the listing.
  for (int i = 0; i < 98; ++i) first.push_back({{"name", "l" + std::to_string(100 + i)}});
  first.push_back({{"name", "beta"}});
  first.push_back({{"name", "Alpha"}});
  server.answer("GET", "/repos/o/r/labels?per_page=100&limit=100&page=1", {200, first.dump()});
  server.answer("GET", "/repos/o/r/labels?per_page=100&limit=100&page=2",
                {200, R"([{"name":"alpha"},{"name":"Beta"},{"name":"beta"}])"});
  GitHubEndpoints endpoints = test::github_at(server);
  auto labels =
      list_labels(test::stand_in_account("github", "https://github.com"), "o/r", endpoints);
  ASSERT_TRUE(labels) << labels.error();
  // 100 + 3 entries less the exact repeat of "beta" leave 102. Names that differ in case are not
  // repeats.
  ASSERT_EQ(labels->size(), 102u);
  // Sorting ignores case, and names equal but for case stay in order of arrival. "beta" came on
  // page one and "Beta" on page two, whereas plain byte order would put "Beta" first.
  EXPECT_EQ(names(*labels)[0], "Alpha");
  EXPECT_EQ(names(*labels)[1], "alpha");
  EXPECT_EQ(names(*labels)[2], "beta");
  EXPECT_EQ(names(*labels)[3], "Beta");
}

TEST(ListLabels, GitLabArchivedAndInheritedDuplicate) {
  HttpStandIn server;
  // "old" is left out because it has an archive time, while a null archived_at counts as active.
  // "bug" appears twice, as the project's own label and as one inherited from a group.
  server.answer(
      "GET",
      "/api/v4/projects/g%2Fapp/labels?include_ancestor_groups=true&per_page=100&limit=100&page=1",
      {200, R"([{"name":"bug","color":"#d9534f","description":"own"},
                          {"name":"old","archived_at":"2026-01-01T00:00:00Z"},
                          {"name":"kept","archived_at":null},
                          {"name":"bug","color":"#000000","description":"group"}])"});
  auto labels = list_labels(test::stand_in_account("gitlab", server.url()), "g/app");
  ASSERT_TRUE(labels) << labels.error();
  EXPECT_EQ(names(*labels), (std::vector<std::string>{"bug", "kept"}));
  // The first of two equal names wins, so the project's own description survives.
  EXPECT_EQ((*labels)[0].description, "own");
  // The slash must reach the server as %2F; decoded, it would split the project path into two
  // segments.
  EXPECT_EQ(server.requests().at(0).target,
            "/api/v4/projects/g%2Fapp/labels?include_ancestor_groups=true&per_page=100&limit=100"
            "&page=1");
  EXPECT_EQ(Json(std::vector<IntegrationLabel>{label("x")}).dump(),
            R"([{"id":"x","name":"x","color":"","description":""}])");
}

TEST(ListLabels, AzureTagsAndGiteaIds) {
  HttpStandIn server;
  // Azure wraps the tags in "value", and they arrive unsorted as ui, api.
  server.answer("GET", "/org/Web%20Shop/_apis/wit/tags?api-version=7.1",
                {200, R"({"count":2,"value":[{"name":"ui"},{"name":"api"}]})"});
  auto tags = list_labels(test::stand_in_account("azure-devops", server.url("/org")), "Web Shop");
  ASSERT_TRUE(tags) << tags.error();
  EXPECT_EQ(names(*tags), (std::vector<std::string>{"api", "ui"}));
  EXPECT_EQ(server.requests().at(0).target, "/org/Web%20Shop/_apis/wit/tags?api-version=7.1");

  server.answer("GET", "/api/v1/repos/o/r/labels", {200, R"([{"id":12,"name":"bug"}])"});
  auto gitea = list_labels(test::stand_in_account("gitea", server.url()), "o/r");
  ASSERT_TRUE(gitea) << gitea.error();
  // Gitea's numeric ID is held as text, and set_issue_labels turns it back into a number.
  EXPECT_EQ(gitea->at(0).id, "12");
}

TEST(CheckLabelsUnchanged, ReplaceOrAdd) {
  std::vector<IntegrationLabel> current{label("ui"), label("docs")};
  using Names = std::vector<std::string>;
  // The expected names are compared as a set: docs, ui, ui matches ui, docs despite the order and
  // the repeat. The new list then replaces the current one.
  EXPECT_EQ(names(*check_labels_unchanged(current, {label("x")}, Names{"docs", "ui", "ui"})),
            Names{"x"});
  // "docs" is on the issue but not among the expected names, so saving would silently remove a
  // label the caller had not seen.
  EXPECT_EQ(check_labels_unchanged(current, {}, Names{"ui"}).error(),
            "The issue labels changed. Reload the current labels before saving.");
  // With no expected names the labels are added instead: current ones come first, and the doubled
  // "docs" goes in once.
  EXPECT_EQ(
      names(*check_labels_unchanged({label("ui")}, {label("docs"), label("docs")}, std::nullopt)),
      (Names{"ui", "docs"}));
}

TEST(SetIssueLabels, BodiesAndRefusals) {
  // Stands for the issue where the body doesn't depend on it; Azure is the one that reads "rev"
  // from it.
  Json none(nullptr);
  std::vector<IntegrationLabel> two{label("ui"), label("docs")};
  EXPECT_EQ(set_issue_labels("github", two, none)->dump(), R"({"labels":["ui","docs"]})");
  EXPECT_EQ(set_issue_labels("gitlab", two, none)->dump(), R"({"labels":"ui,docs"})");
  // An empty list still sends the key, with an empty string, which clears the labels in GitLab.
  EXPECT_EQ(set_issue_labels("gitlab", {}, none)->dump(), R"({"labels":""})");
  EXPECT_EQ(set_issue_labels("gitea", {label("a", "+7")}, none)->dump(), R"({"labels":[7]})");
  // The "test" operation has to precede the "add": a JSON Patch is applied in order and fails as a
  // whole if revision 7 is no longer current.
  EXPECT_EQ(set_issue_labels("azure-devops", two, Json{{"rev", 7}})->dump(),
            R"([{"op":"test","path":"/rev","value":7},)"
            R"({"op":"add","path":"/fields/System.Tags","value":"ui; docs"}])");
  struct Case {
    const char* provider;
    IntegrationLabel label;
    Json issue;
    const char* expected;
  };
  // A label is refused if its name holds the separator of a joined list, a comma for GitLab or a
  // semicolon for Azure, because it would be read back as two. Gitea IDs must be whole numbers
  // above zero, and an Azure revision must be a non-negative integer.
  const Case cases[] = {
      {"github", label("  "), none, "Labels must have a name."},
      {"azure-devops", label(" "), Json{{"rev", 1}}, "Labels must have a name."},
      {"gitea", label("a", "0"), none, "Invalid Gitea label ID."},
      {"gitea", {"", "a", "", ""}, none, "Invalid Gitea label ID."},
      {"gitea", label("a", "abc"), none, "Invalid Gitea label ID."},
      {"gitea", label("a", "-3"), none, "Invalid Gitea label ID."},
      {"gitlab-self-hosted", label("a,b"), none,
       "GitLab label names cannot contain commas for this operation."},
      {"azure-devops", label("a;b"), Json{{"rev", 1}},
       "Azure tag names cannot contain semicolons."},
      {"azure-devops", label("a"), Json{{"id", 1}}, "Azure returned no work item revision."},
      {"azure-devops", label("a"), Json{{"rev", -1}}, "Azure returned no work item revision."},
      {"azure-devops", label("a"), Json{{"rev", 1.5}}, "Azure returned no work item revision."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set_issue_labels(c.provider, {c.label}, c.issue).error(), c.expected)
        << c.provider << " " << c.label.name;
  }
  // GitHub takes an array of names, so a comma in one is harmless.
  EXPECT_TRUE(set_issue_labels("github", {label("a,b")}, none));
}

TEST(UpdateIssueLabels, ReadsWritesAndConfirms) {
  HttpStandIn server;
  GitHubEndpoints endpoints = test::github_at(server);
  server.answer("GET", "/repos/o/r/issues/3", {200, R"({"labels":[{"name":"ui"}]})"});
  server.answer("PUT", "/repos/o/r/issues/3/labels", {200, R"([{"name":"ui"},{"name":"docs"}])"});
  auto github = test::stand_in_account("github", "https://github.com");
  auto added = update_issue_labels(github, "o/r", 3, {label("docs")}, std::nullopt, endpoints);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(names(*added), (std::vector<std::string>{"ui", "docs"}));
  EXPECT_EQ(Json::parse(server.requests().at(1).body), Json::parse(R"({"labels":["ui","docs"]})"));

  // "ui" is already on the issue, so the result equals what was read and no PUT follows: two
  // earlier requests plus one read make three.
  auto same = update_issue_labels(github, "o/r", 3, {label("ui")}, std::nullopt, endpoints);
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(server.request_count(), 3u);  // the read only

  server.answer("GET", "/repos/o/r/issues/4", {200, R"({"labels":[{"name":"ui"}]})"});
  // The PUT succeeds but its reply still lists "ui" after an empty list was sent, so a 200 alone
  // doesn't count as saved.
  server.answer("PUT", "/repos/o/r/issues/4/labels", {200, R"([{"name":"ui"}])"});
  EXPECT_EQ(
      update_issue_labels(github, "o/r", 4, {}, std::vector<std::string>{"ui"}, endpoints).error(),
      "The provider did not confirm the labels. Reload the issue and check your "
      "permissions.");
  EXPECT_EQ(server.requests().back().body, R"({"labels":[]})");
  EXPECT_EQ(update_issue_labels(github, "o/r", 0, {}, std::nullopt, endpoints).error(),
            "Invalid assignment target.");
}

TEST(UpdateIssueLabels, GitLabPutAndAzureRevisionTest) {
  HttpStandIn server;
  server.answer("GET", "/api/v4/projects/g%2Fapp/issues/2", {200, R"({"labels":["a"]})"});
  server.answer("PUT", "/api/v4/projects/g%2Fapp/issues/2", {200, R"({"labels":["b"]})"});
  auto gitlab = update_issue_labels(test::stand_in_account("gitlab", server.url()), "g/app", 2,
                                    {label("b")}, std::vector<std::string>{"a"});
  ASSERT_TRUE(gitlab) << gitlab.error();
  EXPECT_EQ(server.requests().at(1).body, R"({"labels":"b"})");

  server.answer("GET", "/org/P/_apis/wit/workitems/5",
                {200, R"({"id":5,"rev":7,"fields":{"System.Tags":"ui"}})"});
  // Registered without a query, yet it answers the request that carries api-version=7.1.
  server.answer("PATCH", "/org/P/_apis/wit/workitems/5",
                {412, R"({"message":"The revision does not match."})"});
  auto stale = update_issue_labels(test::stand_in_account("azure-devops", server.url("/org")), "P",
                                   5, {label("docs")}, std::nullopt);
  EXPECT_EQ(stale.error(),
            "azure-devops returned 412 Precondition Failed: The revision does not "
            "match.");
  auto patch = server.requests().back();
  EXPECT_EQ(patch.target, "/org/P/_apis/wit/workitems/5?api-version=7.1");
  EXPECT_EQ(patch.header("Content-Type"), "application/json-patch+json");
  EXPECT_EQ(Json::parse(patch.body)[0], (Json{{"op", "test"}, {"path", "/rev"}, {"value", 7}}));
  // Two GitLab requests and two Azure ones. Repeating the patch with the same revision could not
  // succeed.
  EXPECT_EQ(server.request_count(), 4u);  // never retried
}

}  // namespace
}  // namespace quarn
