/*
 * Runs the commands that create, amend, undo and describe the latest commit against temporary
 * repositories, and checks the outcome with git itself. A test prepares the index through
 * run_git_in, sends the command with invoke_command, which yields either JSON or an error text,
 * and then reads the commit back. Where a refusal must leave the history alone, HEAD is noted
 * beforehand and compared at the end.
 */
#include "git/changes/commit.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::commit_file;
using test::invoke_command;
using test::run_git_in;
using test::write_file;

// Git log puts a line break after the stored message, which already ends in one, so the expected
// texts end in two.
std::string head_message(const test::TestRepo& repo) {
  return run_git_in(repo.path(), {"log", "-1", "--format=%B"});
}

TEST(Commit, RecordsTheMessageUnchangedAndAnswersTheStatus) {
  auto repo = test::make_repo_with_commit();
  write_file(repo.path(), "a.txt", "a\n");
  run_git_in(repo.path(), {"add", "a.txt"});
  auto answer = invoke_command("commit", {{"path", repo.path()}, {"message", "  leading blanks"}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // The one change in the repository was staged and committed, so the status in the answer, taken
  // after the commit, is clean.
  EXPECT_EQ((*answer)["clean"], true);
  EXPECT_EQ((*answer)["repo_path"], repo.path());
  // The leading blanks survive: commit tests the message for being blank but does not trim it,
  // unlike amend_commit.
  EXPECT_EQ(head_message(repo), "  leading blanks\n\n");
}

TEST(Commit, RefusalsInTheirOrder) {
  auto repo = test::make_repo_with_commit();
  std::string head = test::rev_parse(repo.path());

  // Nothing is staged either, yet the complaint is about the message, so that is checked before
  // git gets to run.
  auto answer = invoke_command("commit", {{"path", repo.path()}, {"message", " \n\t "}});
  EXPECT_EQ(answer.error(), "Commit message must not be empty.");
  answer = invoke_command("commit", {{"path", repo.path()}, {"message", "nothing staged"}});
  ASSERT_FALSE(answer.has_value());
  // With a usable message it is git that refuses, and its own output is passed on behind a fixed
  // prefix. Only a part of it is compared, since the rest is git's wording.
  EXPECT_TRUE(answer.error().starts_with("Git command failed: ")) << answer.error();
  EXPECT_NE(answer.error().find("nothing to commit"), std::string::npos) << answer.error();
  answer = invoke_command("commit", {{"path", "  "}, {"message", "m"}});
  EXPECT_EQ(answer.error(), "Repository path must not be empty.");
  // A missing key is reported while the arguments are read, in other words than a blank message.
  answer = invoke_command("commit", {{"path", repo.path()}});
  EXPECT_EQ(answer.error(),
            "invalid args `message` for command `commit`: command commit missing required key "
            "message");
  EXPECT_EQ(test::rev_parse(repo.path()), head);
}

TEST(Commit, ConflictsBlockCommitAndAmend) {
  auto repo = test::make_repo_with_commit();
  // Both branches add f.txt with different text and have no common version of it, so merging them
  // must conflict.
  run_git_in(repo.path(), {"checkout", "-qb", "other"});
  commit_file(repo.path(), "f.txt", "other\n");
  run_git_in(repo.path(), {"checkout", "-q", "main"});
  commit_file(repo.path(), "f.txt", "main\n");
  // The merge stops at the conflict and git reports failure, hence try_git_in and not run_git_in.
  test::try_git_in(repo.path(), {"merge", "other"});
  std::string head = test::rev_parse(repo.path());

  const std::string refused = "Merge conflicts must be resolved before you can commit.";
  EXPECT_EQ(invoke_command("commit", {{"path", repo.path()}, {"message", "m"}}).error(), refused);
  EXPECT_EQ(invoke_command("amend_commit", {{"path", repo.path()}, {"message", "m"}}).error(),
            refused);
  // Neither command may have moved HEAD while the conflict was open.
  EXPECT_EQ(test::rev_parse(repo.path()), head);
}

TEST(AmendCommit, TrimsANewMessageOrKeepsTheOldOne) {
  auto repo = test::make_repo_with_commit();
  commit_file(repo.path(), "a.txt", "1\n", "first message");

  write_file(repo.path(), "b.txt", "b\n");
  run_git_in(repo.path(), {"add", "b.txt"});
  // A null message keeps the old one, and the staged b.txt still goes into the amended commit.
  auto answer = invoke_command("amend_commit", {{"path", repo.path()}, {"message", nullptr}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(head_message(repo), "first message\n\n");
  // Listing both files shows that the commit was replaced: a new commit on top would show b.txt
  // alone.
  EXPECT_EQ(run_git_in(repo.path(), {"show", "--format=", "--name-only", "HEAD"}),
            "a.txt\nb.txt\n");

  // A blank message means the same as null here, where commit would refuse it.
  ASSERT_TRUE(invoke_command("amend_commit", {{"path", repo.path()}, {"message", "  \n"}}));
  EXPECT_EQ(head_message(repo), "first message\n\n");
  // The blanks around "new one" are removed before it is stored.
  ASSERT_TRUE(invoke_command("amend_commit", {{"path", repo.path()}, {"message", "  new one \n"}}));
  EXPECT_EQ(head_message(repo), "new one\n\n");
  // The key may be left out altogether; for commit it is required.
  ASSERT_TRUE(invoke_command("amend_commit", {{"path", repo.path()}}));
  EXPECT_EQ(head_message(repo), "new one\n\n");
}

TEST(AmendCommit, NeedsACommit) {
  // A repository without any commit, so there is no HEAD to amend.
  auto repo = test::make_repo();
  EXPECT_EQ(invoke_command("amend_commit", {{"path", repo.path()}, {"message", "m"}}).error(),
            "There is no commit to amend.");
}

TEST(UndoLastCommit, KeepsTheChangesStaged) {
  auto repo = test::make_repo_with_commit();
  std::string first = test::rev_parse(repo.path());
  commit_file(repo.path(), "a.txt", "a\n");
  auto answer = invoke_command("undo_last_commit", {{"path", repo.path()}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // HEAD is back at the first commit, while a.txt is still in the index and shows as added.
  EXPECT_EQ(test::rev_parse(repo.path()), first);
  EXPECT_EQ(write_json((*answer)["files"]),
            R"([{"path":"a.txt","old_path":null,"staged":"added","unstaged":null}])");

  // After the undo HEAD has no parent, so a second undo has nowhere to go. The still staged a.txt
  // does not matter to that answer.
  EXPECT_EQ(invoke_command("undo_last_commit", {{"path", repo.path()}}).error(),
            "This is the first commit; there is nothing to undo to.");
  auto empty = test::make_repo();
  EXPECT_EQ(invoke_command("undo_last_commit", {{"path", empty.path()}}).error(),
            "There is no commit to undo.");
}

TEST(LastCommitMessage, WholeMessageWithoutTrailingBreaksOrNull) {
  auto empty = test::make_repo();
  auto answer = invoke_command("last_commit_message", {{"path", empty.path()}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // Having no commit is not an error for this command; it answers null.
  EXPECT_TRUE(answer->is_null());

  auto repo = test::make_repo_with_commit();
  write_file(repo.path(), "a.txt", "a\n");
  run_git_in(repo.path(), {"add", "a.txt"});
  // Without verbatim git would strip the trailing blank lines itself, and the test could not tell
  // whether the command does.
  run_git_in(repo.path(), {"commit", "-q", "--cleanup=verbatim", "-m",
                           "  Subject\n\nBody line\n\n  indented\n\n\n"});
  // A configured signature display must not end up in the message.
  run_git_in(repo.path(), {"config", "log.showSignature", "true"});
  answer = invoke_command("last_commit_message", {{"path", repo.path()}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // Just the line breaks at the end are gone; the leading blanks, the inner blank lines and the
  // indentation remain.
  EXPECT_EQ(*answer, "  Subject\n\nBody line\n\n  indented");
}

}  // namespace
}  // namespace quarn
