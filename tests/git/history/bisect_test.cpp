// Bisect: the readers of git's step output and log, then whole sessions in
// real repositories.
#include "git/history/bisect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::commit_file;
using test::invoke_command;
using test::make_repo;
using test::rev_parse;
using test::run_git_in;

// The first line that looks like a verdict decides. In the fourth case the log line has no
// bracketed id, so the answer is empty even though a readable step line follows. An ordinary "#
// bad:" entry is passed over, which is why 2222 and not 1111 comes back.
TEST(FirstBadCommit, FindsTheStepLineAndTheLogLine) {
  struct Case {
    std::string text;
    std::optional<std::string> id;
  } cases[] = {
      {"abc123 is the first bad commit\ncommit abc123", "abc123"},
      {"  abc is the first bad commit", "abc"},
      {"# bad: [1111] x\n# first bad commit: [2222] subject\n", "2222"},
      {"# first bad commit: no brackets\nfff is the first bad commit", std::nullopt},
      {"# first bad commit: [open only\n", std::nullopt},
      {"Bisecting: 3 revisions left", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_first_bad_commit(c.text), c.id) << c.text;
}

// A number that does not fit is skipped, not treated as a failure. 99999999999 is too large for 32
// bits, so the 4 after it becomes the revision count, and inside the parentheses "many" is passed
// over for 2. The two counts are independent: "+7 left" gives revisions and no steps.
TEST(BisectCounts, ReadsTheBisectingLine) {
  struct Case {
    std::string output;
    std::optional<std::uint32_t> revisions;
    std::optional<std::uint32_t> steps;
  } cases[] = {
      {"Bisecting: 675 revisions left to test after this (roughly 10 steps)\n[abc] x", 675, 10},
      {"Bisecting: 0 revisions left to test after this (roughly 0 steps)", 0, 0},
      {"Bisecting: a merge base must be tested", std::nullopt, std::nullopt},
      {"x\r\nBisecting: +7 left\r\n", 7, std::nullopt},
      {"Bisecting: 99999999999 or 4 (roughly many 2 steps)", 4, 2},
      {"nothing here", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    BisectCounts counts = read_bisect_counts(c.output);
    EXPECT_EQ(counts.remaining_revisions, c.revisions) << c.output;
    EXPECT_EQ(counts.remaining_steps, c.steps) << c.output;
  }
}

// Eight commits; the fault appears in the fifth.
struct BisectRepo {
  test::TestRepo repo = make_repo();
  // Oldest first, so commits[i - 1] is "commit i" and commits[4] is the first bad one.
  std::vector<std::string> commits;
  BisectRepo() {
    // The number in the content makes every version differ, so each commit has a real change. The
    // text goes from "good 4" to "bad 5" at the fault, and the session test reads that first word
    // as its verdict.
    for (int i = 1; i <= 8; ++i)
      commits.push_back(commit_file(repo.path(), "state.txt",
                                    (i >= 5 ? "bad " : "good ") + std::to_string(i) + "\n",
                                    "commit " + std::to_string(i)));
  }
  // The arguments are taken by value so that the repository path can be added here; callers pass
  // just what is special to the command.
  std::expected<Json, std::string> call(std::string_view command, Json args = Json::object()) {
    args["path"] = repo.path();
    return invoke_command(command, args);
  }
};

TEST(Bisect, FindsTheFirstBadCommit) {
  BisectRepo b;
  // Comparing the whole object pins that unknown values are present as null and that the message
  // is an empty string.
  Json idle = b.call("get_bisect_state").value();
  EXPECT_EQ(idle,
            Json::parse(R"({"active":false,"finished":false,"current":null,"culprit":null,)"
                        R"("remaining_revisions":null,"remaining_steps":null,"message":""})"));

  // HEAD~7 is commit 1 and main is commit 8, the widest range this history allows.
  auto started = b.call("start_bisect", {{"good", "HEAD~7"}, {"bad", "main"}});
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ((*started)["active"], true);
  EXPECT_EQ((*started)["finished"], false);
  EXPECT_TRUE((*started)["remaining_revisions"].is_number());
  EXPECT_TRUE((*started)["remaining_steps"].is_number());
  // Bisect checks out the commit to be tested, so the reported one must match what the repository
  // itself resolves after the start.
  EXPECT_EQ((*started)["current"]["hash"], rev_parse(b.repo.path()));

  Json state = *started;
  // Eight commits need about three verdicts; the bound of ten turns a session that never finishes
  // into a failed assertion instead of an endless loop. The verdict comes from the file in the
  // working tree, so the loop also depends on each mark checking out the next candidate.
  for (int step = 0; step < 10 && !state["finished"].get<bool>(); ++step) {
    std::string content = test::read_file(b.repo.join("state.txt"));
    auto marked = b.call("mark_bisect", {{"verdict", content.starts_with("bad") ? "bad" : "good"}});
    ASSERT_TRUE(marked.has_value()) << marked.error();
    state = *marked;
  }
  ASSERT_EQ(state["finished"], true);
  EXPECT_EQ(state["culprit"]["hash"], b.commits[4]);
  EXPECT_EQ(state["culprit"]["summary"], "commit 5");
  EXPECT_TRUE(state["message"].get<std::string>().starts_with(b.commits[4]));
  EXPECT_EQ(state["remaining_revisions"], nullptr);

  // Read back later through the bisect log.
  Json later = b.call("get_bisect_state").value();
  EXPECT_EQ(later["finished"], true);
  EXPECT_EQ(later["culprit"]["hash"], b.commits[4]);
  // The message is the output of the step just run. A state read back from the log has no such
  // output, so the culprit is known while the message is empty.
  EXPECT_EQ(later["message"], "");

  // A finished session still counts as active until it is reset. "nope" names no revision, yet the
  // answer is about the session, so that check comes before the revisions are resolved.
  auto again = b.call("start_bisect", {{"good", "nope"}, {"bad", "HEAD"}});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "A Git bisect session is already active.");

  // Bisecting leaves HEAD detached; the reset must bring back the branch that was checked out at
  // the start.
  auto reset = b.call("reset_bisect");
  ASSERT_TRUE(reset.has_value()) << reset.error();
  EXPECT_EQ((*reset)["current_branch"], "main");
  EXPECT_EQ(b.call("get_bisect_state").value()["active"], false);
}

TEST(Bisect, RefusesUnsafeStartsAndBadVerdicts) {
  BisectRepo b;
  // In the second case the two names differ but lead to the same commit, so the comparison must be
  // made on resolved ids and not on the text.
  struct Case {
    std::string good;
    std::string bad;
    std::string message;
  } cases[] = {
      {"HEAD", "HEAD~3", "The good commit must be an ancestor of the bad commit."},
      {"main", b.commits.back(), "Good and bad must reference different commits."},
  };
  for (const Case& c : cases) {
    auto answer = b.call("start_bisect", {{"good", c.good}, {"bad", c.bad}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.message);
  }
  // With no session even a malformed verdict gets the session error, which fixes the order of the
  // two checks.
  for (std::string verdict : {"good", "Good", "bogus"}) {
    auto answer = b.call("mark_bisect", {{"verdict", verdict}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "No Git bisect session is active.");
  }
  // A reset without a session succeeds and is not an error.
  auto reset = b.call("reset_bisect");
  ASSERT_TRUE(reset.has_value()) << reset.error();

  // One untracked file is enough to block a start. It is removed again below because the last part
  // needs a session that really begins.
  test::write_file(b.repo.path(), "untracked.txt", "x\n");
  auto dirty = b.call("start_bisect", {{"good", "HEAD~3"}, {"bad", "HEAD"}});
  ASSERT_FALSE(dirty.has_value());
  EXPECT_EQ(dirty.error(), "Commit or stash working tree changes before starting Git bisect.");
  std::filesystem::remove(b.repo.join("untracked.txt"));

  ASSERT_TRUE(b.call("start_bisect", {{"good", "HEAD~3"}, {"bad", "HEAD"}}).has_value());
  // With a session active the verdict itself is judged, and the match is exact: upper case, a
  // trailing blank and an empty string are refused.
  for (std::string verdict : {"Good", "good ", ""}) {
    auto answer = b.call("mark_bisect", {{"verdict", verdict}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Bisect verdict must be good, bad, or skip.");
  }
}

}  // namespace
}  // namespace quarn
