/*
 * Runs the rebase commands against real temporary repositories and checks both the returned status
 * and the commits git leaves behind. A rebase that stops on conflicts is a success value with
 * rebase_in_progress set, while a rebase git refuses to start is an error beginning with "Rebase
 * failed: ". Continue and abort need such a stopped rebase first and otherwise answer with a fixed
 * text. The last test also sends two commands by name with JSON arguments, to show that the same
 * texts come out that way.
 */
#include "git/rebase/rebase.h"

#include <gtest/gtest.h>

#include "support/conflict_fixture.h"
#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::path_exists;
using test::rev_parse;
using test::run_git_in;

// Either side of an entry may carry the conflict mark, so both are looked at, and one match is
// enough.
bool has_conflict(const RepoStatus& status) {
  for (const StatusFile& file : status.files)
    if (file.staged == FileStatus::conflicted || file.unstaged == FileStatus::conflicted)
      return true;
  return false;
}

TEST(RebaseBranch, RebasesOntoTheTrimmedName) {
  auto repo = test::make_diverged_repo("f.txt", {"base\n", "base\n", "theirs\n"});
  // This commit touches a different file, so it replays without conflict. It is the one commit
  // that lands on top of theirs, which is why HEAD~1 must equal theirs afterwards.
  test::commit_file(repo.path(), "other.txt", "o\n", "other");
  auto status = rebase_branch(repo.path(), "  theirs \n");
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_FALSE(status->rebase_in_progress);
  EXPECT_EQ(rev_parse(repo.path(), "HEAD~1"), rev_parse(repo.path(), "theirs"));
}

TEST(RebaseBranch, StopsOnConflictsThenContinuesOrAborts) {
  // Continue and abort each use up the stopped rebase, so each pass builds its own repository.
  for (bool finish_by_continue : {true, false}) {
    auto repo = test::make_diverged_repo("f.txt", {"base\n", "ours\n", "theirs\n"});
    std::string head = rev_parse(repo.path());
    auto stopped = rebase_branch(repo.path(), "theirs");
    ASSERT_TRUE(stopped.has_value()) << stopped.error();
    EXPECT_TRUE(stopped->rebase_in_progress);
    EXPECT_TRUE(has_conflict(*stopped));
    // A second start is git's refusal, answered as an error.
    EXPECT_EQ(rebase_branch(repo.path(), "theirs").error().rfind("Rebase failed: ", 0), 0u);
    if (finish_by_continue) {
      test::write_file(repo.path(), "f.txt", "merged\n");
      // Staging the file marks its conflict as resolved; git will not continue while f.txt is
      // still unmerged.
      run_git_in(repo.path(), {"add", "f.txt"});
      auto done = rebase_continue(repo.path());
      ASSERT_TRUE(done.has_value()) << done.error();
      EXPECT_FALSE(done->rebase_in_progress);
      EXPECT_EQ(test::read_file(repo.join("f.txt")), "merged\n");
      EXPECT_EQ(rev_parse(repo.path(), "HEAD~1"), rev_parse(repo.path(), "theirs"));
    } else {
      auto aborted = rebase_abort(repo.path());
      ASSERT_TRUE(aborted.has_value()) << aborted.error();
      EXPECT_FALSE(aborted->rebase_in_progress);
      // Abort must bring back the very commit noted before the rebase, not just equal file
      // contents.
      EXPECT_EQ(rev_parse(repo.path()), head);
    }
  }
}

TEST(RebaseBranch, AMergeInProgressIsAnErrorNotAStop) {
  auto repo = test::make_merge_conflict("f.txt", {"base\n", "ours\n", "theirs\n"});
  EXPECT_EQ(rebase_branch(repo.path(), "theirs").error().rfind("Rebase failed: ", 0), 0u);
  // The refused rebase must leave the merge as it was, and MERGE_HEAD is git's record of it.
  EXPECT_TRUE(path_exists(repo.join(".git/MERGE_HEAD")));
}

// Without --end-of-options git would read the name as its --exec option
// and run the command after every commit onto the configured upstream.
TEST(RebaseBranch, ANameLikeAnOptionRunsNothing) {
  auto repo = test::make_diverged_repo("f.txt", {"base\n", "ours\n", "base\n"});
  // The remote "." means this same repository, so main's upstream is the local branch theirs.
  // Without an upstream git would stop before replaying anything, and the absent file would prove
  // nothing.
  run_git_in(repo.path(), {"config", "branch.main.remote", "."});
  run_git_in(repo.path(), {"config", "branch.main.merge", "refs/heads/theirs"});
  test::TempDir outside;
  std::string name = "--exec=touch " + outside.join("ran");
  auto result = rebase_branch(repo.path(), name);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().rfind("Rebase failed: ", 0), 0u) << result.error();
  EXPECT_FALSE(path_exists(outside.join("ran")));
}

TEST(RebaseCommands, TheirErrorTexts) {
  auto repo = test::make_repo_with_commit();
  // The name is blank once trimmed, so it is refused with a text of its own and not with one from
  // git.
  EXPECT_EQ(rebase_branch(repo.path(), " \t").error(), "Branch name must not be empty.");
  EXPECT_EQ(rebase_branch(repo.path(), "nope").error(),
            "Rebase failed: fatal: invalid upstream 'nope'");
  EXPECT_EQ(rebase_continue(repo.path()).error(), "No rebase is currently in progress.");
  EXPECT_EQ(rebase_abort(repo.path()).error(), "No rebase is currently in progress.");
  auto answer = test::invoke_quarn("rebase_abort", {{"path", repo.path()}});
  EXPECT_EQ(answer.error(), "No rebase is currently in progress.");
  EXPECT_EQ(test::invoke_quarn("rebase_branch", {{"path", repo.path()}}).error(),
            "invalid args `branch` for command `rebase_branch`: command rebase_branch missing "
            "required key branch");
}

}  // namespace
}  // namespace quarn
