/*
 * Completes review requests taken from a list with counts, branches, merge status and comments,
 * using answers from an HttpStandIn. The central rule is which failures end the call and which
 * leave a gap: the main record must be readable, whereas refused comments, diffs or iterations
 * still give a result. The listed request goes in as the starting point, so the checks also tell
 * which of its values survive and which are replaced. Requests are inspected by position, which
 * ties them to the order main record, changes, comments.
 */
#include "integrations/reviews/review_details.h"

#include <gtest/gtest.h>

#include "integrations/requests.h"
#include "integrations/reviews/review_fixture.h"
#include "support/command_harness.h"
#include "support/http_stand_in.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

// The account takes its provider from the request, so the mismatch check cannot fail here. It must
// be built before the request is moved away, since it reads from it.
std::expected<IntegrationReviewRequest, std::string> details(
    const std::string& base, IntegrationReviewRequest request,
    const GitHubEndpoints& endpoints = {}) {
  IntegrationAccount account{request.provider, base, "", "tok"};
  return get_review_details(account, std::move(request), endpoints);
}

// The file header lines starting with `--- ` and `+++ ` are not counted, but `++x` is an added
// line whose text begins with a plus. A bare `+` or `-` counts, a last line needs no line end, and
// context or empty lines count for neither side.
TEST(CountDiffLines, HeadersAndLineEnds) {
  struct Case {
    const char* diff;
    std::uint64_t additions, deletions;
  };
  std::vector<Case> cases{
      {"--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-old\n+new\n", 1, 1},
      {"++x\n+\n-\n", 2, 1},
      {"+a\r\n-b", 1, 1},
      {" context\n\n+\n", 1, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    auto counts = count_diff_lines(Json::array({{{"diff", c.diff}}}));
    EXPECT_EQ(counts.additions, c.additions) << c.diff;
    EXPECT_EQ(counts.deletions, c.deletions) << c.diff;
  }
  // An entry whose diff is a number or missing adds nothing and does not stop the count, so the
  // total comes from the first and last entries.
  auto several = count_diff_lines(
      Json::parse(R"([{"diff":"+a\n"},{"diff":5},{"new_path":"x"},{"diff":"+b\n-c\n"}])"));
  EXPECT_EQ(several.additions, 2u);
  EXPECT_EQ(several.deletions, 1u);
}

// Values of the wrong type are dropped, not converted: deletions given as the text "3" ends up
// without a value. A null `mergeable` means that GitHub has not decided yet and becomes
// `checking`. A reviewer with an empty login is left out.
TEST(ReviewDetails, GitHubPullRequestAndComments) {
  HttpStandIn server;
  server.answer("GET", "/repos/o/app/pulls/7", {200, R"({"additions":12,"deletions":"3",
    "changed_files":4,"requested_reviewers":[{"login":"bo"},{"login":""}],"mergeable":null,
    "base":{"ref":"main"},"head":{"sha":"abc123"}})"});
  server.answer("GET", "/repos/o/app/issues/7/comments", {200, R"([
    {"id":101,"user":{"login":"bo"},"body":"Looks good","created_at":"2026-01-01"},
    {"id":"n-2","body":"anonymous"}])"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  // The repository id is an API URL here, yet the paths are built from the name `o/app`, so the id
  // has no influence on where the request goes.
  auto listed =
      test::listed_review_request("github", "https://api.github.com/repos/o/app", "o/app", 7);
  auto completed = details("https://github.com", listed, endpoints);
  ASSERT_TRUE(completed) << completed.error();
  EXPECT_EQ(completed->additions, 12u);
  EXPECT_EQ(completed->deletions, std::nullopt);
  EXPECT_EQ(completed->changed_files, 4u);
  EXPECT_EQ(completed->collaborators, std::vector<std::string>{"bo"});
  EXPECT_EQ(completed->merge_status, "checking");
  EXPECT_EQ(completed->source_branch, "");  // GitHub without head.ref
  EXPECT_EQ(completed->target_branch, "main");
  EXPECT_EQ(completed->head_sha, "abc123");
  EXPECT_EQ(completed->title, "Title as listed");
  ASSERT_EQ(completed->comments.size(), 2u);
  // A numeric comment id is turned into text, while `n-2` below is kept as it is.
  EXPECT_EQ(completed->comments[0],
            (IntegrationReviewComment{"101", "bo", "Looks good", "2026-01-01"}));
  EXPECT_EQ(completed->comments[1].id, "n-2");
  auto seen = server.requests();
  EXPECT_EQ(seen[1].target, "/repos/o/app/issues/7/comments?per_page=100");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
}

TEST(ReviewDetails, GiteaKeepsSentBranchesAndCommentFailuresLeaveTheListEmpty) {
  HttpStandIn server;
  server.answer(
      "GET", "/api/v1/repos/o/r/pulls/2",
      {200,
       R"({"additions":1,"deletions":2,"changed_files":3,"mergeable":true,"base":{"ref":"dev"}})"});
  // A refusal, JSON of the wrong shape and a body that is not JSON are three ways to lose the
  // comments. Registering the same path again replaces the answer for the next round.
  for (StandInAnswer failing :
       {StandInAnswer{403, R"({"message":"forbidden"})"},
        StandInAnswer{200, R"({"not":"an array"})"}, StandInAnswer{200, "<html>"}}) {
    server.answer("GET", "/api/v1/repos/o/r/issues/2/comments", failing);
    auto listed = test::listed_review_request("gitea", "5", "o/r", 2);
    // This old comment must not survive: when comments cannot be loaded the list is empty, so
    // stale ones are not shown as current.
    listed.comments.push_back({"old", "x", "y", "z"});
    auto completed = details(server.url(), listed);
    ASSERT_TRUE(completed) << completed.error();
    // The answer has no head, and unlike GitHub, where the branch becomes empty, Gitea keeps the
    // listed source. The base is present and replaces the target.
    EXPECT_EQ(completed->source_branch, "listed-source");
    EXPECT_EQ(completed->target_branch, "dev");
    EXPECT_EQ(completed->merge_status, "mergeable");
    EXPECT_TRUE(completed->comments.empty());
  }
  EXPECT_EQ(server.requests().at(1).target, "/api/v1/repos/o/r/issues/2/comments?limit=100");
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "token tok");
  EXPECT_FALSE(server.requests().at(0).has_header("Accept"));
}

