// The four commands against chat-completions and messages stand-ins on
// 127.0.0.1, through the program's own HTTP transport: what reaches the
// service (method, path, headers, body as text) and how each answer of the
// table is judged.
#include <gtest/gtest.h>

#include "ai/commit_message.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/http_stand_in.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::HttpStandIn;
using test::StandInAnswer;

// Wraps the text where a chat-completions client looks for it, choices[0].message.content. Going
// through write_json escapes quotes and line feeds, so tests can pass raw replies such as a fenced
// block.
std::string openai_reply(const std::string& content) {
  return write_json(
      Json{{"choices", Json::array({Json{{"message", Json{{"content", content}}}}})}});
}

// Gives each test its own repository with one commit and a staged edit, a local service, and a
// harness aimed at that service.
class AiStandIn : public ::testing::Test {
 protected:
  AiStandIn() {
    harness.state().ai_services.endpoints = {service.url(), service.url()};
    stage("README.md", "changed\n");
  }
  // The "--" keeps git from reading a file name as an option.
  void stage(const std::string& file, const std::string& content) {
    test::write_file(repo.path(), file, content);
    test::run_git_in(repo.path(), {"add", "--", file});
  }
  // Takes args by value, so adding the path leaves the caller's object alone. A successful answer
  // is JSON text, so a message comes back inside double quotes.
  Answer call(const std::string& command, Json args) {
    args["path"] = repo.path();
    return harness.call(command, args);
  }

  // Members are destroyed in reverse order, so the harness goes before the service and the
  // repository it was pointed at.
  test::TestRepo repo = test::make_repo_with_commit();
  HttpStandIn service;
  test::CommandHarness harness;
};

TEST_F(AiStandIn, OpenAiRequestCarriesTheBearerKeyAndTheBodyInOrder) {
  service.answer("POST", "/v1/chat/completions", {200, openai_reply("```\nfix: say more\n```")});
  // This call does not go through the fixture's harness, so the endpoint set in the constructor
  // does not reach it and the address is passed by name. Its answer is a JSON value, which is why
  // the comparison below has no quotes around the message.
  auto answer = test::invoke_quarn(
      "commit_ai_generate", {{"path", repo.path()}, {"provider", "openai"}, {"apiKey", "sk-test"}},
      {{"QUARN_INVOKE_OPENAI_URL", service.url()}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "fix: say more");
  auto seen = service.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/v1/chat/completions");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer sk-test");
  EXPECT_FALSE(seen[0].has_header("x-api-key"));
  // The body is compared as text because the order of the keys is part of the check, and parsing
  // would hide it. No model was passed, so gpt-4o-mini is the default.
  EXPECT_TRUE(seen[0].body.starts_with(
      R"({"model":"gpt-4o-mini","messages":[{"role":"system","content":"Write a Git commit)"));
  // In the raw string \n is a backslash and an n, as the line feed appears inside a JSON string.
  // The end of the diff must be followed directly by the temperature as the last key.
  EXPECT_TRUE(seen[0].body.ends_with(R"(\n+changed\n"}],"temperature":0.3})")) << seen[0].body;
}

