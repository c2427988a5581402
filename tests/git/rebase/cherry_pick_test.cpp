/*
 * Cherry-picks run against throwaway git repositories, and the returned status is compared with
 * what git itself recorded. The three texts given to the fixture decide the course: clean,
 * conflicting or empty. A pick that stops still returns a status, with cherry_pick_in_progress
 * set, and stays pending until it is continued or aborted. Errors are for bad input, for requests
 * git refuses and for a continue that cannot get any further.
 */
#include "git/rebase/cherry_pick.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::rev_parse;
using test::run_git_in;

TEST(CherryPick, AppliesACleanCommit) {
  // Our side still has the base text, so the change applies without conflict; the blanks around
  // the branch name check that it is trimmed.
  auto repo = test::make_diverged_repo("f.txt", {"base\n", "base\n", "theirs\n"});
  auto status = cherry_pick_commit(repo.path(), " theirs ");
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_FALSE(status->cherry_pick_in_progress);
  EXPECT_EQ(test::read_file(repo.join("f.txt")), "theirs\n");
  EXPECT_EQ(run_git_in(repo.path(), {"log", "-1", "--format=%s"}), "theirs\n");
}

TEST(CherryPick, StopsOnConflictsThenContinuesOrAborts) {
  // Each ending uses up the stopped pick, so both start from a fresh repository.
  for (bool finish_by_continue : {true, false}) {
    auto repo = test::make_diverged_repo("f.txt", {"base\n", "ours\n", "theirs\n"});
    std::string head = rev_parse(repo.path());
    auto stopped = cherry_pick_commit(repo.path(), "theirs");
    ASSERT_TRUE(stopped.has_value()) << stopped.error();
    EXPECT_TRUE(stopped->cherry_pick_in_progress);
    ASSERT_EQ(stopped->files.size(), 1u);
    EXPECT_EQ(stopped->files[0].unstaged, FileStatus::conflicted);
    // A second cherry-pick is refused by git: an error, not the old stop.
    EXPECT_EQ(cherry_pick_commit(repo.path(), "theirs").error().rfind("Cherry-pick failed: ", 0),
              0u);
    if (finish_by_continue) {
      test::write_file(repo.path(), "f.txt", "both\n");
      // Adding the file marks the conflict as resolved; git refuses to continue while a path is
      // unmerged.
      run_git_in(repo.path(), {"add", "f.txt"});
      // GIT_EDITOR is "true": the continue never waits for an editor.
      auto done = cherry_pick_continue(repo.path());
      ASSERT_TRUE(done.has_value()) << done.error();
      EXPECT_FALSE(done->cherry_pick_in_progress);
      // The old head is the direct parent, so exactly one commit was added.
      EXPECT_EQ(rev_parse(repo.path(), "HEAD~1"), head);
      EXPECT_EQ(run_git_in(repo.path(), {"log", "-1", "--format=%s"}), "theirs\n");
    } else {
      auto aborted = cherry_pick_abort(repo.path());
      ASSERT_TRUE(aborted.has_value()) << aborted.error();
      EXPECT_FALSE(aborted->cherry_pick_in_progress);
      EXPECT_EQ(rev_parse(repo.path()), head);
    }
  }
}

TEST(CherryPick, AStopWithoutConflictsIsStillASuccess) {
  auto repo = test::make_diverged_repo("f.txt", {"base\n", "theirs\n", "theirs\n"});
  // The change is already on main: git stops with an empty cherry-pick.
  auto status = cherry_pick_commit(repo.path(), "theirs");
  ASSERT_TRUE(status.has_value()) << status.error();
  // A returned status does not mean the pick is done: the work tree is clean, and only this flag
  // shows that something is still pending.
  EXPECT_TRUE(status->cherry_pick_in_progress);
  EXPECT_TRUE(status->clean);
  // Continuing can't make progress over an empty pick: an error that says so,
  // and git still has the pick waiting for its abort.
  std::string head = rev_parse(repo.path());
  auto continued = cherry_pick_continue(repo.path());
  ASSERT_FALSE(continued.has_value());
  EXPECT_EQ(continued.error(),
            "Cherry-pick continue failed: The cherry-pick is empty because its changes are "
            "already on this branch. Abort the cherry-pick to end it.");
  EXPECT_EQ(rev_parse(repo.path()), head);
  // git keeps this file while a pick is pending, so the failed continue has not ended it.
  EXPECT_TRUE(test::path_exists(repo.join(".git/CHERRY_PICK_HEAD")));
  ASSERT_TRUE(cherry_pick_abort(repo.path()).has_value());
  EXPECT_FALSE(test::path_exists(repo.join(".git/CHERRY_PICK_HEAD")));
}

TEST(CherryPick, ErrorTexts) {
  auto repo = test::make_repo_with_commit();
  EXPECT_EQ(cherry_pick_commit(repo.path(), "  ").error(), "Commit must not be empty.");
  // rfind with position 0 matches only at the very start, so this is a prefix test that leaves the
  // rest of the message open.
  EXPECT_EQ(cherry_pick_commit(repo.path(), "nope").error().rfind("Could not find commit: ", 0),
            0u);
  EXPECT_EQ(cherry_pick_continue(repo.path()).error(), "No cherry-pick is currently in progress.");
  EXPECT_EQ(cherry_pick_abort(repo.path()).error(), "No cherry-pick is currently in progress.");
  EXPECT_EQ(test::invoke_command("cherry_pick_continue", {{"path", repo.path()}}).error(),
            "No cherry-pick is currently in progress.");
  // An unfinished merge already has a conflicted file, yet this is an error: the pick never
  // started, so those conflicts must not be reported as its stop.
  auto merge = test::make_merge_conflict("f.txt", {"base\n", "ours\n", "theirs\n"});
  EXPECT_EQ(cherry_pick_commit(merge.path(), "theirs").error().rfind("Cherry-pick failed: ", 0),
            0u);
}

}  // namespace
}  // namespace quarn
