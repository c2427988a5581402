#include "git/refs/stash_actions.h"

#include <gtest/gtest.h>

#include "git/changes/conflicts.h"
#include "git/refs/stashes.h"
#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::run_git_in;

std::vector<GitStash> stashes_of(const std::string& dir) { return list_stashes(dir).value(); }

// The files a stash entry holds, tracked and untracked ones.
std::string stashed_files(const std::string& dir, const std::string& selector) {
  std::string files =
      run_git_in(dir, {"stash", "show", "--name-only", "--include-untracked", selector});
  return files;
}

TEST(StashPush, ArgumentsReachGitAsGiven) {
  auto repo = test::make_repo_with_commit();
  test::commit_file(repo.path(), "a.txt", "a\n");
  test::commit_file(repo.path(), "*.txt", "star\n");
  test::write_file(repo.path(), "a.txt", "a2\n");
  test::write_file(repo.path(), "*.txt", "star2\n");
  test::write_file(repo.path(), "new.txt", "untracked\n");

  // "*.txt" is one file's name, not a pattern over a.txt.
  auto only_star = stash_push(repo.path(), "   ", false, std::vector<std::string>{"*.txt"});
  ASSERT_TRUE(only_star) << only_star.error();
  EXPECT_EQ(stashed_files(repo.path(), "stash@{0}"), "*.txt\n");
  EXPECT_TRUE(stashes_of(repo.path())[0].message != "");
  EXPECT_EQ(stashes_of(repo.path())[0].branch, "main");
  EXPECT_TRUE(
      run_git_in(repo.path(), {"stash", "list", "-1", "--format=%gs"}).starts_with("WIP on"));

  auto with_untracked = stash_push(repo.path(), "  wip \n", true, std::nullopt);
  ASSERT_TRUE(with_untracked) << with_untracked.error();
  EXPECT_TRUE(with_untracked->clean);
  EXPECT_EQ(stashes_of(repo.path())[0].message, "wip");
  EXPECT_EQ(stashed_files(repo.path(), "stash@{0}"), "a.txt\nnew.txt\n");

  test::write_file(repo.path(), "a.txt", "a3\n");
  test::write_file(repo.path(), "new.txt", "untracked again\n");
  test::write_file(repo.path(), "other.txt", "stays\n");
  auto listed =
      stash_push(repo.path(), std::nullopt, true, std::vector<std::string>{"new.txt", "a.txt"});
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->files.size(), 1u);
  EXPECT_EQ(listed->files[0].path, "other.txt");
}

TEST(StashPush, Refusals) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "README.md", "changed\n");
  EXPECT_EQ(stash_push(repo.path(), std::nullopt, false, std::vector<std::string>{"README.md", ""})
                .error(),
            "File list contains an empty path.");
  EXPECT_TRUE(stashes_of(repo.path()).empty());
  test::TempDir plain;
  EXPECT_TRUE(stash_push(plain.path(), std::nullopt, false, std::vector<std::string>{""})
                  .error()
                  .starts_with("Not a Git repository or unreachable: "));
  auto missing = stash_push(repo.path(), std::nullopt, false, std::vector<std::string>{"nope"});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Git command failed: ")) << missing.error();
}

// Two entries: stash@{0} changes README.md to "two", stash@{1} to "one".
test::TestRepo repo_with_two_stashes() {
  auto repo = test::make_repo_with_commit();
  for (const char* text : {"one\n", "two\n"}) {
    test::write_file(repo.path(), "README.md", text);
    run_git_in(repo.path(), {"stash", "push", "--quiet", "-m", text});
  }
  return repo;
}

