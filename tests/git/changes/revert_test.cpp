/*
 * Exercises reverting a commit, restoring the working tree or one file from a commit, and
 * recovering a reflog entry as a new branch. Each test builds a short history, keeps the hash it
 * needs, makes the call and compares the returned status with files and git output. Reverting adds
 * a commit or stops on conflicts, while the restore calls leave unstaged changes. Recovering from
 * the reflog demands a clean working tree, which decides the order of steps in the tests that use
 * it.
 */
#include "git/changes/revert.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "git/changes/conflicts.h"
#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

// The pointer refers into the given status, so that object must outlive it. A path that is not
// listed gives null.
const StatusFile* find_status_file(const RepoStatus& status, std::string_view path) {
  for (const StatusFile& file : status.files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

TEST(RevertCommit, RecordsACommitThatUndoesIt) {
  auto repo = test::make_repo_with_commit();
  std::string change = test::commit_file(repo.path(), "README.md", "changed\n", "change readme");
  // Ten characters of the hash with a space on either side show that abbreviated revisions are
  // accepted and surrounding blanks ignored.
  auto status = revert_commit(repo.path(), " " + change.substr(0, 10) + " ").value();
  EXPECT_TRUE(status.clean);
  EXPECT_EQ(test::read_file(repo.join("README.md")), "hello\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"log", "-1", "--format=%s"}),
            "Revert \"change readme\"\n");
  // The new commit sits on top of the one it undoes, so history is extended and not rewritten.
  EXPECT_EQ(test::run_git_in(repo.path(), {"log", "-1", "--format=%P"}), change + "\n");
}

TEST(RevertCommit, UnknownRevisionRunsNoRevert) {
  auto repo = test::make_repo_with_commit();
  std::string head = test::rev_parse(repo.path());
  // The message speaks of finding the commit and lacks the "Revert failed" prefix, so the lookup
  // failed before a revert was started.
  EXPECT_EQ(revert_commit(repo.path(), "nowhere").error(),
            "Could not find commit: Git command failed: unknown error");
  EXPECT_EQ(revert_commit(repo.path(), "  ").error(), "Commit must not be empty.");
  EXPECT_EQ(test::rev_parse(repo.path()), head);
}

TEST(RevertCommit, MergeCommitNeedsAParentNumber) {
  // "Theirs" keeps the base text, so it cannot conflict with main's edit. The commit of other.txt
  // below gives the branch something to merge.
  auto repo = test::make_diverged_repo("file.txt", {"base\n", "ours\n", "base\n"});
  test::run_git_in(repo.path(), {"checkout", "--quiet", "theirs"});
  test::commit_file(repo.path(), "other.txt", "other\n");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  test::run_git_in(repo.path(), {"merge", "--quiet", "--no-edit", "--no-ff", "theirs"});
  // HEAD now has two parents, and git cannot tell which side to undo without a parent number.
  auto reverted = revert_commit(repo.path(), "HEAD");
  ASSERT_FALSE(reverted.has_value());
  EXPECT_TRUE(reverted.error().starts_with("Revert failed: error: commit ")) << reverted.error();
  EXPECT_NE(reverted.error().find("is a merge but no -m option was given"), std::string::npos);
}

TEST(RevertCommit, StopOnConflictsIsASuccess) {
  auto repo = test::make_repo_with_commit();
  test::commit_file(repo.path(), "file.txt", "one\n");
  std::string second = test::commit_file(repo.path(), "file.txt", "two\n");
  test::commit_file(repo.path(), "file.txt", "three\n");
  // Undoing the second commit means going from "two" back to "one", but the file already says
  // "three", so git stops on a conflict. That is returned as a status, not an error.
  auto status = revert_commit(repo.path(), second).value();
  EXPECT_TRUE(has_conflicted_file(status));
}

TEST(RevertCommit, ConflictsLeftFromBeforeAreNotThisRevertsSuccess) {
  // The conflict exists before the revert is tried, so seeing one afterwards must not be taken for
  // a revert that stopped halfway.
  auto repo = test::make_merge_conflict("file.txt", {"base\n", "ours\n", "theirs\n"});
  auto reverted = revert_commit(repo.path(), "HEAD");
  ASSERT_FALSE(reverted.has_value());
  EXPECT_TRUE(reverted.error().starts_with("Revert failed: ")) << reverted.error();
}

TEST(RestoreToCommit, WorkingTreeTakesTheCommitsContent) {
  auto repo = test::make_repo_with_commit();
  std::string old = test::rev_parse(repo.path());
  // The old commit does not contain this file, so restoring has to delete it.
  test::commit_file(repo.path(), "added.txt", "later\n");
  test::commit_file(repo.path(), "README.md", "later readme\n");
  test::write_file(repo.path(), "scratch.txt", "untracked\n");
  auto status = restore_to_commit(repo.path(), old).value();
  EXPECT_EQ(test::read_file(repo.join("README.md")), "hello\n");
  EXPECT_FALSE(test::path_exists(repo.join("added.txt")));
  // Untracked files are not part of either commit and must be left alone.
  EXPECT_EQ(test::read_file(repo.join("scratch.txt")), "untracked\n");
  EXPECT_EQ(status.current_branch, "main");
  const StatusFile* added = find_status_file(status, "added.txt");
  ASSERT_NE(added, nullptr);
  // Nothing is staged: the index keeps HEAD's content and only the working tree changes, so the
  // file shows as an unstaged deletion.
  EXPECT_EQ(added->staged, std::nullopt);
  EXPECT_EQ(added->unstaged, FileStatus::deleted);
  EXPECT_EQ(find_status_file(status, "README.md")->unstaged, FileStatus::modified);
}

TEST(RestoreFileFromCommit, RestoresOneFile) {
  auto repo = test::make_repo_with_commit();
  std::string old = test::commit_file(repo.path(), "a.txt", "old a\n");
  test::commit_file(repo.path(), "a.txt", "new a\n");
  test::commit_file(repo.path(), "b.txt", "new b\n");
  auto status = restore_file_from_commit(repo.path(), old, "a.txt").value();
  EXPECT_EQ(test::read_file(repo.join("a.txt")), "old a\n");
  EXPECT_EQ(test::read_file(repo.join("b.txt")), "new b\n");
  ASSERT_EQ(status.files.size(), 1u);
  EXPECT_EQ(status.files[0].unstaged, FileStatus::modified);

  // The revision is unknown too, so the path check comes first.
  EXPECT_EQ(restore_file_from_commit(repo.path(), "nowhere", "").error(),
            "File list contains an empty path.");
  // The commit exists but has no such path, so this error is git's own.
  auto absent = restore_file_from_commit(repo.path(), old, "never.txt");
  ASSERT_FALSE(absent.has_value());
  EXPECT_TRUE(absent.error().starts_with("Git command failed: error: pathspec 'never.txt'"))
      << absent.error();
}

TEST(RestoreReflogEntry, ChecksCleanCommitThenName) {
  auto repo = test::make_repo_with_commit();
  std::string old = test::rev_parse(repo.path());
  test::commit_file(repo.path(), "later.txt", "later\n");
  test::write_file(repo.path(), "scratch.txt", "untracked\n");
  // All three things are wrong here: an untracked file makes the tree unclean, the revision is
  // unknown and the name is empty. The cleanliness check answers first.
  EXPECT_EQ(restore_reflog_entry(repo.path(), "nowhere", "").error(),
            "Commit or stash working tree changes before restoring from the reflog.");
  std::filesystem::remove(repo.join("scratch.txt"));
  // With the tree clean, the unknown commit is reported ahead of the empty name.
  EXPECT_EQ(restore_reflog_entry(repo.path(), "nowhere", "").error(),
            "Could not find commit: Git command failed: unknown error");
  // The message quotes the name without its spaces, so trimming happens before the check for an
  // existing branch.
  EXPECT_EQ(restore_reflog_entry(repo.path(), old, " main ").error(),
            "Branch 'main' already exists.");
  EXPECT_EQ(restore_reflog_entry(repo.path(), old, "bad..name").error(),
            "Invalid branch name: fatal: 'bad..name' is not a valid branch name");

  // The new branch is created at the old commit and checked out, as the two checks below confirm.
  auto status = restore_reflog_entry(repo.path(), old, "  recovered  ").value();
  EXPECT_EQ(status.current_branch, "recovered");
  EXPECT_EQ(test::rev_parse(repo.path()), old);
  EXPECT_TRUE(status.clean);
}

TEST(RevertCommands, AnswerThroughTheDispatcher) {
  auto repo = test::make_repo_with_commit();
  std::string old = test::rev_parse(repo.path());
  test::commit_file(repo.path(), "README.md", "new\n");
  EXPECT_EQ(test::invoke_command("restore_file_from_commit",
                                 {{"path", repo.path()}, {"commit", old}, {"file", ""}})
                .error(),
            "File list contains an empty path.");
  Json restored =
      test::invoke_command("restore_to_commit", {{"path", repo.path()}, {"commit", old}}).value();
  // The restored README.md now differs from HEAD, so the status cannot be clean.
  EXPECT_EQ(restored.at("clean"), false);
  // Copies the files back from the index, which still matches HEAD. Without this the revert would
  // run into the uncommitted change to README.md.
  test::run_git_in(repo.path(), {"checkout", "--quiet", "--", "."});
  Json reverted =
      test::invoke_command("revert_commit", {{"path", repo.path()}, {"commit", "HEAD"}}).value();
  EXPECT_EQ(reverted.at("clean"), true);
  // Needs the clean tree that the revert has just left.
  Json recovered =
      test::invoke_command("restore_reflog_entry",
                           {{"path", repo.path()}, {"commit", old}, {"branch", "back"}})
          .value();
  EXPECT_EQ(recovered.at("current_branch"), "back");
}

}  // namespace
}  // namespace quarn
