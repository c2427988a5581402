// Reading and normalising the model's review, the prompt, and the command.
#include "ai/review.h"

#include <gtest/gtest.h>

#include "fake_ai_transport.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

// A complete finding that passes every check, so a test can spoil one field and know that the
// result comes from that field.
Json finding(std::string severity, std::string title) {
  return Json{{"severity", severity}, {"title", title}, {"description", "d"},
              {"file", "a.c"},        {"line", 3},      {"suggestion", "s"}};
}

std::string review(Json findings, std::string risk = "low", std::string summary = "ok") {
  return write_json(Json{{"summary", summary}, {"risk", risk}, {"findings", findings}});
}

TEST(ReviewPrompt, IsTheFixedTextOfItsSize) {
  EXPECT_EQ(review_system_prompt().size(), 1023u);
  // A diff of nothing but white space counts as no changes.
  EXPECT_EQ(build_review_prompt(" \n").error(), "No staged changes available for review.");
  EXPECT_EQ(build_review_prompt(std::string(36000, 'x'))->user,
            "Staged diff to review:\n" + std::string(36000, 'x'));
  // 35999 + 3 = 36002 bytes, with the three-byte euro sign lying across the limit of 36000. The
  // cut falls back to 35999 so that no half character is sent, and only then is the marker added.
  // The plain text of exactly 36000 bytes above stays whole.
  std::string spanning = std::string(35999, 'x') + "\xE2\x82\xAC";
  EXPECT_EQ(build_review_prompt(spanning)->user,
            "Staged diff to review:\n" + std::string(35999, 'x') + "\n\n[... diff truncated ...]");
}

// One word is tried both as risk and as severity, because the two lists differ: "critical" is a
// severity but no risk, so as a risk it falls back to "low".
struct WordCase {
  std::string word;
  std::string risk;
  std::string severity;
};

// Case and surrounding spaces do not matter in either list. An unknown or empty word is not an
// error; it becomes the mildest value, "low" or "info".
TEST(ProcessAiReview, MapsRiskAndSeverityWords) {
  for (const WordCase& c : {
           WordCase{"HIGH", "high", "critical"},
           WordCase{" Medium ", "medium", "warning"},
           WordCase{"critical", "low", "critical"},
           WordCase{"Error", "low", "critical"},
           WordCase{"WARN", "low", "warning"},
           WordCase{"Warning", "low", "warning"},
           WordCase{"severe", "low", "info"},
           WordCase{"note", "low", "info"},
           WordCase{"", "low", "info"},
       }) {
    auto result = process_ai_review(review(Json::array({finding(c.word, "t")}), c.word));
    ASSERT_TRUE(result) << result.error();
    Json json = Json(*result);
    EXPECT_EQ(json["risk"], c.risk) << c.word;
    EXPECT_EQ(json["findings"][0]["severity"], c.severity) << c.word;
  }
}

// The order of the input matters here: infos come first, so cutting to twelve before sorting would
// lose three warnings. Sorting first keeps 5 critical, 5 warnings and 2 infos, and the digits show
// that findings of equal severity keep their order.
TEST(ProcessAiReview, OrdersBySeverityAndKeepsTwelve) {
  Json findings = Json::array();
  for (std::string severity : {"info", "critical", "warning"}) {
    for (int i = 0; i < 5; ++i) findings.push_back(finding(severity, severity + std::to_string(i)));
  }
  auto result = process_ai_review(review(findings));
  ASSERT_TRUE(result) << result.error();
  std::vector<std::string> titles;
  for (const auto& kept : result->findings) titles.push_back(kept.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"critical0", "critical1", "critical2", "critical3",
                                              "critical4", "warning0", "warning1", "warning2",
                                              "warning3", "warning4", "info0", "info1"}));
}

// Four findings go in and three come out: the one with the blank title is dropped. Of the rest,
// title and description are trimmed, a blank suggestion becomes "" and a blank file becomes null.
TEST(ProcessAiReview, NormalisesFindingsAndTheSummary) {
  Json blank_title = finding("info", "  ");
  Json blank_file = finding("info", " padded ");
  blank_file["file"] = "  ";
  blank_file["description"] = "\tdesc\n";
  blank_file["suggestion"] = " ";
  Json spaced_file = finding("info", "t");
  // A file name that is not blank keeps its outer spaces, unlike a title, since spaces can be part
  // of a path.
  spaced_file["file"] = " a b.c ";
  spaced_file["line"] = nullptr;
  // Only file and line may be missing; both then read as null.
  Json no_optional{{"severity", "low"}, {"title", "x"}, {"description", "y"}, {"suggestion", "z"}};
  auto result = process_ai_review(
      "Sure!\n```json\n" + review({blank_title, blank_file, spaced_file, no_optional}, "x", "  ") +
      "\n```\nHope it helps.");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(
      write_json(Json(*result)),
      R"({"summary":"Review completed.","risk":"low","findings":[)"
      R"({"severity":"info","title":"padded","description":"desc","file":null,"line":3,"suggestion":""},)"
      R"({"severity":"info","title":"t","description":"d","file":" a b.c ","line":null,"suggestion":"s"},)"
      R"({"severity":"info","title":"x","description":"y","file":null,"line":null,"suggestion":"z"}]})");
  // Leaving the findings out means an empty list, whereas an explicit null is refused in the next
  // test.
  auto no_findings = process_ai_review(R"({"summary":"fine","risk":"low"})");
  ASSERT_TRUE(no_findings);
  EXPECT_TRUE(no_findings->findings.empty());
}

