/*
 * Sends comments through add_review_comment and through the command built on it to an HttpStandIn,
 * then compares the recorded requests and the error texts. A test registers its answers by method
 * and path, makes the call, and then looks at what arrived. The rows of a table share one server,
 * so their order matters wherever a request is picked by position or counted.
 */
#include "integrations/reviews/review_comments.h"

#include <gtest/gtest.h>

#include "integrations/requests.h"
#include "integrations/reviews/review_fixture.h"
#include "support/command_harness.h"
#include "support/http_stand_in.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// The user name is fixed to empty because the calls here authenticate by token. The keys are the
// names the command looks up, so renaming one makes the command report it as missing.
Json call_args(std::string provider, std::string base, std::string token,
               const IntegrationReviewRequest& request, std::string body) {
  return {{"provider", provider}, {"baseUrl", base},          {"username", ""},
          {"token", token},       {"request", Json(request)}, {"body", body}};
}

// The provider decides which part of the request record ends up in the path: Gitea and GitHub use
// the repository name, GitLab the repository id, Azure DevOps the id plus the project, here `Team`
// taken from `Team/app`. Bodies are compared as text, so the order of the JSON keys is part of the
// check.
TEST(AddReviewComment, PostsTheTrimmedTextPerProvider) {
  HttpStandIn server;
  server.answer("POST", "/api/v1/repos/o/r/issues/2/comments", {201, R"({"id":1})"});
  server.answer("POST", "/api/v4/projects/12/merge_requests/4/notes", {201, "{}"});
  server.answer("POST", "/org/Team/_apis/git/repositories/R-1/pullrequests/17/threads",
                {200, "{}"});
  server.answer("POST", "/repos/o/app/issues/7/comments", {201, "{}"});
  GitHubEndpoints endpoints{server.url(), server.url(), server.url("/graphql")};
  struct Case {
    IntegrationReviewRequest request;
    std::string base;
    std::string target;
    std::string body;
  };
  std::vector<Case> cases{
      {test::listed_review_request("gitea", "5", "o/r", 2), server.url(),
       "/api/v1/repos/o/r/issues/2/comments", R"({"body":"Looks good."})"},
      {test::listed_review_request("gitlab-self-hosted", "12", "g/p", 4), server.url(),
       "/api/v4/projects/12/merge_requests/4/notes", R"({"body":"Looks good."})"},
      {test::listed_review_request("azure-devops", "R-1", "Team/app", 17), server.url("/org"),
       "/org/Team/_apis/git/repositories/R-1/pullrequests/17/threads?api-version=7.1",
       R"({"comments":[{"parentCommentId":0,"content":"Looks good.","commentType":1}],"status":1})"},
      {test::listed_review_request("github", "x", "o/app", 7), "https://github.com",
       "/repos/o/app/issues/7/comments", R"({"body":"Looks good."})"},
  };
  for (const auto& c : cases) {
    IntegrationAccount account{c.request.provider, c.base, "", "tok"};
    auto posted = add_review_comment(account, c.request, "  Looks good.  \n", endpoints);
    ASSERT_TRUE(posted) << c.request.provider << ": " << posted.error();
    auto sent = server.requests().back();
    EXPECT_EQ(sent.target, c.target);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("User-Agent"), "Quarn");
  }
}

