/*
 * Follows the creation of an issue in its parts: building the request, reading the provider's
 * answer, and the whole call over a local HTTP server. The request builder needs no server, so
 * addresses, bodies and refusals are checked on its result directly. An answer becomes an issue
 * only if it holds a usable id and number; otherwise the text tells the user to look at the
 * provider first, since a retry could create a duplicate. The Azure project and work item type
 * lists, which supply the values a new Azure issue needs, are tested at the end.
 */
#include "integrations/issues/issue_creation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "integrations/services/azure_devops/azure_devops.h"
#include "stand_in_account.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

TEST(CreateIssueRequest, UrlsBodiesAndRefusals) {
  // The title is trimmed, while the description keeps its blanks and line break. The slash at the
  // end of the base is not doubled, and the work item type "x" leaves no trace in a GitLab
  // request.
  auto gitlab = create_issue_request("gitlab", "https://gl/", "g/app", "  Crash ", " a\nb ", "x");
  ASSERT_TRUE(gitlab) << gitlab.error();
  EXPECT_EQ(serialize_url(gitlab->url), "https://gl/api/v4/projects/g%2Fapp/issues");
  EXPECT_EQ(gitlab->body.dump(), R"({"title":"Crash","description":" a\nb "})");
  // The web address github.com is exchanged for the API host.
  auto github = create_issue_request("github", "https://github.com", "o/r", "T", "d", "");
  EXPECT_EQ(serialize_url(github->url), "https://api.github.com/repos/o/r/issues");
  EXPECT_EQ(github->body.dump(), R"({"title":"T","body":"d"})");
  // Azure gets the description as HTML, so special characters are escaped and the line break
  // becomes a break tag. The ampersand of an entity the user typed is escaped as well, so it shows
  // up as typed and is not read as a character.
  auto azure = create_issue_request("azure-devops", "https://a/org", "Web Shop", "T",
                                    "a<b & \"c\"\nd&lt;", "User Story");
  ASSERT_TRUE(azure) << azure.error();
  EXPECT_EQ(serialize_url(azure->url),
            "https://a/org/Web%20Shop/_apis/wit/workitems/$User%20Story?api-version=7.1");
  EXPECT_EQ(azure->body[1]["value"], "a&lt;b &amp; &quot;c&quot;<br>d&amp;lt;");
  // The body is a list of patch operations. An empty description adds none, which leaves the title
  // alone; one of three blanks is not empty and is sent unchanged as the second operation.
  EXPECT_EQ(create_issue_request("azure-devops", "https://a/org", "P", "T", "", "Bug")->body.size(),
            1u);
  EXPECT_EQ(create_issue_request("azure-devops", "https://a/org", "P", "T", "   ", "Bug")
                ->body[1]["value"],
            "   ");

  struct Case {
    const char* provider;
    const char* repository;
    const char* title;
    const char* type;
    const char* expected;
  };
  // The first row is wrong in both title and repository, which shows that the title is checked
  // first. "or" fails because a Gitea repository needs an owner and a name parted by a slash.
  const Case cases[] = {
      {"github", " ", " ", "", "An issue title is required."},
      {"github", " ", "T", "", "Select a repository or project."},
      {"azure-devops", "P", "T", " ", "Select a work item type."},
      {"gitea", "or", "T", "Bug", "Invalid issue repository."},
      {"bitbucket", "o/r", "T", "", "Unsupported issue provider."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        create_issue_request(c.provider, "https://h", c.repository, c.title, "", c.type).error(),
        c.expected);
  }
}