TEST(ProcessAiReview, RefusesAnswersThatDoNotRead) {
  struct Refused {
    std::string answer;
    std::string message_start;
  };
  Json no_suggestion = finding("info", "t");
  no_suggestion.erase("suggestion");
  // "} before {" has both braces but in the wrong order, so it holds no object. In the third
  // answer the braces in the closing prose spoil the JSON; it is refused as a whole, not cut after
  // the first object.
  for (const Refused& c : std::vector<Refused>{
           {"no object here", "The AI review did not contain valid JSON."},
           {"} before {", "The AI review did not contain valid JSON."},
           {R"({"summary":"s","risk":"low"} and {braces})", "Could not process the AI review: "},
           {review(Json::array({no_suggestion})),
            "Could not process the AI review: missing field `suggestion`"},
           {R"({"summary":"s","risk":"low","findings":null})",
            "Could not process the AI review: invalid type: null, expected a sequence"},
           {R"({"summary":null,"risk":"low"})", "Could not process the AI review: invalid type"},
           {R"({"summary":"s","risk":"low","risk":"high"})",
            "Could not process the AI review: duplicate field `risk`"},
       }) {
    auto result = process_ai_review(c.answer);
    ASSERT_FALSE(result) << c.answer;
    EXPECT_TRUE(result.error().starts_with(c.message_start)) << result.error();
  }
  // A line must fit an unsigned 32-bit integer. 4294967296 is 2^32, one more than fits, and must
  // be refused instead of wrapping round to 0; 4294967295 below is the largest that passes.
  for (Json line : {Json(-1), Json(3.5), Json("3"), Json(4294967296)}) {
    Json bad = finding("info", "t");
    bad["line"] = line;
    EXPECT_FALSE(process_ai_review(review(Json::array({bad})))) << line;
  }
  Json top = finding("info", "t");
  top["line"] = 4294967295u;
  EXPECT_EQ(process_ai_review(review(Json::array({top})))->findings[0].line, 4294967295u);
}

TEST(CommitAiReview, ReviewsTheStagedChanges) {
  auto repo = test::make_repo_with_commit();
  test::RecordingTransport fake;
  test::CommandHarness harness;
  harness.state().ai_services = {AiEndpoints{"http://o.test", "http://a.test"}, fake.transport()};
  Json args{{"path", repo.path()}, {"provider", "anthropic"}};
  // The key is looked at before the staged changes: nothing is staged yet, but the missing key is
  // what gets reported.
  EXPECT_EQ(harness.call("commit_ai_review", args).error(), "Anthropic API key is missing.");
  args["apiKey"] = "ak";
  EXPECT_EQ(harness.call("commit_ai_review", args).error(),
            "No staged changes available for review.");
  EXPECT_TRUE(fake.requests.empty());

  // The file is part of the first commit, so staging the new content lists it as modified, with
  // "M".
  test::write_file(repo.path(), "README.md", "changed\n");
  test::run_git_in(repo.path(), {"add", "README.md"});
  // "error" and "HIGH" come back as "critical" and "high", so the command returns the normalised
  // review and not the model's own words.
  fake.reply(test::anthropic_answer({review(Json::array({finding("error", "leak")}), "HIGH")}));
  auto answer = harness.call("commit_ai_review", args);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer,
            R"({"summary":"ok","risk":"high","findings":[{"severity":"critical","title":"leak",)"
            R"("description":"d","file":"a.c","line":3,"suggestion":"s"}]})");
  EXPECT_EQ(fake.last_body()["max_tokens"], 2400);
  EXPECT_TRUE(fake.last_body()["messages"][0]["content"].get<std::string>().starts_with(
      "Staged diff to review:\nStaged files:\nM\tREADME.md"));

  // A blank answer has its own message, so it does not end up as a complaint about invalid JSON.
  fake.reply(test::openai_answer("  "));
  args["provider"] = "openai";
  EXPECT_EQ(harness.call("commit_ai_review", args).error(), "The model did not return a review.");
  EXPECT_NE(fake.requests.back().body.find("\"temperature\":0.1}"), std::string::npos);
}

}  // namespace
}  // namespace quarn