TEST(StashAction, SelectorIsReadAndRebuilt) {
  auto repo = repo_with_two_stashes();
  for (const char* selector : {"1", "stash@{}", "stash@{-1}", "stash@{x}", "stash@{0} x"}) {
    for (const char* action : {"apply", "pop", "drop"}) {
      EXPECT_EQ(run_stash_action(repo.path(), action, selector, std::nullopt).error(),
                "Invalid stash selector.")
          << action << " " << selector;
    }
  }
  test::TempDir plain;
  EXPECT_TRUE(run_stash_action(plain.path(), "apply", "x", std::nullopt)
                  .error()
                  .starts_with("Not a Git repository or unreachable: "));

  auto applied = run_stash_action(repo.path(), "apply", "  stash@{+01} ", std::nullopt);
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(test::read_file(repo.join("README.md")), "one\n");
  EXPECT_EQ(stashes_of(repo.path()).size(), 2u);

  auto missing = run_stash_action(repo.path(), "drop", "stash@{7}", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Git command failed: ")) << missing.error();
}

TEST(StashAction, TheHashTiesTheActionToTheEntryShown) {
  auto repo = repo_with_two_stashes();
  const std::vector<GitStash> shown = stashes_of(repo.path());
  // Another entry pushed in between shifts every number by one.
  test::write_file(repo.path(), "README.md", "three\n");
  run_git_in(repo.path(), {"stash", "push", "--quiet", "-m", "three"});
  for (const char* action : {"apply", "pop", "drop"}) {
    EXPECT_EQ(run_stash_action(repo.path(), action, shown[1].selector, shown[1].hash).error(),
              "The stash entry stash@{1} has changed since it was listed. Reload the stashes and "
              "try again.")
        << action;
  }
  EXPECT_EQ(stashes_of(repo.path()).size(), 3u);
  EXPECT_EQ(test::read_file(repo.join("README.md")), "hello\n");

  // The entry under its current selector, with its hash, is dropped alone.
  auto dropped = run_stash_action(repo.path(), "drop", "stash@{2}", shown[1].hash);
  ASSERT_TRUE(dropped) << dropped.error();
  auto left = stashes_of(repo.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1].hash, shown[0].hash);

  auto popped = run_stash_action(repo.path(), "pop", " stash@{1}", " " + shown[0].hash + " ");
  ASSERT_TRUE(popped) << popped.error();
  EXPECT_EQ(test::read_file(repo.join("README.md")), "two\n");
  EXPECT_EQ(stashes_of(repo.path()).size(), 1u);
}

TEST(StashAction, ConflictsOfThisRunAnswerTheStatus) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "README.md", "stashed\n");
  run_git_in(repo.path(), {"stash", "push", "--quiet"});
  test::commit_file(repo.path(), "README.md", "committed\n");
  auto popped = run_stash_action(repo.path(), "pop", "stash@{0}", std::nullopt);
  ASSERT_TRUE(popped) << popped.error();
  EXPECT_TRUE(has_conflicted_file(*popped));
  EXPECT_EQ(stashes_of(repo.path()).size(), 1u);
}

TEST(StashAction, OldConflictsDoNotTurnAFailureIntoSuccess) {
  auto repo = test::make_merge_conflict("f.txt", {"base\n", "ours\n", "theirs\n"});
  std::string before = run_git_in(repo.path(), {"status", "--porcelain"});
  for (const char* action : {"drop", "apply", "pop"}) {
    auto answer = run_stash_action(repo.path(), action, "stash@{0}", std::nullopt);
    ASSERT_FALSE(answer) << action;
    EXPECT_TRUE(answer.error().starts_with("Git command failed: ")) << answer.error();
  }
  EXPECT_EQ(run_git_in(repo.path(), {"status", "--porcelain"}), before);
}

TEST(StashCommands, AnswerTheStatus) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "README.md", "changed\n");
  test::CommandHarness harness;
  auto pushed = harness.call("stash_push", {{"path", repo.path()},
                                            {"includeUntracked", false},
                                            {"message", nullptr},
                                            {"paths", Json::array()}});
  ASSERT_TRUE(pushed) << pushed.error();
  EXPECT_NE(pushed->find(R"("clean":true)"), std::string::npos) << *pushed;
  EXPECT_EQ(harness.call("stash_push", {{"path", repo.path()}}).error(),
            "invalid args `includeUntracked` for command `stash_push`: command stash_push missing "
            "required key includeUntracked");
  std::string hash = stashes_of(repo.path())[0].hash;
  auto wrong = harness.call("stash_apply",
                            {{"path", repo.path()}, {"selector", "stash@{0}"}, {"hash", "0000"}});
  EXPECT_FALSE(wrong);
  auto applied = harness.call("stash_apply",
                              {{"path", repo.path()}, {"selector", "stash@{0}"}, {"hash", hash}});
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_NE(applied->find(R"("clean":false)"), std::string::npos) << *applied;
  ASSERT_TRUE(harness.call("stash_drop", {{"path", repo.path()}, {"selector", "stash@{0}"}}));
  EXPECT_EQ(harness.call("stash_pop", {{"path", repo.path()}, {"selector", "x"}}).error(),
            "Invalid stash selector.");
}

}  // namespace
}  // namespace quarn