TEST(ConfirmCreatedIssue, NeedsAPositiveIdAndANumber) {
  // Folds both outcomes into one string, repository and number or the error text, so that each
  // case below is a single comparison.
  auto confirm = [](const char* answer, const char* provider) {
    auto issue = confirm_created_issue(Json::parse(answer), provider, "https://a/org", "repo arg");
    return issue ? issue->repository_name + "#" + std::to_string(issue->number) : issue.error();
  };
  const char* no_number =
      "The provider returned no issue number. Check the provider before retrying.";
  // The repository name comes from the caller, even though the answer names "x/y".
  EXPECT_EQ(confirm(R"({"id":5,"number":2,"repository":{"full_name":"x/y"}})", "github"),
            "repo arg#2");
  // The id has to be a positive JSON integer. A string, zero, a negative value and 5.0 are all
  // refused, although each answer has a valid number 2 beside it.
  EXPECT_EQ(confirm(R"({"id":"5","number":2})", "github"), no_number);
  EXPECT_EQ(confirm(R"({"id":0,"number":2})", "gitea"), no_number);
  EXPECT_EQ(confirm(R"({"id":-5,"iid":2})", "gitlab"), no_number);
  EXPECT_EQ(confirm(R"({"id":5.0,"iid":2})", "gitlab"), no_number);
  // The mere presence of the pull_request key rules the answer out, even with an empty object as
  // its value.
  EXPECT_EQ(confirm(R"({"id":5,"number":2,"pull_request":{}})", "github"),
            "The provider returned no issue. Check the provider before retrying.");
  // For Azure the id also serves as the issue number, so 31 is enough, and the project in the
  // fields does not replace the caller's name.
  EXPECT_EQ(confirm(R"({"id":31,"fields":{"System.TeamProject":"P"}})", "azure-devops"),
            "repo arg#31");
  EXPECT_EQ(confirm(R"({"fields":{}})", "azure-devops"), no_number);
}

TEST(CreateIssue, AzureUserStoryPostedOnceAsJsonPatch) {
  HttpStandIn server;
  // The dollar sign before the type stays as it is in the path; only the space is encoded.
  server.answer("POST", "/org/P/_apis/wit/workitems/$User%20Story?api-version=7.1",
                {200, R"({"id":44,"rev":1,"fields":{"System.Title":"T","System.State":"New"}})"});
  // The base ends in a slash here, and the web address expected below still has just one before
  // "_workitems".
  auto issue = create_issue(test::stand_in_account("azure-devops", server.url("/org/")), "P", "T",
                            "", "User Story");
  ASSERT_TRUE(issue) << issue.error();
  EXPECT_EQ(issue->web_url, server.url("/org/_workitems/edit/44"));
  EXPECT_EQ(issue->repository_name, "P");
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.header("Content-Type"), "application/json-patch+json");
  EXPECT_EQ(seen.target, "/org/P/_apis/wit/workitems/$User%20Story?api-version=7.1");

  // Without an answer the issue may or may not exist, so the message advises a look at the
  // provider. The 422 further down is a clear refusal and is reported as such.
  std::string closed = test::unreachable_origin();
  EXPECT_TRUE(create_issue(test::stand_in_account("gitea", closed), "o/r", "T", "", "")
                  .error()
                  .starts_with("Creation was not confirmed. Check the provider before retrying: "));
  server.answer("POST", "/api/v1/repos/o/r/issues", {422, R"({"message":"title too long"})"});
  EXPECT_EQ(create_issue(test::stand_in_account("gitea", server.url()), "o/r", "T", "", "").error(),
            "gitea returned 422 Unprocessable Content: title too long");
  // One POST for each of the two calls that used this server: the refused creation was not sent
  // again.
  EXPECT_EQ(server.request_count(), 2u);
}

