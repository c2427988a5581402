// The issue commands as the interface and scripts reach them: through
// quarn-invoke, arguments read in their order, answers in their JSON form.
#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/http_stand_in.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::HttpStandIn;

// Holds the arguments both kinds of call below share; a test adds "repository" and, for closing,
// "number" to its own copy. The empty username is passed on as it is, since these providers are
// called with the token.
Json account_json(const char* provider, const std::string& base) {
  return {{"provider", provider}, {"baseUrl", base}, {"username", ""}, {"token", "tok-invoke"}};
}

TEST(IssueCommandsInvoke, AnswersInTheirJsonForms) {
  HttpStandIn server;
  // The item names its repository only inside the full reference, so the "g/app" expected below is
  // "g/app#1" with the issue number cut off.
  server.answer("GET", "/api/v4/issues",
                {200, R"([{"id":11,"iid":1,"title":"A","references":{"full":"g/app#1"}}])"});
  server.answer("PATCH", "/repos/o/r/issues/3", {200, R"({"state":"closed"})"});
  server.answer("GET", "/api/v1/repos/o/r/labels", {200, R"([{"id":2,"name":"bug"}])"});

  auto page = test::invoke_quarn("list_integration_issues", account_json("gitlab", server.url()));
  ASSERT_TRUE(page) << page.error();
  // One item and no Link header mean there is no further page, which the JSON form shows as null.
  EXPECT_EQ((*page)["nextCursor"], nullptr);
  EXPECT_EQ((*page)["issues"][0]["repositoryName"], "g/app");

  Json close = account_json("github", "https://github.com");
  close["repository"] = "o/r";
  close["number"] = 3;
  auto closed = test::invoke_quarn("close_integration_issue", close,
                                   {{"QUARN_INVOKE_GITHUB_URL", server.url()}});
  ASSERT_TRUE(closed) << closed.error();
  // The answer is a bare JSON string, not an object with a state field.
  EXPECT_EQ(*closed, "closed");

  Json labels = account_json("gitea", server.url());
  labels["repository"] = "o/r";
  auto listed = test::invoke_quarn("list_integration_labels", labels);
  ASSERT_TRUE(listed) << listed.error();
  // Comparing the dumped text pins the order of the fields too. The numeric id 2 becomes the
  // string "2", and the color and description the provider left out become empty strings.
  EXPECT_EQ(listed->dump(), R"([{"id":"2","name":"bug","color":"","description":""}])");
}

TEST(IssueCommandsInvoke, ArgumentsReadInTableOrder) {
  test::CommandHarness harness;
  struct Case {
    const char* command;
    Json args;
    const char* expected_start;
  };
  // With no arguments at all, the first row is refused for `baseUrl`, the first one that command
  // reads. The next rows hold one bad value each: a target without `kind`, a fraction, a negative
  // number. Zero is a readable number, so the last row passes argument reading and is refused by
  // the command's own check.
  const Case cases[] = {
      {"list_azure_issue_states", Json::object(),
       "invalid args `baseUrl` for command `list_azure_issue_states`"},
      {"set_integration_assignees",
       {{"provider", "github"},
        {"baseUrl", "b"},
        {"username", ""},
        {"token", "t"},
        {"target", {{"repository", "o/r"}, {"number", 1}}}},
       "invalid args `target` for command `set_integration_assignees`: missing field `kind`"},
      {"get_integration_issue_labels",
       {{"provider", "github"},
        {"baseUrl", "b"},
        {"username", ""},
        {"token", "t"},
        {"repository", "o/r"},
        {"number", 3.5}},
       "invalid args `number` for command `get_integration_issue_labels`"},
      {"get_integration_issue_labels",
       {{"provider", "github"},
        {"baseUrl", "b"},
        {"username", ""},
        {"token", "t"},
        {"repository", "o/r"},
        {"number", -1}},
       "invalid args `number` for command `get_integration_issue_labels`"},
      {"list_integration_issue_comments",
       {{"provider", "github"},
        {"baseUrl", "b"},
        {"username", ""},
        {"token", "t"},
        {"repository", "o/r"},
        {"number", 0}},
       "Missing issue repository or number."},
  };
  for (const auto& c : cases) {
    auto answer = harness.call(c.command, c.args);
    ASSERT_FALSE(answer) << c.command;
    // Only the start is compared, so the detail that may follow the argument's name is left open.
    EXPECT_TRUE(answer.error().starts_with(c.expected_start)) << answer.error();
  }
}

}  // namespace
}  // namespace quarn
