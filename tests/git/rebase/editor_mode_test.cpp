#include "git/rebase/editor_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/git_fixture.h"

namespace quarn {
namespace {

// The two ids differ from the first digit on, so a shortened form of one can never match the
// other.
const std::string commit_a = "1111111111111111111111111111111111111111";
const std::string commit_b = "2222222222222222222222222222222222222222";

// The subject is the whole first paragraph that is not a comment, so two old lines give way to one
// new line. Comments and blank lines before it stay in place, CRLF endings are kept, and a missing
// final line feed is added. With nothing but comments, the new subject goes in front of them.
TEST(ReplaceMessageSubject, KeepsBodyTrailersAndComments) {
  struct Case {
    const char* name;
    std::string message;
    std::string expected;
  };
  const Case cases[] = {
      {"body_and_trailers", "Old\n\nBody line\n\nSigned-off-by: A <a@b>\n# comment\n",
       "New\n\nBody line\n\nSigned-off-by: A <a@b>\n# comment\n"},
      {"comments_and_blanks_first", "# c\n\n  Old  \n# after\n", "# c\n\nNew\n# after\n"},
      {"subject_paragraph_of_two_lines", "Old one\nold two\n\nbody\n", "New\n\nbody\n"},
      {"crlf", "Old\r\n\r\nbody\r\n", "New\r\n\r\nbody\r\n"},
      {"no_final_line_feed", "Old", "New\n"},
      {"only_comments", "# c\n", "New\n# c\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replace_message_subject(c.message, "New"), c.expected) << c.name;
}

// Git appends each step to the done list as it starts it, so the last step in the list is the
// current one.
TEST(CommitOfCurrentRebaseStep, TheLastStepOfTheDoneList) {
  EXPECT_EQ(commit_of_current_rebase_step("pick " + commit_a + " a\nreword " + commit_b + " b\n"),
            commit_b);
  // A one-letter command, a missing subject and trailing blank or comment lines must not hide the
  // commit.
  EXPECT_EQ(commit_of_current_rebase_step("r " + commit_a + "\n\n# note\n"), commit_a);
  // The option stands where the commit would otherwise be and has to be skipped.
  EXPECT_EQ(commit_of_current_rebase_step("fixup -C " + commit_a + " x\n"), commit_a);
  // An empty list and a step without a commit, such as `break`, give no value.
  EXPECT_FALSE(commit_of_current_rebase_step("").has_value());
  EXPECT_FALSE(commit_of_current_rebase_step("break\n").has_value());
  EXPECT_TRUE(names_commit(commit_a, commit_a));
  EXPECT_TRUE(names_commit("1111111", commit_a));
  // Three digits are refused although they are a true prefix; the seven above are enough.
  EXPECT_FALSE(names_commit("111", commit_a));
  EXPECT_FALSE(names_commit("2222222", commit_a));
  // An empty string is a prefix of every id, so a bare prefix test would accept it.
  EXPECT_FALSE(names_commit("", commit_a));
}

// A git directory in a temporary folder with the rebase state of one step.
struct EditorScene {
  // Must stay the first member, because the initialisers of the two paths below call it.
  test::TempDir dir;
  std::string queue = dir.join("quarn-interactive-rebase-messages");
  std::string message = dir.join("COMMIT_EDITMSG");

  void current_step(const std::string& line) {
    test::write_file(dir.path(), "rebase-merge/done", "pick " + commit_a + " a\n" + line + "\n");
  }
  std::expected<EditorModeOutcome, std::string> run(bool with_target = true) {
    // The fields are program name, target, sequence plan and queue. The plan stays unset, so only
    // the commit editor can be chosen here.
    EditorInvocation invocation{".quarn-commit-editor", std::nullopt, std::nullopt, queue};
    if (with_target) invocation.target = message;
    return run_editor_invocation(invocation);
  }
};

TEST(CommitEditor, TakesTheEntryOfTheCommitGitIsRewording) {
  EditorScene scene;
  // Both commits share a subject: the queue is keyed by commit, so the
  // second entry serves the second commit whatever the order of the queue.
  test::write_file(scene.dir.path(), "quarn-interactive-rebase-messages",
                   commit_a +
                       "\x1f"
                       "First new\x1e" +
                       commit_b +
                       "\x1f"
                       "Second new\x1e");
  test::write_file(scene.dir.path(), "COMMIT_EDITMSG", "Same\n\nBody\n\nTrailer: x\n# c\n");
  scene.current_step("reword " + commit_b + " Same");
  ASSERT_EQ(scene.run().value(), EditorModeOutcome::handled);
  EXPECT_EQ(test::read_file(scene.message), "Second new\n\nBody\n\nTrailer: x\n# c\n");
  // The served entry now starts with `=`, the mark of a used entry, and the other one is
  // unchanged. The literals are split because a hex escape takes in every hex digit after it:
  // `\x1f` followed directly by `First` would swallow the F.
  EXPECT_EQ(test::read_file(scene.queue), commit_a +
                                              "\x1f"
                                              "First new\x1e=" +
                                              commit_b +
                                              "\x1f"
                                              "Second new\x1e");

  // Git opens the editor again for the same commit when making it failed
  // after the first edit: the entry serves again.
  test::write_file(scene.dir.path(), "COMMIT_EDITMSG", "Same\n\nBody\n");
  ASSERT_EQ(scene.run().value(), EditorModeOutcome::handled);
  EXPECT_EQ(test::read_file(scene.message), "Second new\n\nBody\n");
}

TEST(CommitEditor, LeavesBothFilesAloneWithoutAnEntryForTheStep) {
  EditorScene scene;
  const std::string queue = commit_a +
                            "\x1f"
                            "New\x1e";
  test::write_file(scene.dir.path(), "quarn-interactive-rebase-messages", queue);
  test::write_file(scene.dir.path(), "COMMIT_EDITMSG", "Combined\n");
  // The queue only knows commit_a, so the combined message of this squash must pass through as git
  // wrote it.
  scene.current_step("squash " + commit_b + " b");
  EXPECT_EQ(scene.run().value(), EditorModeOutcome::handled);
  ::unlink(scene.dir.join("rebase-merge/done").c_str());
  // A missing done list means that no step is known, which is no failure either.
  EXPECT_EQ(scene.run().value(), EditorModeOutcome::handled);
  EXPECT_EQ(test::read_file(scene.message), "Combined\n");
  EXPECT_EQ(test::read_file(scene.queue), queue);
}

TEST(CommitEditor, FailuresNameTheirCauseAndChangeNothing) {
  EditorScene scene;
  // `rfind(prefix, 0)` can only match at position 0, so a result of 0 means that the text starts
  // with the prefix.
  EXPECT_EQ(scene.run().error().rfind("Could not read the reword queue: ", 0), 0u);

  test::write_file(scene.dir.path(), "quarn-interactive-rebase-messages", "");
  EXPECT_EQ(scene.run().value(), EditorModeOutcome::handled);  // empty queue: message unread
  // The missing target is reported even though the empty queue alone would have ended in success.
  EXPECT_EQ(scene.run(false).error(), "Git did not provide a sequence-editor target path.");

  const std::string broken = commit_a +
                             "\x1f"
                             "New\x1e"
                             "no separator\x1e";
  test::write_file(scene.dir.path(), "quarn-interactive-rebase-messages", broken);
  // The message file does not exist yet, and that is reported ahead of the malformed queue.
  EXPECT_EQ(scene.run().error().rfind("Could not read the commit message: ", 0), 0u);
  test::write_file(scene.dir.path(), "COMMIT_EDITMSG", "Old\n");
  scene.current_step("reword " + commit_a + " Old");
  // The entry for commit_a is well formed, yet one bad piece after it makes the whole queue
  // unusable.
  EXPECT_EQ(scene.run().error(), "The reword queue is malformed.");
  EXPECT_EQ(test::read_file(scene.message), "Old\n");
  EXPECT_EQ(test::read_file(scene.queue), broken);

  // The byte 0xff never occurs in UTF-8.
  test::write_file(scene.dir.path(), "quarn-interactive-rebase-messages", "x\x1fy\x1e\xff");
  EXPECT_EQ(scene.run().error(),
            "Could not read the reword queue: stream did not contain valid UTF-8");
}

TEST(SequenceEditor, CopiesThePlanOverGitsTodoWithItsPermissions) {
  test::TempDir dir;
  test::write_file(dir.path(), "plan", "pick abc one\n");
  test::write_file(dir.path(), "git-rebase-todo", "pick abc one\npick def two\n# help\n");
  ::chmod(dir.join("plan").c_str(), 0640);
  EditorInvocation invocation{"/x/.quarn-sequence-editor", dir.join("git-rebase-todo"),
                              dir.join("plan"), std::nullopt};
  ASSERT_EQ(run_editor_invocation(invocation).value(), EditorModeOutcome::handled);
  EXPECT_EQ(test::read_file(dir.join("git-rebase-todo")), "pick abc one\n");
  struct stat info {};
  ASSERT_EQ(::stat(dir.join("git-rebase-todo").c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions, which must be those of the plan.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  invocation.sequence_plan = dir.join("missing");
  EXPECT_EQ(run_editor_invocation(invocation)
                .error()
                .rfind("Could not write the interactive rebase plan: No such file or directory", 0),
            0u);
  // The plan is still missing here, so this also shows that the target is checked first.
  invocation.target.reset();
  EXPECT_EQ(run_editor_invocation(invocation).error(),
            "Git did not provide a sequence-editor target path.");
}

TEST(EditorMode, ChosenByTheFileNameAndItsVariable) {
  EditorInvocation plain{"quarn", "/t", "/plan", "/queue"};
  EXPECT_EQ(run_editor_invocation(plain).value(), EditorModeOutcome::not_editor);
  // The queue is set, but it belongs to the other editor and does not count for this name.
  EditorInvocation without_variable{".quarn-sequence-editor", "/t", std::nullopt, "/queue"};
  EXPECT_EQ(run_editor_invocation(without_variable).value(), EditorModeOutcome::not_editor);
  EditorInvocation commit_without_queue{".quarn-commit-editor", "/t", "/plan", std::nullopt};
  EXPECT_EQ(run_editor_invocation(commit_without_queue).value(), EditorModeOutcome::not_editor);
}

}  // namespace
}  // namespace quarn