TEST(ListAzureProjects, ContinuationTokensUntilNone) {
  HttpStandIn server;
  // Each answer's header holds the token for the next request: none, then t1, then t2, and the
  // third page has no header, which ends the loop. "Zeta" occurs on two pages and is returned
  // once, and entries without a usable name are dropped. The result is sorted by byte value, so
  // the capital Z comes before "alpha".
  server.answer(
      "GET", "/org/_apis/projects?api-version=7.1&%24top=100",
      {200, R"({"value":[{"name":"alpha"},{"name":"Zeta"}]})", {{"x-ms-continuationtoken", "t1"}}});
  server.answer("GET", "/org/_apis/projects?api-version=7.1&%24top=100&continuationToken=t1",
                {200,
                 R"({"value":[{"name":"Zeta"},{"name":""},{"id":"x"}]})",
                 {{"x-ms-continuationtoken", "t2"}}});
  server.answer("GET", "/org/_apis/projects?api-version=7.1&%24top=100&continuationToken=t2",
                {200, R"({"value":[{"name":"mid"}]})"});
  auto projects = list_azure_projects(test::stand_in_account("azure-devops", server.url("/org")));
  ASSERT_TRUE(projects) << projects.error();
  EXPECT_EQ(*projects, (std::vector<std::string>{"Zeta", "alpha", "mid"}));

  // The first page hands out "same" and the second hands it out again, so the loop stops after two
  // requests instead of asking for the same page forever.
  HttpStandIn repeating;
  repeating.answer("GET", "/org/_apis/projects",
                   {200, R"({"value":[]})", {{"x-ms-continuationtoken", "same"}}});
  EXPECT_EQ(
      list_azure_projects(test::stand_in_account("azure-devops", repeating.url("/org"))).error(),
      "Azure repeated a project page.");
  EXPECT_EQ(repeating.request_count(), 2u);

  // A new token on each answer keeps the repetition check from firing, which leaves the limit of
  // 1000 pages as the only stop. The handler holds its own shared pointer to the counter, so it
  // can count up although its captures are const.
  HttpStandIn endless;
  auto pages = std::make_shared<std::atomic<int>>(0);
  endless.answer_with([pages](const test::RecordedRequest&) {
    return test::StandInAnswer{
        200, R"({"value":[]})", {{"x-ms-continuationtoken", "t" + std::to_string(++*pages)}}};
  });
  EXPECT_EQ(
      list_azure_projects(test::stand_in_account("azure-devops", endless.url("/org"))).error(),
      "Too many result pages returned by the provider.");
  EXPECT_EQ(endless.request_count(), 1000u);

  // A missing "value" is an error; an empty one, as in the answers above, is a valid page.
  HttpStandIn missing;
  missing.answer("GET", "/org/_apis/projects", {200, R"({"count":0})"});
  EXPECT_EQ(
      list_azure_projects(test::stand_in_account("azure-devops", missing.url("/org"))).error(),
      "Azure returned no project list.");
}

TEST(ListAzureWorkItemTypes, EnabledNamesInOrder) {
  HttpStandIn server;
  // Only the boolean true hides a type; the string "true" on "Task" does not. Empty names are
  // dropped, but the provider's order and the second "Bug" are kept, unlike in the project list,
  // which is sorted without duplicates.
  server.answer("GET", "/org/Web%20Shop/_apis/wit/workitemtypes?api-version=7.1",
                {200, R"({"value":[{"name":"Bug"},{"name":"Hidden","isDisabled":true},
                                   {"name":"Task","isDisabled":"true"},{"name":""},
                                   {"name":"Bug","isDisabled":false}]})"});
  auto types = list_azure_work_item_types(
      test::stand_in_account("azure-devops", server.url("/org")), "Web Shop");
  ASSERT_TRUE(types) << types.error();
  EXPECT_EQ(*types, (std::vector<std::string>{"Bug", "Task", "Bug"}));
  // A blank project is refused with a request to choose one.
  EXPECT_EQ(
      list_azure_work_item_types(test::stand_in_account("azure-devops", server.url("/org")), " ")
          .error(),
      "Select an Azure project.");
  // An object without "value" is not taken as a project that has no types.
  server.answer("GET", "/org/X/_apis/wit/workitemtypes", {200, R"({})"});
  EXPECT_EQ(
      list_azure_work_item_types(test::stand_in_account("azure-devops", server.url("/org")), "X")
          .error(),
      "Azure returned no work item types.");
}

}  // namespace
}  // namespace quarn
