// Checking the model's split plan against the staged paths, and the command
// on real repositories.
#include "ai/commit_plan.h"

#include <gtest/gtest.h>

#include "fake_ai_transport.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::run_git_in;
using test::write_file;

// The default reason is not blank, so a case that needs an empty one has to pass it.
Json group(std::string message, std::vector<std::string> files, std::string reason = "r") {
  return Json{{"message", message}, {"reason", reason}, {"files", files}};
}

// The default summary has spaces around it, so each accepted plan also shows that the summary is
// trimmed.
std::string plan(std::vector<Json> groups, std::string summary = " two steps ") {
  return write_json(Json{{"summary", summary}, {"groups", groups}});
}

// The staged paths that the process_commit_plan tests check against. A plan is complete only when
// it covers all three.
const std::vector<std::string> staged{"a.c", "b.c", "docs/x.md"};

TEST(CommitPlanPrompt, IsTheFixedTextOfItsSize) {
  // Any edit that changes the prompt's length must change this number too.
  EXPECT_EQ(commit_plan_system_prompt().size(), 363u);
  EXPECT_TRUE(commit_plan_system_prompt().starts_with("You split staged Git changes"));
}

TEST(ProcessCommitPlan, KeepsStagedPathsOnceAndTrimsTexts) {
  // In the first group stray.c is not staged, the second a.c is a repeat, and ./b.c is not the
  // exact text b.c, which leaves a.c. In the second group A.C differs in case and drops out, while
  // docs/x.md and b.c stay in the model's order.
  auto result =
      process_commit_plan("```json\n" +
                              plan({group(" feat: a \n", {"a.c", "stray.c", "a.c", "./b.c"}, "  "),
                                    group("docs: x", {"A.C", "docs/x.md", "b.c"})}) +
                              "\n```",
                          staged);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(write_json(Json(*result)),
            R"({"summary":"two steps","groups":[{"message":"feat: a","reason":"","files":["a.c"]},)"
            R"({"message":"docs: x","reason":"r","files":["docs/x.md","b.c"]}]})");
}

TEST(ProcessCommitPlan, RefusesPlansThatDoNotCoverTheStagedPaths) {
  struct Refused {
    const char* name;
    std::string answer;
    std::string message;
  };
  // Thirteen groups that name no staged path would also fail the path check, so the expected
  // message shows that the number of groups is judged first.
  std::vector<Json> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back(group("m", {"nowhere"}));
  // Groups with a blank message or no files are dropped before counting, so the third case is left
  // with one group and nothing to split. Next come the upper limit and the paths: a path belongs
  // to the first group that names it, so a later group with only claimed or unknown paths ends up
  // empty. Coverage is checked last; in path_left_out docs/x.md is in no group. Column 56 in the
  // second case is the closing brace of the group that lacks a reason.
  for (const Refused& c : std::vector<Refused>{
           {"no_object", "I cannot help", "The AI response did not contain a valid commit plan."},
           {"reason_missing", R"({"summary":"s","groups":[{"message":"m","files":["a.c"]}]})",
            "Could not process the commit plan: missing field `reason` at line 1 column 56"},
           {"groups_dropped_before_counting",
            plan({group("m", {"a.c", "b.c", "docs/x.md"}), group("  ", {"a.c"}), group("m", {})}),
            "The staged changes do not appear to benefit from splitting."},
           {"too_many_before_paths", plan(thirteen), "The AI proposed too many commit groups."},
           {"same_paths_twice",
            plan({group("m", {"a.c", "b.c", "docs/x.md"}), group("n", {"a.c", "b.c"})}),
            "The AI returned an empty or duplicate commit group."},
           {"only_stray_paths",
            plan({group("m", {"a.c", "b.c", "docs/x.md"}), group("n", {"./a.c"})}),
            "The AI returned an empty or duplicate commit group."},
           {"path_left_out", plan({group("m", {"a.c"}), group("n", {"b.c"})}),
            "The AI plan did not assign every staged file exactly once."},
       }) {
    auto result = process_commit_plan(c.answer, staged);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.message) << c.name;
  }
}

// Runs the split command on a real repository with a recording transport. Nothing is staged at the
// start, so each test controls the number of staged files.
class CommitAiSplit : public ::testing::Test {
 protected:
  CommitAiSplit() {
    harness.state().ai_services = {AiEndpoints{"http://o.test", "http://a.test"}, fake.transport()};
  }
  // The default arguments name a provider with a key, so a test that leaves them out fails only on
  // the staged state or the reply.
  Answer call(Json args = {{"provider", "openai"}, {"apiKey", "k"}}) {
    args["path"] = repo.path();
    return harness.call("commit_ai_split", args);
  }
  void stage(const std::string& file, const std::string& content) {
    write_file(repo.path(), file, content);
    run_git_in(repo.path(), {"add", "--", file});
  }

