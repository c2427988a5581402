#include "integrations/reviews/review_actions.h"

#include <gtest/gtest.h>

#include "integrations/reviews/review_cleanup_reads.h"
#include "support/command_harness.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// A provider accepts its own set of methods, and the spelling is translated where needed:
// rebase-merge is refused for github, passed on as it is for gitea and turned into rebaseMerge for
// azure-devops.
TEST(MergeRequestBody, ByProviderAndMethod) {
  const std::string no = "Unsupported merge method for this integration provider.";
  struct Case {
    std::string provider;
    std::optional<std::string> method;
    std::string body;  // or the error
  };
  // An absent method and an empty one are different inputs: without a method github yields {},
  // while an empty string is refused. The word default gives gitea the same body as no method, and
  // gives gitlab an empty object. Provider names are compared by exact case, so GitHub gets the
  // refusal as well.
  std::vector<Case> cases{
      {"github", std::nullopt, "{}"},
      {"github", "merge", R"({"merge_method":"merge"})"},
      {"github", "squash", R"({"merge_method":"squash"})"},
      {"github", "rebase", R"({"merge_method":"rebase"})"},
      {"github", "rebase-merge", no},
      {"github", "fast-forward-only", no},
      {"gitea", std::nullopt, R"({"Do":"merge"})"},
      {"gitea", "default", R"({"Do":"merge"})"},
      {"gitea", "rebase-merge", R"({"Do":"rebase-merge"})"},
      {"gitea", "fast-forward-only", R"({"Do":"fast-forward-only"})"},
      {"gitlab", "default", "{}"},
      {"gitlab-self-hosted", "merge", R"({"squash":false})"},
      {"gitlab", "squash", R"({"squash":true})"},
      {"gitlab", "rebase", no},
      {"azure-devops", std::nullopt, "{}"},
      {"azure-devops", "merge", R"({"completionOptions":{"mergeStrategy":"noFastForward"}})"},
      {"azure-devops", "rebase-merge", R"({"completionOptions":{"mergeStrategy":"rebaseMerge"}})"},
      {"azure-devops", "fast-forward-only", no},
      {"github", "", no},
      {"gitea", "", no},
      {"GitHub", "merge", no},
  };
  for (const auto& c : cases) {
    auto body = merge_request_body(c.provider, c.method);
    // Success and failure fold into one string, so a single comparison covers both. An error
    // cannot pass for a body because the expected bodies are JSON objects.
    std::string got = body ? write_json(*body) : body.error();
    EXPECT_EQ(got, c.body) << c.provider << " " << c.method.value_or("(absent)");
  }
}

// One request of an action as the stand-in received it.
struct Sent {
  std::string method;
  std::string target;
  // Empty when nothing is sent along, as for the reads and for GitLab's close and approve.
  std::string body;
};