// The limit is 100000 characters, counted after trimming. The padded row has 100003 characters as
// given and is still posted. three_bytes is 300000 bytes long but 100000 characters, so it passes
// too, and one more character makes it too long.
TEST(AddReviewComment, TextLimitsCountCharacters) {
  HttpStandIn server;
  server.answer("POST", "/api/v1/repos/o/r/issues/2/comments", {201, "{}"});
  auto request = test::listed_review_request("gitea", "5", "o/r", 2);
  IntegrationAccount account{"gitea", server.url(), "", "tok"};
  std::string three_bytes;
  for (int i = 0; i < 100000; ++i) three_bytes += "\xe6\x97\xa5";
  struct Case {
    std::string body;
    std::string error;  // empty: posted
  };
  std::vector<Case> cases{
      {" \n\t\r\n ", "Comment cannot be empty."},
      {"\xe3\x80\x80\xc2\xa0", "Comment cannot be empty."},  // ideographic and no-break spaces
      {std::string(100000, 'a'), ""},
      {"  " + std::string(100000, 'a') + "\n", ""},
      {std::string(100001, 'a'), "Comment is too long."},
      {three_bytes, ""},
      {three_bytes + "x", "Comment is too long."},
  };
  for (const auto& c : cases) {
    auto posted = add_review_comment(account, request, c.body, {});
    EXPECT_EQ(posted ? std::string() : posted.error(), c.error) << c.body.size();
  }
  // The three rows with an empty error reach the server; the other four are refused before a
  // request goes out.
  EXPECT_EQ(server.request_count(), 3u);
}

TEST(AddReviewComment, FailuresInOrder) {
  HttpStandIn server;
  server.answer("POST", "/api/v1/repos/o/r/issues/2/comments",
                {401, R"({"message":"token is required"})"});
  // Connecting to a closed port fails, and the text after "Could not reach Gitea: " depends on the
  // transport, so the table holds prefixes.
  std::string gone = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  struct Case {
    IntegrationAccount account;
    IntegrationReviewRequest request;
    std::string error;  // prefix
  };
  std::vector<Case> cases{
      {{"gitlab", "ftp://bad", "", "t"},
       test::listed_review_request("gitea", "5", "o/r", 2),
       "Review provider does not match the selected integration."},
      {{"gitea", "ftp://bad", "", "t"},
       test::listed_review_request("gitea", "5", "o/r", 2),
       "The integration URL must start with http:// or https://."},
      {{"bitbucket", "https://b", "", "t"},
       test::listed_review_request("bitbucket", "5", "o/r", 2),
       "Unsupported integration provider."},
      {{"gitea", server.url(), "", ""},
       test::listed_review_request("gitea", "5", "o/r", 2),
       "Could not add comment review request: Gitea returned 401 Unauthorized: token is required"},
      {{"gitea", server.url(), "", "t"},
       test::listed_review_request("gitea", "5", "o/x/r", 2),
       "Invalid repository name."},
      {{"gitea", gone, "", "t"},
       test::listed_review_request("gitea", "5", "o/r", 2),
       "Could not reach Gitea: "},
      {{"azure-devops", server.url(), "", "t"},
       test::listed_review_request("azure-devops", "R", "/r", 2),
       "Azure DevOps returned an invalid repository name."},
  };
  for (const auto& c : cases) {
    auto posted = add_review_comment(c.account, c.request, "hi", {});
    ASSERT_FALSE(posted) << c.error;
    EXPECT_TRUE(posted.error().starts_with(c.error)) << posted.error();
  }
  // The empty token went out as it is.
  EXPECT_EQ(server.requests().at(0).header("Authorization"), "token");
}

TEST(AddIntegrationReviewComment, CommandAnswersNull) {
  HttpStandIn server;
  // A project id given as the path `g/p` has to travel as one segment, so its slash is escaped as
  // %2F.
  server.answer("POST", "/api/v4/projects/g%2Fp/merge_requests/4/notes", {201, "{}"});
  test::CommandHarness harness;
  auto answer =
      harness.call("add_integration_review_comment",
                   call_args("gitlab", server.url(), "t",
                             test::listed_review_request("gitlab", "g/p", "g/p", 4), "Ship it"));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "null");
  Json missing = call_args("gitlab", server.url(), "t",
                           test::listed_review_request("gitlab", "1", "g/p", 4), "x");
  // With one key gone the arguments are refused by name, and the message carries both the key and
  // the command.
  missing.erase("body");
  EXPECT_EQ(harness.call("add_integration_review_comment", missing).error(),
            "invalid args `body` for command `add_integration_review_comment`: command "
            "add_integration_review_comment missing required key body");
}

}  // namespace
}  // namespace quarn