TEST_F(AiStandIn, AnthropicRequestCarriesOnlyItsOwnHeaders) {
  // The tool_use block has no text, the next block is blank and only the last holds a message. The
  // expected error shows that the blank text settles the answer and the later block is not used
  // instead.
  service.answer("POST", "/v1/messages",
                 {200, R"({"content":[{"type":"tool_use"},{"type":"text","text":"  "},)"
                       R"({"type":"text","text":"fix: later block"}]})"});
  auto answer = test::invoke_quarn(
      "commit_ai_generate",
      {{"path", repo.path()}, {"provider", "anthropic"}, {"apiKey", "ak-test"}, {"model", "c"}},
      {{"QUARN_INVOKE_ANTHROPIC_URL", service.url()}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "The model did not return a response.");
  auto seen = service.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/v1/messages");
  EXPECT_EQ(seen[0].header("x-api-key"), "ak-test");
  EXPECT_EQ(seen[0].header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(seen[0].has_header("Authorization"));
  // The system prompt is a top-level field here, not a message with a role as in the
  // chat-completions body.
  EXPECT_TRUE(seen[0].body.starts_with(
      R"({"model":"c","max_tokens":1500,"system":"Write a Git commit message)"));
  EXPECT_TRUE(seen[0].body.ends_with(R"(+changed\n"}]})"));
}

TEST_F(AiStandIn, JudgesEachAnswerOfTheTable) {
  // expected holds either "ok:" and the JSON answer, or the bare error text.
  struct Case {
    const char* name;
    StandInAnswer reply;
    std::string expected;
  };
  // In quoted_reply the model's own quotes are removed and the JSON encoding adds one pair; had
  // they stayed, escaped quotes would show. In too_many_requests the service echoes the key, which
  // must be replaced before the body enters the error. In latin1_body the single byte E9 must be
  // converted by the declared charset to the UTF-8 pair C3 A9.
  const std::vector<Case> cases{
      {"quoted_reply", {200, openai_reply("\"docs: explain\"")}, "ok:\"docs: explain\""},
      {"no_choices", {200, "{}"}, "The model did not return a response."},
      {"too_many_requests",
       {429, R"({"error":{"message":"Rate limit for sk-test reached"}})"},
       R"(API error (429 Too Many Requests): {"error":{"message":"Rate limit for [redacted] reached"}})"},
      {"not_json",
       {200, "<html>busy</html>", {}, "text/html"},
       "Could not process response: expected value at line 1 column 1"},
      {"diff_reply",
       {200, openai_reply("diff --git a/x b/x")},
       "The model returned the diff instead of a commit message."},
      {"latin1_body",
       {200,
        "{\"choices\":[{\"message\":{\"content\":\"caf\xE9\"}}]}",
        {},
        "application/json; charset=ISO-8859-1"},
       "ok:\"caf\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh service for each case holds just that case's reply, and the origin has to be
    // switched to it before the call.
    HttpStandIn one;
    one.answer("POST", "/v1/chat/completions", c.reply);
    harness.state().ai_services.endpoints.openai_origin = one.url();
    auto answer = call("commit_ai_generate", {{"provider", "openai"}, {"apiKey", "sk-test"}});
    // The prefix keeps a successful answer from passing for an error with the same words.
    EXPECT_EQ(answer ? "ok:" + *answer : answer.error(), c.expected);
  }
}

TEST_F(AiStandIn, CustomEndpointWithoutKeySendsNoAuthorization) {
  service.answer("POST", "/v1/chat/completions", {200, openai_reply("fix: x")});
  // A key of one space counts as no key, which the custom provider accepts. The slashes after /v1
  // must be dropped, or the request would miss the registered path.
  auto answer = call("commit_ai_generate", {{"provider", "custom"},
                                            {"model", "local"},
                                            {"apiKey", " "},
                                            {"baseUrl", service.url("/v1///")}});
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(service.request_count(), 1u);
  EXPECT_FALSE(service.requests()[0].has_header("Authorization"));

  // Unlike the key, the base URL is not trimmed: a leading space is an error. The count stays at
  // 1, so nothing was sent.
  answer =
      call("commit_ai_generate",
           {{"provider", "custom"}, {"model", "local"}, {"baseUrl", " " + service.url("/v1")}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Request to the AI model failed: URL with surrounding white space");
  EXPECT_EQ(service.request_count(), 1u);
}

TEST_F(AiStandIn, CutsTheStagedTextAtTheBudget) {
  // The 30,000 characters of this file alone exceed the budget of 24,000, whatever the README.md
  // diff adds.
  stage("big.txt", std::string(30000, 'x') + "\n");
  service.answer("POST", "/v1/chat/completions", {200, openai_reply("feat: big")});
  ASSERT_TRUE(call("commit_ai_generate", {{"provider", "openai"}, {"apiKey", "k"}}));
  Json body = Json::parse(service.requests().at(0).body);
  const std::string user = body["messages"][1]["content"];
  // The heading is 13 bytes and the marker 26, so the user message is 13 + 24,000 + 26 = 24,039
  // bytes. The budget covers the staged text alone, and as that text is ASCII the cut falls
  // exactly on it.
  EXPECT_EQ(user.size(), std::string("Staged diff:\n").size() + 24000 + 26);
  EXPECT_TRUE(user.ends_with("\n\n[... diff truncated ...]"));
}

TEST_F(AiStandIn, TheKeyNeverFollowsARedirectToAnotherOrigin) {
  HttpStandIn elsewhere;
  elsewhere.answer("POST", "/v1/messages", {200, R"({"content":[{"text":"fix: moved"}]})"});
  // Status 307 keeps the method and body, so the second service must see a POST. It listens on a
  // port of its own, which makes it another origin.
  service.answer("POST", "/v1/messages", {307, "", {{"Location", elsewhere.url("/v1/messages")}}});
  auto answer = call("commit_ai_generate", {{"provider", "anthropic"}, {"apiKey", "ak-secret"}});
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(elsewhere.request_count(), 1u);
  // The redirect is followed and its answer used, but the key must be gone from the second request
  // under either header name.
  EXPECT_FALSE(elsewhere.requests()[0].has_header("x-api-key"));
  EXPECT_FALSE(elsewhere.requests()[0].has_header("Authorization"));
}

TEST_F(AiStandIn, RefusesAnUnverifiedCertificateAndAnOversizedAnswer) {
  HttpStandIn tls(HttpStandIn::Tls::self_signed);
  auto answer = call(
      "commit_ai_review",
      {{"provider", "custom"}, {"model", "m"}, {"apiKey", "sk-tls"}, {"baseUrl", tls.url("/v1")}});
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Request to the AI model failed: ")) << answer.error();
  // The failure text comes partly from the transport, so it is searched for the key.
  EXPECT_EQ(answer.error().find("sk-tls"), std::string::npos);

  // The content alone is as long as the limit, so the JSON around it pushes the body over.
  service.answer("POST", "/v1/chat/completions",
                 {200, openai_reply(std::string(ai_answer_limit, 'x'))});
  EXPECT_EQ(call("commit_ai_review", {{"provider", "openai"}, {"apiKey", "k"}}).error(),
            "Could not read response: response body too large");
}

TEST_F(AiStandIn, ReviewPlanAndDraftEndToEnd) {
  Json findings = Json::array();
  // Builds 15 findings, five per severity, with the least severe first and the names in mixed
  // case, so that order, case and the cap all matter.
  for (std::string severity : {"note", "Error", "WARN"}) {
    for (int i = 0; i < 5; ++i) {
      findings.push_back({{"severity", severity},
                          {"title", severity + std::to_string(i)},
                          {"description", "d"},
                          {"suggestion", "s"}});
    }
  }
  service.answer("POST", "/v1/chat/completions",
                 {200, openai_reply(write_json(
                           Json{{"summary", "s"}, {"risk", " Medium "}, {"findings", findings}}))});
  auto review = call("commit_ai_review", {{"provider", "openai"}, {"apiKey", "k"}});
  ASSERT_TRUE(review) << review.error();
  Json result = Json::parse(*review);
  EXPECT_EQ(result["risk"], "medium");
  // Sorted by severity, the first 12 are 5 errors, 5 warnings and 2 notes. Index 11 is therefore
  // note1, and the order within a severity is kept.
  ASSERT_EQ(result["findings"].size(), 12u);
  EXPECT_EQ(result["findings"][0]["title"], "Error0");
  EXPECT_EQ(result["findings"][11]["title"], "note1");
  EXPECT_NE(service.requests().back().body.find("\"temperature\":0.1}"), std::string::npos);

  // A split needs two staged files; README.md is already staged by the fixture.
  stage("second.txt", "2\n");
  // The path x is not staged and drops out of the first group, which keeps README.md. The second
  // group then has no path left to claim, and that is the error expected below.
  service.answer(
      "POST", "/v1/messages",
      {200, write_json(Json{
                {"content",
                 Json::array({Json{
                     {"text", R"({"summary":"s","groups":[)"
                              R"({"message":"a","reason":"","files":["README.md","x"]},)"
                              R"({"message":"b","reason":"","files":["README.md"]}]})"}}})}})});
  EXPECT_EQ(call("commit_ai_split", {{"provider", "anthropic"}, {"apiKey", "k"}}).error(),
            "The AI returned an empty or duplicate commit group.");

  // Writing the remote-tracking refs by hand saves a real remote and a fetch. With main one commit
  // behind feature, the range between them holds just "feature work".
  test::run_git_in(repo.path(), {"commit", "-q", "-m", "feature work"});
  test::run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/feature", "HEAD"});
  test::run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/main", "HEAD~1"});
  service.answer("POST", "/v1/chat/completions",
                 {200, openai_reply(R"({"title":"Say more","description":"Two files."})")});
  auto draft = test::invoke_quarn("pull_request_ai_generate",
                                  {{"path", repo.path()},
                                   {"remote", "origin"},
                                   {"sourceBranch", "feature"},
                                   {"targetBranch", "main"},
                                   {"provider", "openai"},
                                   {"model", "m"},
                                   {"apiKey", "k"},
                                   {"language", "en"}},
                                  {{"QUARN_INVOKE_OPENAI_URL", service.url()}});
  ASSERT_TRUE(draft) << draft.error();
  EXPECT_EQ(*draft, (Json{{"title", "Say more"}, {"description", "Two files."}}));
  // The raw string matches the escaped line feeds of the body as sent.
  EXPECT_NE(service.requests().back().body.find(
                R"("content":"Source: feature\nTarget: main\nCommit summaries:\nfeature work\n\n)"),
            std::string::npos);
}

}  // namespace
}  // namespace quarn