// Pins down the exact sequence of requests. A merge takes two: a read that yields the current head
// commit, then the merge that names this commit, so that the service can refuse if the branch has
// moved in between. Closing, reopening and approving take one, except that approving on
// azure-devops first has to read the user's id, which becomes part of the next path.
TEST(ReviewActions, RequestsPerProvider) {
  HttpStandIn server;
  // Answers with a different commit for each provider's path, so a merge body that carries
  // gitlab-head shows that the value was taken from GitLab's form of the answer.
  server.answer_with([](const test::RecordedRequest& request) -> test::StandInAnswer {
    if (request.method == "GET" && request.path.ends_with("/connectionData"))
      return {200, R"({"authenticatedUser":{"id":"u-1"}})"};
    if (request.method == "GET" && request.path.starts_with("/api/v1/"))
      return {200, R"({"head":{"sha":"gitea-head"}})"};
    if (request.method == "GET" && request.path.starts_with("/api/v4/"))
      return {200, R"({"sha":"gitlab-head"})"};
    if (request.method == "GET" && request.path.starts_with("/repos/"))
      return {200, R"({"head":{"sha":"github-head"}})"};
    // Catches the remaining reads, here the Azure DevOps pull request. Placed above the path
    // tests, it would answer those reads too and the commits would not be found.
    if (request.method == "GET") return {200, R"({"lastMergeSourceCommit":{"commitId":"c0"}})"};
    return {200, "{}"};
  });
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  struct Case {
    std::string provider;
    // For azure-devops it includes the path /org, which stays in front of the request. The
    // identity read goes to /org/_apis directly, while the pull request path has the project in
    // between: /org/o/_apis.
    std::string base;
    std::string action;
    std::optional<std::string> method;
    // Listed in the order in which they must arrive. The number is compared too, so one extra read
    // fails the case.
    std::vector<Sent> sent;
  };
  // The same action has a different form per provider. Closing is the state closed for github, a
  // state_event in the query for gitlab and the status abandoned for azure-devops. Approving is
  // APPROVE for github, APPROVED for gitea, a POST without a body for GitLab and a vote of 10 for
  // azure-devops. Keys that come from the merge method precede the commit: squash on github gives
  // merge_method first, then sha.
  std::vector<Case> cases{
      {"github",
       "https://github.com",
       "merge",
       "squash",
       {{"GET", "/repos/o/r/pulls/7", ""},
        {"PUT", "/repos/o/r/pulls/7/merge", R"({"merge_method":"squash","sha":"github-head"})"}}},
      {"github",
       "https://github.com",
       "close",
       std::nullopt,
       {{"PATCH", "/repos/o/r/pulls/7", R"({"state":"closed"})"}}},
      {"github",
       "https://github.com",
       "approve",
       std::nullopt,
       {{"POST", "/repos/o/r/pulls/7/reviews", R"({"event":"APPROVE"})"}}},
      {"gitea",
       server.url(),
       "merge",
       std::nullopt,
       {{"GET", "/api/v1/repos/o/r/pulls/7", ""},
        {"POST", "/api/v1/repos/o/r/pulls/7/merge",
         R"({"Do":"merge","head_commit_id":"gitea-head"})"}}},
      {"gitea",
       server.url(),
       "reopen",
       std::nullopt,
       {{"PATCH", "/api/v1/repos/o/r/pulls/7", R"({"state":"open"})"}}},
      {"gitea",
       server.url(),
       "approve",
       std::nullopt,
       {{"POST", "/api/v1/repos/o/r/pulls/7/reviews", R"({"event":"APPROVED","body":""})"}}},
      {"gitlab",
       server.url(),
       "merge",
       std::nullopt,
       {{"GET", "/api/v4/projects/g%2Fp/merge_requests/7", ""},
        {"PUT", "/api/v4/projects/g%2Fp/merge_requests/7/merge", R"({"sha":"gitlab-head"})"}}},
      {"gitlab",
       server.url(),
       "close",
       std::nullopt,
       {{"PUT", "/api/v4/projects/g%2Fp/merge_requests/7?state_event=close", ""}}},
      {"gitlab-self-hosted",
       server.url(),
       "approve",
       std::nullopt,
       {{"POST", "/api/v4/projects/g%2Fp/merge_requests/7/approve", ""}}},
      {"azure-devops",
       server.url("/org"),
       "merge",
       "squash",
       {{"GET", "/org/o/_apis/git/repositories/g%2Fp/pullrequests/7?api-version=7.1", ""},
        {"PATCH", "/org/o/_apis/git/repositories/g%2Fp/pullrequests/7?api-version=7.1",
         R"({"completionOptions":{"mergeStrategy":"squash"},"status":"completed",)"
         R"("lastMergeSourceCommit":{"commitId":"c0"}})"}}},
      {"azure-devops",
       server.url("/org"),
       "close",
       std::nullopt,
       {{"PATCH", "/org/o/_apis/git/repositories/g%2Fp/pullrequests/7?api-version=7.1",
         R"({"status":"abandoned"})"}}},
      {"azure-devops",
       server.url("/org"),
       "approve",
       std::nullopt,
       {{"GET", "/org/_apis/connectionData?connectOptions=1&lastChangeId=-1&lastChangeId64=-1", ""},
        {"PUT", "/org/o/_apis/git/repositories/g%2Fp/pullrequests/7/reviewers/u-1?api-version=7.1",
         R"({"vote":10})"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider + " " + c.action);
    // The record keeps growing across the cases, so a case's own requests start at this offset.
    // After the github merge with two requests and the close with one it is 3, and the approval is
    // looked up at index 3.
    std::size_t before = server.request_count();
    // The id g/p and the name o/r differ, so the target shows which of them was used: github and
    // gitea build the path from the name, GitLab takes the id, and azure-devops takes the project
    // o from the name and the repository from the id. The slash in the id must appear as %2F.
    ReviewActionArgs args{{c.provider, c.base, "", "tok"}, "g/p", "o/r", 7, c.action, c.method};
    args.cleanup_path = "/cleanup/path/ignored/unless/merging";
    // A merge with a path would start branch cleanup and its additional reads. The other actions
    // keep the path and must still send no more than the listed requests.
    if (c.action == "merge") args.cleanup_path.reset();
    auto done = run_review_action(args, endpoints);
    // The streamed message is evaluated on failure alone. That matters here because error() must
    // not be called on an expected that holds a value.
    ASSERT_TRUE(done) << done.error();
    auto requests = server.requests();
    // Has to be fatal: the loop indexes the record by the expected size and would run past its end
    // if requests were missing.
    ASSERT_EQ(requests.size() - before, c.sent.size());
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      const auto& got = requests[before + i];
      EXPECT_EQ(got.method, c.sent[i].method);
      EXPECT_EQ(got.target, c.sent[i].target);
      EXPECT_EQ(got.body, c.sent[i].body);
      EXPECT_EQ(got.header("User-Agent"), "Quarn");
    }
    // Cannot be empty, since a case lists at least one request and the sizes have just been
    // compared. The credentials are checked on this final request, the one that changes the
    // review.
    const auto& last = requests.back();
    if (c.provider == "github") {
      EXPECT_EQ(last.header("Authorization"), "Bearer tok");
      EXPECT_EQ(last.header("X-GitHub-Api-Version"), "2026-03-10");
    } else if (c.provider == "gitea") {
      EXPECT_EQ(last.header("Authorization"), "token tok");
      EXPECT_EQ(last.header("Accept"), "application/json");
    } else if (c.provider == "azure-devops") {
      // With an empty username in the arguments the user part becomes quarn, and the token stands
      // in the password's place.
      EXPECT_EQ(last.header("Authorization"), "Basic cXVhcm46dG9r");  // quarn:tok
    } else {
      // Reached by gitlab and gitlab-self-hosted, which share this header.
      EXPECT_EQ(last.header("PRIVATE-TOKEN"), "tok");
    }
  }
}

// A caller that passes the head it has shown gets the merge pinned to that commit, and the read
// before it is dropped. Two merges must therefore leave two requests, not four. Without a merge
// method the body holds nothing but the commit, plus the status for azure-devops.
TEST(ReviewActions, TheShownHeadIsNamedWithoutReadingAgain) {
  HttpStandIn server;
  server.answer("PUT", "/api/v4/projects/9/merge_requests/3/merge", {200, "{}"});
  server.answer("PATCH", "/org/p/_apis/git/repositories/R/pullrequests/3", {200, "{}"});
  ReviewActionArgs gitlab{{"gitlab", server.url(), "", "tok"}, "9", "g/p", 3, "merge"};
  gitlab.expected_head_sha = "abc123";
  // Default endpoints are enough, as GitLab and Azure DevOps are reached through the base URL in
  // the arguments.
  ASSERT_TRUE(run_review_action(gitlab, {}));
  ReviewActionArgs azure{{"azure-devops", server.url("/org"), "me", "tok"}, "R", "p/r", 3, "merge"};
  azure.expected_head_sha = "abc123";
  ASSERT_TRUE(run_review_action(azure, {}));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"sha":"abc123"})");
  EXPECT_EQ(requests[1].body,
            R"({"status":"completed","lastMergeSourceCommit":{"commitId":"abc123"}})");
}