TEST(ReviewDetails, GitLabDiffsNotesAndFallbacks) {
  HttpStandIn server;
  std::string mr = "/api/v4/projects/12/merge_requests/4";
  server.answer("GET", mr, {200, R"({"changes_count":"1000+","detailed_merge_status":"conflict",
    "reviewers":[{"name":"Bo"}],"sha":"deadbeef"})"});
  // The counts are summed over both files: the first gives two additions and one deletion, with
  // its header lines skipped, and the second gives one addition, so 3 and 1. The file count is the
  // two entries and takes precedence over the `1000+` of the main record.
  server.answer("GET", mr + "/diffs?per_page=100",
                {200, R"([{"diff":"--- a/a.txt\n+++ b/a.txt\n+x\n-y\n+z\n"},{"diff":"+q"}])"});
  // Notes marked as system are messages of GitLab itself and are left out. A note without the flag
  // counts as written by a person.
  server.answer("GET", mr + "/notes", {200, R"([
    {"id":1,"body":"assigned to @bo","system":true,"author":{"name":"Bot"}},
    {"id":2,"body":"Please rename","system":false,"author":{"name":"Bo"},"created_at":"t2"},
    {"id":3,"body":"Done","author":{"name":"Ann"}}])"});
  auto completed = details(server.url(), test::listed_review_request("gitlab", "12", "grp/app", 4));
  ASSERT_TRUE(completed) << completed.error();
  EXPECT_EQ(completed->additions, 3u);
  EXPECT_EQ(completed->deletions, 1u);
  EXPECT_EQ(completed->changed_files, 2u);
  EXPECT_EQ(completed->merge_status, "conflicts");
  EXPECT_EQ(completed->head_sha, "deadbeef");
  ASSERT_EQ(completed->comments.size(), 2u);
  EXPECT_EQ(completed->comments[0].author, "Bo");
  EXPECT_EQ(completed->comments[1].id, "3");
  EXPECT_EQ(server.requests().at(2).target, mr + "/notes?per_page=100&sort=asc");
  EXPECT_EQ(server.requests().at(0).header("PRIVATE-TOKEN"), "tok");

  // Diffs refused: the sent counts stay, files from changes_count.
  server.answer("GET", mr + "/diffs?per_page=100", {404, R"({"message":"404 Not found"})"});
  // The plus sign is ignored on reading, so `+9` gives 9. A merge status that is not known is
  // reported as `blocked`, the cautious choice, and not as mergeable.
  server.answer("GET", mr, {200, R"({"changes_count":"+9","detailed_merge_status":"weird"})"});
  auto fallback = details(server.url(), test::listed_review_request("gitlab", "12", "grp/app", 4));
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(fallback->additions, 5u);
  EXPECT_EQ(fallback->deletions, 6u);
  EXPECT_EQ(fallback->changed_files, 9u);
  EXPECT_EQ(fallback->merge_status, "blocked");
}

