// The hosting commands against services that answer in hostile ways: bodies
// nested past any sane depth, connections that break after a write was
// sent, tokens that would add headers of their own, and a GitHub account
// whose base names another server. Each command answers with a message and
// the process lives on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "integrations/base_url.h"
#include "support/command_harness.h"
#include "support/http_stand_in.h"
#include "support/write_dropping_server.h"

namespace quarn {
namespace {

using test::CommandHarness;
using test::HttpStandIn;

// A valid answer 70,000 levels deep, as a misbehaving server could send it.
std::string deep_answer() {
  constexpr std::size_t depth = 70'000;
  return R"({"detail":)" + std::string(depth, '[') + std::string(depth, ']') +
         R"(,"message":"boom"})";
}

// Every hosting command with arguments it accepts; BASE stands for the
// service's address, PROVIDER for the provider.
const std::vector<std::string>& hosting_calls() {
  static const std::string account =
      R"("provider":"PROVIDER","baseUrl":"BASE","username":"u","token":"tok")";
  static const std::string request =
      R"("request":{"id":"PROVIDER:1:2","number":2,"provider":"PROVIDER","repositoryId":"1",)"
      R"("repositoryName":"o/r","title":"","description":"","author":"","state":"open",)"
      R"("sourceBranch":"s","targetBranch":"t","webUrl":"","createdAt":"","updatedAt":""})";
  static const std::string repository = R"("repository":["1","r","o/r","","","","","",false])";
  static const std::vector<std::string> calls{
      "list_integration_issues {" + account + R"(,"cursor":"1"})",
      "list_integration_issue_comments {" + account + R"(,"repository":"o/r","number":1})",
      "add_integration_issue_comment {" + account + R"(,"repository":"o/r","number":1,"body":"b"})",
      "list_integration_labels {" + account + R"(,"repository":"o/r"})",
      "get_integration_issue_labels {" + account + R"(,"repository":"o/r","number":1})",
      "set_integration_issue_labels {" + account +
          R"(,"repository":"o/r","number":1,"labels":["a"],"expected":[]})",
      "list_integration_assignees {" + account +
          R"(,"target":{"repository":"o/r","number":1,"kind":"issue"}})",
      "get_integration_assignees {" + account +
          R"(,"target":{"repository":"o/r","number":1,"kind":"issue"}})",
      "set_integration_assignees {" + account +
          R"(,"target":{"repository":"o/r","number":1,"kind":"issue"},"users":["a"]})",
      "create_integration_issue {" + account +
          R"(,"repository":"o/r","title":"t","description":"d","workItemType":"Bug"})",
      "close_integration_issue {" + account + R"(,"repository":"o/r","number":1})",
      "get_integration_board {" + account + R"(,"boardUrl":"BASE/o/r/projects/1"})",
      "list_integration_boards {" + account + "}",
      "move_integration_board_card {" + account +
          R"(,"boardUrl":"BASE/o/r/projects/1","cardId":"c","sourceColumnId":"s",)"
          R"("targetColumnId":"t"})",
      "list_integration_review_requests {" + account + R"(,"state":"open"})",
      "get_integration_review_details {" + account + "," + request + "}",
      "add_integration_review_comment {" + account + "," + request + R"(,"body":"hi"})",
      "run_integration_review_action {" + account +
          R"(,"repositoryId":"1","repositoryName":"o/r","number":2,"action":"approve"})",
      "get_integration_review_merge_options {" + account +
          R"(,"repositoryId":"1","repositoryName":"o/r"})",
      "list_integration_repository_branches {" + account + "," + repository + "}",
      "create_integration_review_request {" + account + "," + repository +
          R"(,"sourceBranch":"s","targetBranch":"t","title":"T","description":"d"})",
      R"(list_azure_issue_projects {"baseUrl":"BASE","username":"u","token":"tok"})",
      R"(list_azure_issue_types {"baseUrl":"BASE","username":"u","token":"tok","project":"p"})",
      R"(list_azure_issue_states {"baseUrl":"BASE","username":"u","token":"tok",)"
      R"("repository":"p","number":1})",
      R"(set_azure_issue_state {"baseUrl":"BASE","username":"u","token":"tok",)"
      R"("repository":"p","number":1,"state":"Done"})",
  };
  return calls;
}

std::string replaced(std::string text, std::string_view mark, std::string_view value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

struct HostingCall {
  std::string command;
  Json args;
};

HostingCall hosting_call(const std::string& line, std::string_view provider,
                         std::string_view base) {
  std::size_t space = line.find(' ');
  std::string args = replaced(replaced(line.substr(space + 1), "PROVIDER", provider), "BASE", base);
  return {line.substr(0, space), Json::parse(args)};
}

// GitHub is reached through its endpoints, pointed at the stand-in; the
// others through the base address.
std::string base_for(std::string_view provider, const HttpStandIn& server) {
  return provider == "github" ? "https://github.com" : server.url();
}

TEST(HostileServices, DeepAnswersAreRefusedByEveryCommand) {
  const std::string deep = deep_answer();
  for (int status : {200, 500}) {
    HttpStandIn server;
    server.answer_with([&](const test::RecordedRequest&) {
      return test::StandInAnswer{status, deep};
    });
    CommandHarness harness;
    harness.state().github_endpoints = {server.url(), server.url(), server.url("/graphql")};
    for (std::string_view provider : {"github", "gitea", "gitlab", "azure-devops"}) {
      for (const std::string& line : hosting_calls()) {
        HostingCall call = hosting_call(line, provider, base_for(provider, server));
        auto answer = harness.call(call.command, call.args);
        // A command that never reads a successful answer may succeed, and so
        // may the board list, which leaves out a service that fails, and
        // Azure DevOps's fixed merge options.
        bool may_succeed =
            status == 200 || call.command == "list_integration_boards" ||
            (call.command == "get_integration_review_merge_options" && provider == "azure-devops");
        EXPECT_TRUE(may_succeed || !answer) << call.command << " " << provider;
      }
    }
    EXPECT_GT(server.request_count(), 50u) << "the answers were asked for";
  }
}

// A service that reads a write and closes the connection without an answer:
// the write was sent once, on a connection of its own, and its loss is
// reported as the command's unconfirmed outcome.
TEST(HostileServices, WritesAreSentOnceWhenTheConnectionBreaks) {
  struct Case {
    const char* line;
    const char* message_start;
  };
  const Case cases[] = {
      {"add_integration_issue_comment", "Comment delivery not confirmed: "},
      {"create_integration_issue",
       "Creation was not confirmed. Check the provider before retrying: "},
      {"create_integration_review_request",
       "The creation response could not be received. Check the original repository before "
       "trying again."},
      {"add_integration_review_comment", ""},
      {"close_integration_issue", ""},
  };
  test::WriteDroppingServer server;
  CommandHarness harness;
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& candidate : hosting_calls()) {
      if (candidate.starts_with(std::string(c.line) + " ")) line = candidate;
    }
    // A read first leaves a connection open to the service for the write.
    HostingCall read = hosting_call(hosting_calls()[3], "gitea", server.url());
    ASSERT_TRUE(harness.call(read.command, read.args)) << "list_integration_labels";
    std::size_t before = server.writes();
    HostingCall write = hosting_call(line, "gitea", server.url());
    auto answer = harness.call(write.command, write.args);
    ASSERT_FALSE(answer) << c.line;
    EXPECT_TRUE(answer.error().starts_with(c.message_start)) << answer.error();
    EXPECT_EQ(server.writes(), before + 1) << c.line;
  }
}

// A token that holds a line break or a NUL byte would add a header of its
// own; no request leaves with it.
TEST(HostileServices, HeaderValuesWithControlCharactersAreNeverSent) {
  HttpStandIn server;
  CommandHarness harness;
  for (std::string token : {std::string("tok\r\nX-Injected: yes"), std::string("tok\nx"),
                            std::string("tok\rx"), std::string("tok\0x", 5)}) {
    for (std::size_t index : {0u, 2u, 3u, 14u}) {
      HostingCall call = hosting_call(hosting_calls()[index], "gitea", server.url());
      call.args["token"] = token;
      auto answer = harness.call(call.command, call.args);
      ASSERT_FALSE(answer) << call.command;
      // A NUL byte is refused already as an argument.
      EXPECT_TRUE(answer.error().find("control character") != std::string::npos ||
                  answer.error().find("without NUL bytes") != std::string::npos)
          << answer.error();
    }
  }
  EXPECT_EQ(server.request_count(), 0u);
}

// A GitHub token goes to GitHub's API only; comments follow the same base
// rule as every other GitHub command.
TEST(HostileServices, GitHubCommentsRefuseABaseNamingAnotherServer) {
  HttpStandIn github;
  HttpStandIn elsewhere;
  github.answer("GET", "/repos/o/r/issues/1/comments", {200, "[]"});
  CommandHarness harness;
  harness.state().github_endpoints = {github.url(), github.url(), github.url("/graphql")};
  for (const std::string& line : {hosting_calls()[1], hosting_calls()[2]}) {
    HostingCall refused = hosting_call(line, "github", elsewhere.url());
    auto answer = harness.call(refused.command, refused.args);
    ASSERT_FALSE(answer) << refused.command;
    EXPECT_EQ(answer.error(), "The GitHub integration URL must be https://github.com.");
  }
  EXPECT_EQ(elsewhere.request_count(), 0u);
  EXPECT_EQ(github.request_count(), 0u);

  HostingCall listed = hosting_call(hosting_calls()[1], "github", "https://www.GitHub.com/");
  auto answer = harness.call(listed.command, listed.args);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(github.request_count(), 1u);
  EXPECT_EQ(github.requests().at(0).header("Authorization"), "Bearer tok");
}

}  // namespace
}  // namespace quarn