  test::TestRepo repo = test::make_repo_with_commit();
  test::RecordingTransport fake;
  test::CommandHarness harness;
};

TEST_F(CommitAiSplit, ChecksTheStagedStateBeforeAnySetting) {
  stage("a.c", "a\n");
  // The provider does not exist, yet the error is about the staged files, so their state is
  // checked before the settings. commit_ai_generate does it the other way round.
  EXPECT_EQ(call({{"provider", "nobody"}}).error(),
            "Stage at least two files before creating a split plan.");
  stage("b.c", "b\n");
  // Changing b.c after it was staged gives it both staged and unstaged changes.
  write_file(repo.path(), "b.c", "b changed again\n");
  EXPECT_EQ(call({{"provider", "nobody"}}).error(),
            "Files with both staged and unstaged changes cannot be split safely. Stage or discard "
            "the remaining changes first.");
  EXPECT_TRUE(fake.requests.empty());
}

TEST_F(CommitAiSplit, AConflictedPathCountsAsStagedAndMixed) {
  run_git_in(repo.path(), {"checkout", "-q", "-b", "side"});
  test::commit_file(repo.path(), "README.md", "side\n");
  run_git_in(repo.path(), {"checkout", "-q", "main"});
  test::commit_file(repo.path(), "README.md", "main\n");
  // Both branches changed README.md, so the merge stops with a conflict and git exits with an
  // error, which this call has to put up with.
  test::try_git_in(repo.path(), {"merge", "side"});
  // The conflicted README.md counts as one staged file, one short of the two needed. Adding a.c
  // reaches two, and the next check then finds the conflicted file to be mixed.
  EXPECT_EQ(call().error(), "Stage at least two files before creating a split plan.");
  stage("a.c", "a\n");
  EXPECT_EQ(call().error(),
            "Files with both staged and unstaged changes cannot be split safely. Stage or discard "
            "the remaining changes first.");
}

TEST_F(CommitAiSplit, SendsTheWholeStagedTextAndChecksThePlan) {
  // Far above the 24,000 bytes at which the commit message prompt is cut. The plan has to assign
  // every file, so the staged text must go out whole.
  stage("a.c", std::string(100000, 'a'));
  stage("b.c", "b\n");
  // An untracked file is not an unstaged change to a staged one, so it must not stop the split.
  write_file(repo.path(), "untracked.txt", "not staged\n");
  fake.reply(test::openai_answer(plan({group("feat: a", {"a.c"}), group("feat: b", {"b.c"})})));
  auto answer = call();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, R"({"summary":"two steps","groups":[{"message":"feat: a","reason":"r",)"
                     R"("files":["a.c"]},{"message":"feat: b","reason":"r","files":["b.c"]}]})");
  Json body = fake.last_body();
  EXPECT_EQ(body["messages"][0]["content"], commit_plan_system_prompt());
  const std::string user = body["messages"][1]["content"];
  EXPECT_TRUE(user.starts_with(
      "Analyze these staged changes and propose an ordered commit plan:\n\nStaged files:\n"));
  EXPECT_NE(user.find(std::string(100000, 'a')), std::string::npos);
  EXPECT_EQ(user.find("[... diff truncated ...]"), std::string::npos);
  EXPECT_NE(fake.requests.back().body.find("\"temperature\":0.1}"), std::string::npos);

  // The empty text ahead of "later" settles the result; the last entry is not used in its place.
  fake.reply(test::anthropic_answer({nullptr, "", "later"}));
  EXPECT_EQ(call({{"provider", "anthropic"}, {"apiKey", "k"}}).error(),
            "The model did not return a commit plan.");
}

TEST_F(CommitAiSplit, RefusesStagedTextBeyondItsLimitBeforeAnyRequest) {
  // The file's content alone is as long as the limit, so the file list and the diff's own lines
  // take the text over it. The second file is there to pass the check for two staged files.
  stage("a.c", std::string(max_split_staged_bytes, 'a'));
  stage("b.c", "b\n");
  EXPECT_EQ(call().error(), "The staged changes are too large for a split plan.");
  EXPECT_TRUE(fake.requests.empty());
}

}  // namespace
}  // namespace quarn