// Checks the error texts and, by inputs with more than one fault, the order in which the checks
// run.
TEST(ReviewActions, Failures) {
  HttpStandIn server;
  // The head read succeeds and the merge itself is refused, so the error is built from three
  // parts: the prefix for the failed action, the status with its reason phrase, and the message
  // from the body.
  server.answer("PUT", "/repos/o/r/pulls/7/merge", {405, R"({"message":"Not allowed"})"});
  server.answer("GET", "/repos/o/r/pulls/7", {200, R"({"head":{"sha":"h"}})"});
  // An empty body adds nothing after the reason phrase. The approval fails at this identity read,
  // and its error carries no prefix for the action.
  server.answer("GET", "/org/_apis/connectionData", {401, ""});
  // A head without a sha leaves nothing to pin the merge to, so the action has to stop before its
  // POST.
  server.answer("GET", "/api/v1/repos/o/r/pulls/7", {200, R"({"head":{}})"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  struct Case {
    std::string provider;
    std::string base;
    std::string token;
    std::string name;
    std::string action;
    std::optional<std::string> method;
    std::string error;
  };
  std::string url = server.url();
  // The blank token is reported although the method bogus is wrong too, so the token is checked
  // first. An unknown provider gets the method error for a merge but the provider error for a
  // close, so the method is judged before the provider. Action names are compared by exact case. A
  // repository name needs two parts, github refuses a third, and a .. segment is refused because
  // it would change the request path.
  std::vector<Case> cases{
      {"github", url, " \t", "o/r", "merge", "bogus", "No token is stored for this integration."},
      {"github", url, "t", "o/r", "Merge", std::nullopt, "Unsupported review action."},
      {"github", url, "t", "o/r", "merge", "",
       "Unsupported merge method for this integration provider."},
      {"bitbucket", url, "t", "o/r", "merge", std::nullopt,
       "Unsupported merge method for this integration provider."},
      {"bitbucket", url, "t", "o/r", "close", std::nullopt, "Unsupported integration provider."},
      {"gitea", "ftp://x", "t", "o/r", "close", std::nullopt,
       "The integration URL must start with http:// or https://."},
      {"gitea", url, "t", "o", "close", std::nullopt, "Gitea returned an invalid repository name."},
      {"github", "https://github.com", "t", "o/r/x", "close", std::nullopt,
       "GitHub returned an invalid repository name."},
      {"gitea", url, "t", "../r", "close", std::nullopt,
       "Gitea returned an invalid repository name."},
      {"gitlab", url, "t", "   ", "close", std::nullopt,
       "GitLab returned an invalid project identifier."},
      {"azure-devops", url, "t", "norepo", "close", std::nullopt,
       "Azure DevOps returned an invalid repository name."},
      {"github", "https://github.com", "t", "o/r", "merge", std::nullopt,
       "Could not merge review request: GitHub returned 405 Method Not Allowed: Not allowed"},
      {"azure-devops", url + "/org", "t", "o/r", "approve", std::nullopt,
       "Azure DevOps returned 401 Unauthorized."},
      {"gitea", url, "t", "o/r", "merge", std::nullopt,
       "The provider did not return a valid PR source commit."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider + " " + c.action + " " + c.name);
    // GitLab addresses the project by its id, so the blank text must be passed there. The other
    // providers get a usable id, which leaves the name as the cause of their errors.
    std::string id = c.provider == "gitlab" ? c.name : "id";
    ReviewActionArgs args{{c.provider, c.base, "", c.token}, id, c.name, 7, c.action, c.method};
    auto done = run_review_action(args, endpoints);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), c.error);
  }
  // Nothing unchecked reaches the service: the pinned merge read first.
  for (const auto& request : server.requests())
    EXPECT_NE(request.path, "/api/v1/repos/o/r/pulls/7/merge");
}

