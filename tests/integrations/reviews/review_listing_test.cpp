/*
 * Runs the review request listings for GitHub, Gitea, GitLab and Azure DevOps against a local HTTP
 * server that plays the service. A test registers canned answers first, calls the listing
 * function, and then compares both the returned records and the requests the server recorded. The
 * Azure tests mostly share AzureOrganisation, which keeps the repository list and the pull request
 * answers of each project consistent. The last tests go through the command instead, to check its
 * argument checks, its JSON output and its time limit.
 */
#include "integrations/reviews/review_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "integrations/requests.h"
#include "integrations/services/azure_devops/azure_devops.h"
#include "integrations/services/gitea/gitea.h"
#include "integrations/services/github/github.h"
#include "integrations/services/gitlab/gitlab.h"
#include "support/command_harness.h"
#include "support/fake_shell.h"
#include "support/http_stand_in.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

HttpClient client() { return *build_integration_client(); }

// Reduces records to their numbers in list order, so one comparison shows both which records were
// kept and how they were sorted.
std::vector<std::uint64_t> numbers(const std::vector<IntegrationReviewRequest>& records) {
  std::vector<std::uint64_t> out;
  for (const auto& record : records) out.push_back(record.number);
  return out;
}

// Four search items: a draft, a plain issue, a ready pull request and a merged one. Item 8 has no
// pull_request member, which is what marks it as an issue, so three records are expected from four
// items.
constexpr std::string_view github_search = R"({"total_count":4,"items":[
  {"number":9,"state":"open","draft":true,"title":"Draft","repository_url":"https://api.github.com/repos/o/a",
   "user":{"login":"ann"},"pull_request":{"merged_at":null}},
  {"number":8,"state":"open","title":"An issue","repository_url":"https://api.github.com/repos/o/a"},
  {"number":7,"state":"open","title":"Ready","repository_url":"https://api.github.com/repos/o/b",
   "pull_request":{"merged_at":null}},
  {"number":6,"state":"closed","title":"Merged","repository_url":"https://api.github.com/repos/o/b",
   "pull_request":{"merged_at":"2026-01-01T00:00:00Z"}}]})";