// Counting files takes two steps: the iterations are listed, then the changes of the latest one
// are fetched, here iteration 3 and not 1. Line counts are not part of these answers, so the
// listed 5 additions stay.
TEST(ReviewDetails, AzureIterationsChangesAndThreads) {
  HttpStandIn server;
  // Answers by the path as the server decodes it; requests checked as sent.
  std::string pr = "/org/Team%20One/_apis/git/repositories/R-1/pullrequests/17";
  std::string pr_path = "/org/Team One/_apis/git/repositories/R-1/pullrequests/17";
  server.answer("GET", pr_path, {200, R"({"mergeStatus":"notSet","reviewers":[{"displayName":"Bo"}],
    "lastMergeSourceCommit":{"commitId":"c0ffee"}})"});
  server.answer("GET", pr_path + "/iterations", {200, R"({"value":[{"id":1},{"id":3}]})"});
  server.answer("GET", pr + "/iterations/3/changes?%24top=2000&api-version=7.1",
                {200, R"({"changeEntries":[{},{},{}]})"});
  // Comment ids start again in each thread, so the thread id is put in front: 12:1 and 14:1 would
  // otherwise both be 1. A deleted comment and a thread without comments add nothing.
  server.answer("GET", pr_path + "/threads", {200, R"({"value":[
    {"id":12,"comments":[{"id":1,"content":"First","author":{"displayName":"Bo"},"publishedDate":"p1"},
                         {"id":2,"content":"gone","isDeleted":true}]},
    {"id":13},
    {"id":14,"comments":[{"id":1,"content":"Second","isDeleted":false}]}]})"});
  auto listed = test::listed_review_request("azure-devops", "R-1", "Team One/app", 17);
  auto completed = details(server.url("/org"), listed);
  ASSERT_TRUE(completed) << completed.error();
  EXPECT_EQ(completed->changed_files, 3u);
  EXPECT_EQ(completed->merge_status, "checking");
  EXPECT_EQ(completed->collaborators, std::vector<std::string>{"Bo"});
  EXPECT_EQ(completed->additions, 5u);
  ASSERT_EQ(completed->comments.size(), 2u);
  EXPECT_EQ(completed->comments[0], (IntegrationReviewComment{"12:1", "Bo", "First", "p1"}));
  EXPECT_EQ(completed->comments[1].id, "14:1");
  // Index 2 is the request for the changes. Its answer was registered with the full query, so the
  // three files above already prove its form.
  auto seen = server.requests();
  EXPECT_EQ(seen[0].target, pr + "?api-version=7.1");
  EXPECT_EQ(seen[1].target, pr + "/iterations?api-version=7.1");
  EXPECT_EQ(seen[3].target, pr + "/threads?api-version=7.1");
  EXPECT_EQ(seen[0].header("Authorization"), basic_authorization("quarn", "tok"));

  struct Case {
    StandInAnswer iterations;
    StandInAnswer changes;
    std::optional<std::uint64_t> files;
  };
  // No iteration, an id given as text or a refused call leaves the file count without a value,
  // which means unknown. A readable answer without changeEntries gives 0, which means no files.
  // None of these makes the details fail.
  std::vector<Case> cases{
      {{200, R"({"value":[]})"}, {200, "{}"}, std::nullopt},
      {{200, R"({"value":[{"id":"3"}]})"}, {200, "{}"}, std::nullopt},
      {{500, ""}, {200, "{}"}, std::nullopt},
      {{200, R"({"value":[{"id":3}]})"}, {200, R"({"count":0})"}, 0},
      {{200, R"({"value":[{"id":3}]})"}, {401, ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new server per row keeps answers of an earlier row from being used. No answer is set for
    // the threads, and the details still succeed without them.
    HttpStandIn fresh;
    fresh.answer("GET", pr_path, {200, "{}"});
    fresh.answer("GET", pr_path + "/iterations", c.iterations);
    fresh.answer("GET", pr + "/iterations/3/changes?%24top=2000&api-version=7.1", c.changes);
    auto again = details(fresh.url("/org"), listed);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->changed_files, c.files) << c.iterations.body << " " << c.changes.body;
  }
}