// Goes through the command layer with JSON arguments. A missing required key is reported by its
// JSON name, together with the command, before the action runs.
TEST(ReviewActions, CommandReadsItsArguments) {
  test::CommandHarness harness;
  auto missing = harness.call("run_integration_review_action", {{"provider", "gitea"},
                                                                {"baseUrl", "http://127.0.0.1:1"},
                                                                {"username", ""},
                                                                {"token", "t"},
                                                                {"repositoryId", "1"},
                                                                {"repositoryName", "o/r"},
                                                                {"number", 1}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `action` for command `run_integration_review_action`: command "
            "run_integration_review_action missing required key action");
  // The null values for mergeMethod and cleanupPath count as absent: the call gets past argument
  // reading and fails in the action, on a token made of a single space.
  auto refused = harness.call("run_integration_review_action", {{"provider", "gitea"},
                                                                {"baseUrl", "http://127.0.0.1:1"},
                                                                {"username", ""},
                                                                {"token", " "},
                                                                {"repositoryId", "1"},
                                                                {"repositoryName", "o/r"},
                                                                {"number", 1},
                                                                {"action", "close"},
                                                                {"mergeMethod", nullptr},
                                                                {"cleanupPath", nullptr}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "No token is stored for this integration.");
}

// Feeds review JSON straight into the inspection, without any request, and compares the extracted
// fields or the refusal.
TEST(InspectReviewForCleanup, FieldsAndRefusals) {
  const std::string hosted_fork =
      "Automatic local and remote cleanup is only supported for PRs within the same repository. "
      "Disable cleanup for this fork PR.";
  const std::string gitlab_fork =
      "Automatic cleanup is only supported for merge requests within the same project. Disable "
      "cleanup for this fork MR.";
  const std::string default_branch =
      "The repository's default branch cannot be deleted by PR cleanup.";
  struct Case {
    std::string provider;
    std::string review;
    std::string expected;  // "source|target|commit|urls|merged" or the error
  };
  // Missing fields and a null merged are tolerated and become empty text and 0, but identity has
  // to be proven: a null head repository, one missing project id, or the id "1" against 1 is
  // refused as a fork. For azure-devops a repeated refs/heads/ prefix is stripped completely,
  // while refs/tags/t stays whole. Two empty names do not count as a match with the default
  // branch. For GitLab the default branch is read from quarn_repository, which sits beside the
  // merge request's own fields.
  std::vector<Case> cases{
      {"github",
       R"({"head":{"ref":"f","sha":"s","repo":{"id":1}},"base":{"ref":"m","repo":{"id":1,"clone_url":"c","ssh_url":"g","default_branch":"m"}},"merged":true})",
       "f|m|s|c,g|1"},
      {"github", R"({"head":{"ref":"f","repo":null},"base":{"ref":"m","repo":{"id":1}}})",
       hosted_fork},
      {"gitea", R"({"head":{"repo":{"id":"1"}},"base":{"repo":{"id":1}}})", hosted_fork},
      {"github", R"({"head":{"ref":"f","repo":{"id":1}},"base":{"repo":{"id":1}},"merged":null})",
       "f||||0"},
      {"gitlab", R"({"target_project_id":4,"source_branch":"f"})", gitlab_fork},
      {"gitlab", R"({"source_project_id":4,"source_branch":"f"})", gitlab_fork},
      {"gitlab",
       R"({"source_project_id":4,"target_project_id":4,"source_branch":"f","target_branch":"m","sha":"s","state":"merged"})",
       "f|m|s||1"},
      {"azure-devops",
       R"({"forkSource":null,"sourceRefName":"refs/heads/refs/heads/f","targetRefName":"refs/tags/t","lastMergeSourceCommit":{"commitId":"s"},"repository":{"remoteUrl":"r","sshUrl":"","defaultBranch":"refs/heads/m"}})",
       "f|refs/tags/t|s|r|0"},
      {"azure-devops", R"({"forkSource":{"id":1}})",
       "Automatic cleanup is not supported for fork PRs. Disable cleanup for this PR."},
      {"azure-devops",
       R"({"sourceRefName":"refs/heads/m","repository":{"defaultBranch":"refs/heads/m"}})",
       default_branch},
      {"azure-devops", R"({"repository":{"defaultBranch":""}})", "||||0"},
      {"gitlab-self-hosted",
       R"({"source_project_id":4,"target_project_id":4,"source_branch":"d","quarn_repository":{"default_branch":"d"}})",
       default_branch},
      {"bitbucket", "{}", "Unsupported integration provider."},
  };
  for (const auto& c : cases) {
    auto info = inspect_review_for_cleanup(c.provider, Json::parse(c.review));
    std::string got;
    if (!info) {
      got = info.error();
    } else {
      std::string urls;
      // Keeps the order of the list, so clone_url and ssh_url become c,g. An empty URL is left out
      // of the list, as the azure-devops case shows with r alone.
      for (const auto& url : info->repository_urls) urls += (urls.empty() ? "" : ",") + url;
      got = info->source_branch + "|" + info->target_branch + "|" + info->source_commit + "|" +
            urls + "|" + (info->merged ? "1" : "0");
    }
    EXPECT_EQ(got, c.expected) << c.provider << " " << c.review;
  }
}

// Covers the read made for cleanup, whose errors name the provider by its plain identifier: github
// here, where a failed action says GitHub.
TEST(FetchReviewForCleanup, NamesTheProviderAndEncodesSegments) {
  HttpStandIn server;
  server.answer("GET", "/repos/o/r/pulls/2", {404, R"({"message":"Not Found"})"});
  // The question mark in the name o/r?x must arrive as %3F. Unencoded, it would start the query
  // string and the request would miss this answer. The status is 200, so the failure comes from
  // parsing the body.
  server.answer("GET", "/api/v1/repos/o/r%3Fx/pulls/2", {200, "not json"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  auto client = HttpClient::build();
  ASSERT_TRUE(client);
  ReviewTarget github{*client, "https://github.com", "", "t", "github", "", "o/r", 2, endpoints};
  auto failed = fetch_review_for_cleanup(github);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "github returned 404 Not Found: Not Found");
  std::string base = server.url();
  ReviewTarget gitea{*client, base, "", "t", "gitea", "", "o/r?x", 2, endpoints};
  auto unreadable = fetch_review_for_cleanup(gitea);
  ASSERT_FALSE(unreadable);
  // Compares just the beginning, because the rest of the text describes the parse failure.
  EXPECT_TRUE(unreadable.error().starts_with("Could not read PR cleanup details: "))
      << unreadable.error();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // This read goes out without the version header, and the gitea one without Accept, both of which
  // the review actions do send.
  EXPECT_FALSE(requests[0].has_header("X-GitHub-Api-Version"));
  EXPECT_FALSE(requests[1].has_header("Accept"));
}

}  // namespace
}  // namespace quarn