TEST(ListGitHubReviewRequests, SearchForTheAccountsPullRequests) {
  HttpStandIn server;
  server.answer("GET", "/search/issues", {200, std::string(github_search)});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  // The account address stays the public one while the endpoints lead to the local server, so the
  // listing takes its request address from the endpoints.
  auto open = list_github_review_requests(client(), "https://github.com", "tok", "open", endpoints);
  ASSERT_TRUE(open) << open.error();
  // Item 8 is dropped as an issue. Item 6 stays although its JSON says merged, because the listing
  // leaves the choice by state to the search query.
  EXPECT_EQ(numbers(*open), (std::vector<std::uint64_t>{9, 7, 6}));
  // Asking for open requests still tells drafts apart, so a record's state can differ from the
  // state asked for.
  EXPECT_EQ(open->at(0).state, "draft");
  auto closed =
      list_github_review_requests(client(), "https://github.com", "tok", "closed", endpoints);
  ASSERT_TRUE(closed) << closed.error();
  // The server repeats the same four items, one of them open and one merged, yet each record reads
  // closed: here the state asked for overrides the item's own.
  for (const auto& record : *closed) EXPECT_EQ(record.state, "closed");

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  // The query is form encoded: %3A is a colon, %40 an at sign and a plus a space, so q reads
  // "is:pr is:open involves:@me".
  EXPECT_EQ(
      seen[0].target,
      "/search/issues?q=is%3Apr+is%3Aopen+involves%3A%40me&sort=updated&order=desc&per_page=100");
  // GitHub counts merged pull requests as closed too, so the closed search needs is:unmerged to
  // keep the two lists apart.
  EXPECT_EQ(seen[1].target,
            "/search/"
            "issues?q=is%3Apr+is%3Aclosed+is%3Aunmerged+involves%3A%40me&sort=updated&order=desc&"
            "per_page=100");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
  EXPECT_EQ(seen[0].header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(seen[0].header("X-GitHub-Api-Version"), "2026-03-10");
  EXPECT_EQ(seen[0].header("User-Agent"), "Quarn");
}

TEST(ListGitHubReviewRequests, AnswersWithoutItemsAndRefusedStates) {
  HttpStandIn server;
  // An answer without an items member counts as an empty list and not as an unreadable one.
  server.answer("GET", "/search/issues", {200, R"({"total_count":0})"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  auto none = list_github_review_requests(client(), "https://github.com", "t", "merged", endpoints);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  auto draft =
      list_github_review_requests(client(), "https://example.com", "t", "draft", endpoints);
  EXPECT_EQ(draft.error(), "Unsupported review state.");
  // The count is still one after the draft call, so an unsupported state is refused before a
  // request goes out.
  EXPECT_EQ(server.request_count(), 1u);
}

// Gitea reports merged pull requests as closed, so the listing asks for closed in both cases and
// sorts them out by merged_at. Record 3 has no pull_request member and appears in neither list.
TEST(ListGiteaReviewRequests, MergedAndClosedToldApartByMergeTime) {
  HttpStandIn server;
  server.answer("GET", "/api/v1/repos/issues/search", {200, R"([
    {"number":1,"state":"closed","repository":{"id":5,"full_name":"o/r"},"pull_request":{"merged_at":"2026"}},
    {"number":2,"state":"closed","repository":{"id":5,"full_name":"o/r"},"pull_request":{"merged_at":null}},
    {"number":3,"state":"closed","repository":{"id":5,"full_name":"o/r"}}])"});
  struct Case {
    std::string state;
    std::vector<std::uint64_t> numbers;
  };
  // A draft listing comes back empty here instead of failing, unlike the GitHub, GitLab and Azure
  // listings, which refuse that state.
  for (const auto& c : std::vector<Case>{{"merged", {1}}, {"closed", {2}}, {"draft", {}}}) {
    auto listed = list_gitea_review_requests(client(), server.url(), "tok", c.state);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(numbers(*listed), c.numbers) << c.state;
  }
  auto seen = server.requests();
  // The first call asked for merged requests, yet the service was sent state=closed.
  EXPECT_EQ(seen[0].target, "/api/v1/repos/issues/search?type=pulls&state=closed&limit=100");
  EXPECT_EQ(seen[0].header("Authorization"), "token tok");
  EXPECT_EQ(seen[0].header("Accept"), "application/json");

  // A second answer for the same path takes the place of the first from here on. It is valid JSON
  // of the wrong shape, which must be an error and not an empty list.
  server.answer("GET", "/api/v1/repos/issues/search", {200, R"({"message":"not a list"})"});
  auto object = list_gitea_review_requests(client(), server.url(), "tok", "open");
  EXPECT_EQ(
      object.error(),
      "Gitea returned an unreadable pull request list: invalid type: map, expected a sequence");
}

TEST(ListGitLabReviewRequests, OpenedAndSelfHostedRecords) {
  HttpStandIn server;
  // The first record has a plain change count and a pending merge check; the second has a capped
  // count and a status that stands in the way of merging.
  server.answer("GET", "/api/v4/merge_requests", {200, R"([
    {"iid":4,"project_id":12,"references":{"full":"grp/app!4"},"state":"opened","draft":true,
     "detailed_merge_status":"unchecked","changes_count":"3","reviewers":[{"name":"Bo"}]},
    {"iid":5,"project_id":12,"references":{"full":"grp/app!5"},"state":"opened",
     "detailed_merge_status":"need_rebase","changes_count":"1000+"}])"});
  auto listed =
      list_gitlab_review_requests(client(), server.url(), "glpat", "open", "gitlab-self-hosted");
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  // The id joins provider, project id and iid. The provider is the one the caller passed, so a
  // self-hosted server's records keep their own prefix.
  EXPECT_EQ(listed->at(0).id, "gitlab-self-hosted:12:4");
  EXPECT_EQ(listed->at(0).provider, "gitlab-self-hosted");
  EXPECT_EQ(listed->at(0).state, "draft");
  EXPECT_EQ(listed->at(0).merge_status, "checking");
  EXPECT_EQ(listed->at(0).changed_files, 3u);
  EXPECT_EQ(listed->at(1).merge_status, "blocked");
  // "1000+" is a lower bound, so the count stays unset instead of being shown as exactly 1000.
  EXPECT_EQ(listed->at(1).changed_files, std::nullopt);
  auto seen = server.requests();
  // The state is translated to GitLab's own word: open is sent as opened.
  EXPECT_EQ(
      seen[0].target,
      "/api/v4/merge_requests?scope=all&state=opened&order_by=updated_at&sort=desc&per_page=100");
  EXPECT_EQ(seen[0].header("PRIVATE-TOKEN"), "glpat");
  // Draft is a state a record may carry, as the first record does, but not one a caller may ask
  // for.
  EXPECT_EQ(list_gitlab_review_requests(client(), server.url(), "t", "draft", "gitlab").error(),
            "Unsupported review state.");
}

// An organisation with one repository per project P01.. and pull requests
// answered per project.
struct AzureOrganisation {
  HttpStandIn server;
  std::size_t projects;

  // Registers the repository list at once; the pull request answers must be added with answer().
  // Each repository id is "R" plus the project name, which pull_requests() uses again so that the
  // records can be matched to their repository.
  explicit AzureOrganisation(std::size_t count) : projects(count) {
    Json value = Json::array();
    for (std::size_t i = 1; i <= count; ++i) {
      std::string p = project(i);
      value.push_back({{"id", "R" + p},
                       {"name", "repo"},
                       {"project", {{"name", p}}},
                       {"webUrl", "https://dev.azure.com/o/" + p + "/_git/repo"}});
    }
    server.answer("GET", "/org/_apis/git/repositories",
                  {200, write_json(Json{{"value", value}, {"count", count}})});
  }
  // Pads to two digits, so P09 sorts before P10 and the text order of the projects equals their
  // numeric order up to 99.
  static std::string project(std::size_t i) { return (i < 10 ? "P0" : "P") + std::to_string(i); }
  // A project that gets no answer here is served a 404, which
  // ProjectWorkerKeepsEachProjectsOutcome relies on.
  void answer(std::size_t i, StandInAnswer reply) {
    server.answer("GET", "/org/" + project(i) + "/_apis/git/pullrequests", std::move(reply));
  }
  // Builds one project's answer from pairs of number and closing date. An empty date leaves
  // closedDate out altogether, as for a request that is still open.
  static std::string pull_requests(std::size_t i, std::vector<std::pair<int, std::string>> items) {
    Json value = Json::array();
    for (const auto& [number, closed] : items) {
      Json pr{{"pullRequestId", number},
              {"repository", {{"id", "R" + project(i)}}},
              {"status", "completed"}};
      if (!closed.empty()) pr["closedDate"] = closed;
      value.push_back(pr);
    }
    // Each answer ends with a request from a repository that is not in the list. The listing must
    // drop it, so 999 turning up in a result means the repository lookup failed.
    value.push_back({{"pullRequestId", 999}, {"repository", {{"id", "elsewhere"}}}});
    return write_json(Json{{"value", value}});
  }
  ReviewRequestList list(std::string state = "merged") {
    return list_azure_review_requests(client(), server.url("/org"), "me", "pat", state);
  }
};

TEST(ListAzureReviewRequests, ChunksOfAtMostEightWorkers) {
  // Returns the chunk sizes for n projects; the project names themselves play no part in the
  // split.
  auto sizes = [](std::size_t n) {
    std::vector<std::string> projects;
    for (std::size_t i = 0; i < n; ++i) projects.push_back(std::to_string(i));
    std::vector<std::size_t> out;
    for (const auto& chunk : azure_project_chunks(projects)) out.push_back(chunk.size());
    return out;
  };
  // The chunk size is the project count divided by eight and rounded up: 9 / 8 gives 2, hence four
  // pairs and a single one, five chunks in all. With 17 the size is 3, giving six chunks.
  EXPECT_EQ(sizes(9), (std::vector<std::size_t>{2, 2, 2, 2, 1}));
  EXPECT_EQ(sizes(17), (std::vector<std::size_t>{3, 3, 3, 3, 3, 2}));
  // The parentheses matter: this is eight chunks of one, while braces would make a two-element
  // vector of 8 and 1.
  EXPECT_EQ(sizes(8), (std::vector<std::size_t>(8, 1)));
  EXPECT_EQ(sizes(1), std::vector<std::size_t>{1});
  EXPECT_TRUE(sizes(0).empty());
  std::vector<IntegrationRepository> repositories(4);
  repositories[0].full_name = "b/x";
  repositories[1].full_name = "a/y";
  repositories[2].full_name = "b/z";
  repositories[3].full_name = "noproject";
  // The project is the part of full_name before the slash. The result is sorted and free of
  // duplicates, and a name without a slash contributes nothing.
  EXPECT_EQ(azure_projects(repositories), (std::vector<std::string>{"a", "b"}));
}

TEST(ListAzureReviewRequests, NineProjectsMergedNewestClosedFirst) {
  AzureOrganisation organisation(9);
  // Project i holds request i * 10, closed on day i, so the newest closing date belongs to the
  // last project and the expected order is the reverse of the project order.
  for (std::size_t i = 1; i <= 9; ++i) {
    organisation.answer(
        i, {200, AzureOrganisation::pull_requests(
                     i, {{static_cast<int>(i * 10), "2026-01-0" + std::to_string(i)}})});
  }
  auto listed = organisation.list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(numbers(*listed), (std::vector<std::uint64_t>{90, 80, 70, 60, 50, 40, 30, 20, 10}));
  // The item carries just the repository id; the name comes from the repository list fetched
  // beforehand.
  EXPECT_EQ(listed->at(0).repository_name, "P09/repo");
  EXPECT_EQ(listed->at(0).state, "merged");
  auto seen = organisation.server.requests();
  // One request for the repositories and one for each of the nine projects.
  ASSERT_EQ(seen.size(), 10u);
  for (const auto& request : seen) {
    EXPECT_EQ(request.header("Authorization"), basic_authorization("me", "pat"));
    if (request.path.ends_with("/pullrequests")) {
      // Merged is sent as completed, and %24top is the encoded form of the $top parameter.
      EXPECT_NE(request.target.find("?searchCriteria.status=completed&%24top=100&api-version=7.1"),
                std::string::npos)
          << request.target;
    }
  }
}

TEST(ListAzureReviewRequests, OpenRequestsKeepProjectOrderAndOneFailureIsDropped) {
  AzureOrganisation organisation(3);
  organisation.answer(1, {200, AzureOrganisation::pull_requests(1, {{1, ""}, {2, ""}})});
  organisation.answer(2, {401, R"({"message":"TF400813: not authorized"})"});
  organisation.answer(3, {200, AzureOrganisation::pull_requests(3, {{3, ""}})});
  auto listed = organisation.list("open");
  ASSERT_TRUE(listed) << listed.error();
  // Without closing dates to sort by, the records stay in project order and in the order of each
  // answer. The refused second project costs its own records but does not fail the listing.
  EXPECT_EQ(numbers(*listed), (std::vector<std::uint64_t>{1, 2, 3}));

  // No project yields a record here, but at least one of them answered properly, so the result is
  // an empty list and not the 401.
  AzureOrganisation empty(3);
  empty.answer(1, {200, R"({"value":[]})"});
  empty.answer(2, {401, ""});
  empty.answer(3, {200, R"({"count":0})"});
  auto none = empty.list();
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
}

TEST(ListAzureReviewRequests, EveryProjectFailing) {
  // Three failures are the most that are spelled out, so 3 checks the edge without a tail and 5
  // checks the tail.
  for (std::size_t count : {3u, 5u}) {
    AzureOrganisation organisation(count);
    for (std::size_t i = 1; i <= count; ++i)
      organisation.answer(i, {403, R"({"message":"no access )" + std::to_string(i) + R"("})"});
    auto listed = organisation.list();
    std::string first_three =
        "Azure DevOps returned 403 Forbidden: no access 1; Azure DevOps returned 403 Forbidden: "
        "no access 2; Azure DevOps returned 403 Forbidden: no access 3";
    // The messages come in project order, joined by semicolons; with five failures the tail counts
    // 5 - 3 = 2.
    EXPECT_EQ(listed.error(),
              count == 3 ? first_three : first_three + "; and 2 more project request(s) failed.");
  }
}

TEST(ListAzureReviewRequests, NoRepositoriesNoProjectRequest) {
  HttpStandIn server;
  server.answer("GET", "/org/_apis/git/repositories", {200, R"({"value":[],"count":0})"});
  auto listed = list_azure_review_requests(client(), server.url("/org"), "me", "pat", "open");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_TRUE(listed->empty());
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(list_azure_review_requests(client(), server.url("/org"), "me", "pat", "draft").error(),
            "Unsupported review state.");
  // Still one request in total: the refused state was caught before even the repositories were
  // asked for.
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(ListAzureReviewRequests, ProjectWorkerKeepsEachProjectsOutcome) {
  AzureOrganisation organisation(3);
  organisation.answer(1, {200, R"({"value":[]})"});
  organisation.answer(3, {200, R"({"value":[]})"});
  std::vector<IntegrationRepository> repositories;
  HttpClient shared = client();
  std::string base = organisation.server.url("/org");
  // The worker takes the service's own word, active, so the translation from open must happen
  // before the scope is built.
  AzureReviewScope scope{shared, base, "me", "pat", "active", repositories};
  // The middle project has no registered answer. Its 404 must land in its own slot and must not
  // stop the worker from reaching P03.
  auto outcomes = azure_project_worker(scope, {"P01", "unreachable project", "P03"});
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_TRUE(outcomes[0]);
  EXPECT_EQ(outcomes[1].error(), "Azure DevOps returned 404 Not Found: no stand-in answer");
  EXPECT_TRUE(outcomes[2]);
  EXPECT_TRUE(azure_project_worker(scope, {}).empty());
  // The worker asks for its projects one after another, so the second recorded request is the
  // middle one, with the space in its name encoded.
  EXPECT_TRUE(organisation.server.requests().at(1).target.starts_with(
      "/org/unreachable%20project/_apis/git/pullrequests?"));

  // Nothing listens on this port, so the failure comes from the connection and not from an HTTP
  // status. That message names the project.
  std::string gone = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  AzureReviewScope nowhere{shared, gone, "me", "pat", "active", repositories};
  auto failed = list_azure_project_review_requests(nowhere, "Team");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Could not reach Azure DevOps project Team: "))
      << failed.error();
}

// Builds the command's arguments under the JSON names it expects; a test that needs a key to be
// missing erases it afterwards.
Json account(std::string provider, std::string base, std::string token, std::string state) {
  return {{"provider", provider},
          {"baseUrl", base},
          {"username", ""},
          {"token", token},
          {"state", state}};
}

TEST(ListIntegrationReviewRequests, CommandChecksInOrder) {
  test::CommandHarness harness;
  struct Case {
    Json args;
    std::string error;
  };
  Json missing_state = account("gitea", "https://g", "t", "open");
  missing_state.erase("state");
  std::vector<Case> cases{
      {account("bitbucket", "nope", " \t", "open"), "No token is stored for this integration."},
      {account("gitea", "ftp://g", "t", "open"),
       "The integration URL must start with http:// or https://."},
      {account("bitbucket", "https://b", "t", "open"), "Unsupported integration provider."},
      {account("github", "https://example.com", "t", "draft"), "Unsupported review state."},
      {missing_state,
       "invalid args `state` for command `list_integration_review_requests`: command "
       "list_integration_review_requests missing required key state"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(harness.call("list_integration_review_requests", c.args).error(), c.error)
        << c.args.dump();
  }
}

TEST(ListIntegrationReviewRequests, GitHubThroughQuarnInvoke) {
  HttpStandIn server;
  server.answer("GET", "/search/issues", {200, std::string(github_search)});
  // The environment variable sends GitHub requests to the local server, while the account keeps
  // the public address.
  auto listed = test::invoke_quarn("list_integration_review_requests",
                                   account("github", "https://github.com", "tok", "merged"),
                                   {{"QUARN_INVOKE_GITHUB_URL", server.url()}});
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 3u);
  // Item 9 is an open draft in the canned answer, but the state asked for decides here, as it does
  // for closed.
  EXPECT_EQ((*listed)[0]["state"], "merged");
  EXPECT_EQ((*listed)[0]["additions"], nullptr);
  EXPECT_TRUE(server.requests().at(0).target.starts_with(
      "/search/issues?q=is%3Apr+is%3Amerged+involves%3A%40me&"));
}

TEST(ListIntegrationReviewRequests, GivesUpWaitingAtTheLimit) {
  // The service holds its answer until the command has answered, so a
  // command that waited for the service shows as a service never let go.
  std::promise<void> answered;
  // A shared future lets the handler wait on it for more than one request; a plain future could be
  // read just once.
  std::shared_future<void> answer_out = answered.get_future().share();
  std::promise<bool> served;
  std::future<bool> served_in_order = served.get_future();
  // Setting a promise twice throws, so only the first request may report its outcome.
  std::once_flag first_request;
  // Declared after the promise and the flag that the handler captures by reference, so it is
  // destroyed before them.
  HttpStandIn server;
  server.answer_with([&, answer_out](const test::RecordedRequest&) {
    // The wait is bounded, so a command that did wait for the service would get its answer after
    // ten seconds and be reported as false instead of hanging the test.
    bool in_order = answer_out.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    std::call_once(first_request, [&] { served.set_value(in_order); });
    return StandInAnswer{200, "[]"};
  });
  test::CommandHarness harness;
  Json args = account("gitea", server.url(), "t", "open");
  CommandContext call{"list_integration_review_requests", args, false, harness.state(),
                      harness.shell()};
  // The limit is shortened to 200 ms to keep the test quick; the error text still speaks of 35
  // seconds because it does not follow this argument.
  auto answer = list_integration_review_requests_command(call, {}, std::chrono::milliseconds(200));
  // This must come after the command has returned. Set earlier, the handler would find it ready in
  // either case and the test could no longer tell the two apart.
  answered.set_value();
  EXPECT_EQ(answer.error(), "The integration API did not respond within 35 seconds.");
  // The abandoned body still sends its request, which the service now answers.
  ASSERT_EQ(served_in_order.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the request never reached the service";
  EXPECT_TRUE(served_in_order.get()) << "the command waited for the service's answer";
}

}  // namespace
}  // namespace quarn