// The first row has a bad URL and a blank token, and the token is reported, so that check comes
// first. `gitlab` and `gitlab-self-hosted` count as different providers here although both speak
// to GitLab.
TEST(ReviewDetails, FailuresInOrder) {
  HttpStandIn server;
  // Three kinds of bad main record: a body that is not JSON, an error status whose `error` text is
  // passed on, and valid JSON that is an array instead of an object.
  server.answer("GET", "/api/v1/repos/o/r/pulls/2", {200, "not json"});
  server.answer("GET", "/api/v4/projects/12/merge_requests/4", {502, R"({"error":"bad gateway"})"});
  server.answer("GET", "/api/v4/projects/13/merge_requests/4", {200, "[1]"});
  std::string gone = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  struct Case {
    IntegrationAccount account;
    IntegrationReviewRequest request;
    std::string error;  // prefix
  };
  std::vector<Case> cases{
      {{"gitea", "ftp://x", "", "  "},
       test::listed_review_request("gitea", "5", "o/r", 2),
       "No token is stored for this integration."},
      {{"gitlab", "https://g", "", "t"},
       test::listed_review_request("gitlab-self-hosted", "1", "g/p", 1),
       "Review provider does not match the selected integration."},
      {{"bitbucket", "https://b", "", "t"},
       test::listed_review_request("bitbucket", "1", "g/p", 1),
       "Unsupported integration provider."},
      {{"github", "https://example.com", "", "t"},
       test::listed_review_request("github", "x", "o/r", 1),
       "The GitHub integration URL must be https://github.com."},
      {{"gitea", server.url(), "", "t"},
       test::listed_review_request("gitea", "5", "o/../r", 2),
       "Invalid repository name."},
      {{"gitea", server.url(), "", "t"},
       test::listed_review_request("gitea", "5", "o/r", 2),
       "Gitea returned unreadable pull request details: error decoding response body"},
      {{"gitlab", server.url(), "", "t"},
       test::listed_review_request("gitlab", "12", "g/p", 4),
       "GitLab returned 502 Bad Gateway: bad gateway"},
      {{"gitlab", server.url(), "", "t"},
       test::listed_review_request("gitlab", "13", "g/p", 4),
       "GitLab returned unreadable merge request details: invalid type: sequence"},
      {{"gitea", gone, "", "t"},
       test::listed_review_request("gitea", "5", "o/r", 2),
       "Could not reach Gitea: "},
      {{"azure-devops", server.url(), "", "t"},
       test::listed_review_request("azure-devops", "R", "norepo", 2),
       "Azure DevOps returned an invalid repository name."},
  };
  for (const auto& c : cases) {
    auto result = get_review_details(c.account, c.request, {});
    ASSERT_FALSE(result) << c.error;
    EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
  }
}

// Diffs that are refused fall back to the listed counts, but diffs that do not arrive end the
// call. The answer takes 2 seconds and the client gives up after 300 milliseconds.
TEST(ReviewDetails, GitLabDiffsNotReceivedEndsTheCommand) {
  HttpStandIn server;
  std::string mr = "/api/v4/projects/12/merge_requests/4";
  server.answer("GET", mr, {200, "{}"});
  server.answer("GET", mr + "/diffs", {200, "[]", {}, "application/json", std::chrono::seconds(2)});
  auto quick = HttpClient::build({.connect_timeout = std::chrono::seconds(1),
                                  .total_timeout = std::chrono::milliseconds(300)});
  ASSERT_TRUE(quick);
  IntegrationAccount account{"gitlab", server.url(), "", "tok"};
  // load_review_details takes the client as an argument, which lets the test use the short
  // timeout; get_review_details offers no such parameter.
  auto result = load_review_details(*quick, account, server.url(),
                                    test::listed_review_request("gitlab", "12", "g/p", 4), {});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Could not load GitLab diffs: ")) << result.error();
}

TEST(GetIntegrationReviewDetails, ThroughQuarnInvoke) {
  HttpStandIn server;
  server.answer("GET", "/api/v1/repos/o/r/pulls/2", {200, R"({"additions":1,"deletions":0,
    "changed_files":1,"head":{"ref":"feat","sha":"1234"}})"});
  server.answer("GET", "/api/v1/repos/o/r/issues/2/comments", {200, "[]"});
  Json request = Json(test::listed_review_request("gitea", "5", "o/r", 2));
  // Callers may leave out these two keys. Both are present in the answer: the comments as an empty
  // array and the head taken from the server.
  request.erase("comments");
  request.erase("headSha");
  auto answer =
      test::invoke_quarn("get_integration_review_details", {{"provider", "gitea"},
                                                            {"baseUrl", server.url() + "/"},
                                                            {"username", ""},
                                                            {"token", "tok"},
                                                            {"request", request}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["sourceBranch"], "feat");
  EXPECT_EQ((*answer)["headSha"], "1234");
  // The server says nothing about `mergeable`, which is read the same way as null.
  EXPECT_EQ((*answer)["mergeStatus"], "checking");
  EXPECT_EQ((*answer)["comments"], Json::array());
  // The record is written in full, so adding or removing a field of the request changes this
  // number.
  EXPECT_EQ(answer->size(), 21u);
}

}  // namespace
}  // namespace quarn
