// Real interactive rebases: git starts copies of the built quarn-invoke (and,
// where it is built, of the desktop program) as its sequence and commit
// editors, exactly as it starts copies of the running program for the
// command.
#include "git/rebase/interactive_rebase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "git/rebase/rebase.h"
#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::commit_file;
using test::path_exists;
using test::rev_parse;
using test::run_git_in;
using enum RebaseAction;

// The build has to define this macro. History::start uses the program unless a test passes another
// one.
const std::string editor_program = QUARN_INVOKE_PATH;

// Five commits after `base` ("c1"): c2..c6, each adding its own file and
// carrying a body and a trailer.
struct History {
  // The repository already holds a commit with README.md, which lies before `base` and so outside
  // the rebased range.
  test::TestRepo repo = test::make_repo_with_commit();
  std::string base;
  std::vector<std::string> commits;  // c2..c6

  // Separate files let the commits be reordered without conflicts, and the numbered bodies show
  // later whose message survived a squash or fixup.
  History() {
    base = commit_file(repo.path(), "f1", "1\n", "c1");
    for (int number = 2; number <= 6; ++number) {
      std::string name = "c" + std::to_string(number);
      commits.push_back(commit_file(repo.path(), "f" + std::to_string(number), name + "\n",
                                    name + "\n\nbody " + name + "\n\nSigned-off-by: A <a@b>"));
    }
  }
  // Takes the number in the commit's name, so c(2) is index 0 and c(6) is index 4. Other numbers
  // are out of range and are not checked.
  const std::string& c(int number) const { return commits[static_cast<std::size_t>(number - 2)]; }
  std::string git_dir() const { return repo.join(".git"); }
  std::expected<RepoStatus, std::string> start(const std::vector<RebasePlanItem>& plan,
                                               const std::string& program = editor_program) {
    return start_interactive_rebase(repo.path(), base, plan, program);
  }
  // Subjects after the base, oldest first.
  std::vector<std::string> subjects() const {
    std::string log = run_git_in(repo.path(), {"log", "--reverse", "--format=%s", base + "..HEAD"});
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < log.size()) {
      // For "a\nb\n" the rounds start at 0 and 2, and the next start, 4, is the size and ends the
      // loop, so the final line feed adds no empty subject. If the last line has no line feed,
      // `end` is npos and substr takes the rest.
      std::size_t end = log.find('\n', at);
      lines.push_back(log.substr(at, end - at));
      at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
  }
  std::string message(std::string_view revision) const {
    // The message ends with its own line feed and git log adds another after it, which is why the
    // expected texts end in two.
    return run_git_in(repo.path(), {"log", "-1", "--format=%B", std::string(revision)});
  }
};

// Looks for the files that the program places directly in the git directory for a rebase. One
// leftover is enough for true, so a false answer means that the clean-up was complete.
bool any_hand_off_file(const std::string& git_dir) {
  for (const char* name :
       {"quarn-interactive-rebase-todo", "quarn-interactive-rebase-messages",
        "quarn-interactive-rebase-owner", ".quarn-sequence-editor", ".quarn-commit-editor"}) {
    if (path_exists(git_dir + "/" + name)) return true;
  }
  return false;
}

TEST(InteractiveRebase, PickRewordSquashFixupDropAndReorder) {
  History history;
  // The plan moves c4 to the front, folds c3 and c5 into c2 and drops c6, so five commits become
  // two. The blanks around the new subject are expected to be trimmed.
  auto status = history.start({{history.c(4), reword, "  Four renamed  "},
                               {history.c(2), pick, std::nullopt},
                               {history.c(3), squash, std::nullopt},
                               {history.c(5), fixup, std::nullopt},
                               {history.c(6), drop, std::nullopt}});
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_FALSE(status->rebase_in_progress);
  EXPECT_TRUE(status->clean);
  EXPECT_EQ(history.subjects(), (std::vector<std::string>{"Four renamed", "c2"}));
  // Only the subject changes: body and trailer of the reworded commit stay.
  EXPECT_EQ(history.message("HEAD~1"), "Four renamed\n\nbody c4\n\nSigned-off-by: A <a@b>\n\n");
  // A squash joins both messages while a fixup throws its own away, so the body of c5 must be
  // missing although its change is kept.
  std::string squashed = history.message("HEAD");
  EXPECT_NE(squashed.find("body c2"), std::string::npos);
  EXPECT_NE(squashed.find("body c3"), std::string::npos);
  EXPECT_EQ(squashed.find("body c5"), std::string::npos);
  // f5 is there because the fixup kept its content, and f6 is gone with the dropped commit.
  EXPECT_EQ(run_git_in(history.repo.path(), {"ls-tree", "--name-only", "HEAD"}),
            "README.md\nf1\nf2\nf3\nf4\nf5\n");
  EXPECT_FALSE(any_hand_off_file(history.git_dir()));
  EXPECT_FALSE(path_exists(history.repo.join(".quarn-commit-editor")));
}

TEST(InteractiveRebase, RefusesBeforeTouchingAnything) {
  History history;
  std::string head = rev_parse(history.repo.path());
  // An empty range is a valid, empty list for the listing but an error for the start.
  EXPECT_EQ(list_rebase_commits(history.repo.path(), "HEAD").value().size(), 0u);
  EXPECT_EQ(start_interactive_rebase(history.repo.path(), "HEAD", {}, editor_program).error(),
            "There are no commits to rebase onto the selected base.");
  auto listed = list_rebase_commits(history.repo.path(), history.base).value();
  ASSERT_EQ(listed.size(), 5u);
  // The list runs from oldest to newest, the order in which git replays the commits.
  EXPECT_EQ(listed[0].hash, history.c(2));
  EXPECT_EQ(listed[0].summary, "c2");
  EXPECT_EQ(history.start({{history.c(2), pick, std::nullopt}}).error(),
            "The rebase plan must include every commit exactly once.");

  // One untracked file is enough to count as a working tree change.
  test::write_file(history.repo.path(), "untracked.txt", "x");
  std::vector<RebasePlanItem> plan;
  // This plan picks every listed commit in order and is valid, so the refusal below can only come
  // from the untracked file.
  for (const CommitSummary& commit : listed) plan.push_back({commit.hash, pick, std::nullopt});
  EXPECT_EQ(history.start(plan).error(),
            "Commit or stash working tree changes before starting an interactive rebase.");
  // The unchanged HEAD and the absence of hand-off files show that each refusal came before any
  // work was done.
  EXPECT_EQ(rev_parse(history.repo.path()), head);
  EXPECT_FALSE(any_hand_off_file(history.git_dir()));
}

TEST(InteractiveRebase, RefusesARangeWithAMergeCommit) {
  History history;
  // The side branch leaves main at c3 and gets a commit of its own. Main has moved on to c6 by
  // then, so the merge cannot fast-forward and creates a real merge commit inside the range.
  run_git_in(history.repo.path(), {"checkout", "-q", "-b", "side", history.c(3)});
  commit_file(history.repo.path(), "side.txt", "s\n", "side");
  run_git_in(history.repo.path(), {"checkout", "-q", "main"});
  run_git_in(history.repo.path(), {"merge", "-q", "--no-edit", "side"});
  const std::string linear_only =
      "Interactive rebase currently supports linear commit ranges only. Choose a base after the "
      "last merge commit.";
  EXPECT_EQ(list_rebase_commits(history.repo.path(), history.base).error(), linear_only);
  // The empty plan would also break the rule that every commit is listed, so this shows that the
  // merge is reported first.
  EXPECT_EQ(history.start({}).error(), linear_only);
  EXPECT_EQ(
      list_rebase_commits(history.repo.path(), "nope").error().rfind("Could not find commit: ", 0),
      0u);
}

// c2 and c3 both change shared.txt; putting c3 first stops on conflicts.
struct ConflictingHistory {
  // Each initialiser below commits on top of the one before, so the order of the members is the
  // order of the history. Moving a member would build different commits.
  test::TestRepo repo = test::make_repo_with_commit();
  std::string base = commit_file(repo.path(), "shared.txt", "one\n", "c1");
  std::string two = commit_file(repo.path(), "shared.txt", "two\n", "two\n\nbody two");
  std::string three = commit_file(repo.path(), "shared.txt", "three\n", "three");
  std::string four = commit_file(repo.path(), "f4", "4\n", "four\n\nbody four\n\nTrailer: 4");
  std::string git_dir = repo.join(".git");

  // `three` changes "two" to "three" but meets "one", so the first step stops. `two` changes "one"
  // to "two" and stops again if the first conflict was resolved to "three". `four` only adds its
  // own file and goes through.
  std::expected<RepoStatus, std::string> start() {
    return start_interactive_rebase(
        repo.path(), base,
        {{three, pick, std::nullopt}, {two, reword, "Two new"}, {four, reword, "Four new"}},
        editor_program);
  }
  // Staging the file is what marks the conflict as resolved for git, and a continue is refused
  // without it. The content should differ from the commit before, or the step has no change left
  // to record.
  void resolve(std::string_view content) {
    test::write_file(repo.path(), "shared.txt", content);
    run_git_in(repo.path(), {"add", "shared.txt"});
  }
  std::string message(std::string_view revision) const {
    return run_git_in(repo.path(), {"log", "-1", "--format=%B", std::string(revision)});
  }
};

// A new subject is kept as given, as `git commit -m` keeps it: git's
// clean-up must not take "#42 ..." for a comment, neither at the start nor
// in a continue after a conflict.
TEST(InteractiveRebase, SubjectsStartingWithTheCommentCharacterAreKept) {
  History history;
  // `#` is git's default comment character, and `;` is the next one it tries when core.commentChar
  // is set to auto.
  auto status = history.start({{history.c(2), reword, "#42 fix crash"},
                               {history.c(3), reword, ";semicolon"},
                               {history.c(4), pick, std::nullopt},
                               {history.c(5), pick, std::nullopt},
                               {history.c(6), pick, std::nullopt}});
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_FALSE(status->rebase_in_progress);
  EXPECT_EQ(history.subjects(),
            (std::vector<std::string>{"#42 fix crash", ";semicolon", "c4", "c5", "c6"}));
  // HEAD~4 is the oldest of the five rewritten commits. Its body and trailer show that the subject
  // was replaced and not merely added or lost.
  EXPECT_EQ(history.message("HEAD~4"), "#42 fix crash\n\nbody c2\n\nSigned-off-by: A <a@b>\n\n");

  ConflictingHistory conflicting;
  auto stopped = start_interactive_rebase(conflicting.repo.path(), conflicting.base,
                                          {{conflicting.three, pick, std::nullopt},
                                           {conflicting.two, reword, "#7 two"},
                                           {conflicting.four, pick, std::nullopt}},
                                          editor_program);
  ASSERT_TRUE(stopped.has_value()) << stopped.error();
  conflicting.resolve("three\n");
  // This continue stops again, at the conflict of `two`. A stop on a conflict comes back as a
  // status and not as an error, so has_value() holds.
  ASSERT_TRUE(rebase_continue(conflicting.repo.path()).has_value());
  conflicting.resolve("two\n");
  auto done = rebase_continue(conflicting.repo.path());
  ASSERT_TRUE(done.has_value()) << done.error();
  // `four` lies on top, so the reworded commit is HEAD~1.
  EXPECT_EQ(conflicting.message("HEAD~1"), "#7 two\n\nbody two\n\n");
}

// A stop that is no conflict (here a commit-msg hook refusing the new
// message) is an error that says why, and the rebase stays for the user.
TEST(InteractiveRebase, AStopWithoutConflictsIsAnError) {
  History history;
  // Git runs commit-msg whenever it records an edited message, and a non-zero exit makes it refuse
  // the commit. The text goes to stderr and must turn up in the error below.
  test::write_file(history.repo.path(), ".git/hooks/commit-msg",
                   "#!/bin/sh\necho 'commit-msg: no thanks' >&2\nexit 1\n");
  ::chmod(history.repo.join(".git/hooks/commit-msg").c_str(), 0755);
  // The reword is the first step, so the hook stops the rebase before the picks are reached.
  auto status = history.start({{history.c(2), reword, "renamed"},
                               {history.c(3), pick, std::nullopt},
                               {history.c(4), pick, std::nullopt},
                               {history.c(5), pick, std::nullopt},
                               {history.c(6), pick, std::nullopt}});
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().rfind("Interactive rebase failed: ", 0), 0u) << status.error();
  EXPECT_NE(status.error().find("commit-msg: no thanks"), std::string::npos) << status.error();
  // The directory holds git's state of the running rebase. Its presence means that the user can
  // still fix the cause and continue, or abort as done next.
  EXPECT_TRUE(path_exists(history.git_dir() + "/rebase-merge"));
  ASSERT_TRUE(rebase_abort(history.repo.path()).has_value());
}

// With rebase.updateRefs git moves the branches stacked on the rewritten
// commits; the plan must keep git's update-ref steps for that.
TEST(InteractiveRebase, StackedBranchesFollowWithUpdateRefs) {
  History history;
  run_git_in(history.repo.path(), {"config", "rebase.updateRefs", "true"});
  run_git_in(history.repo.path(), {"branch", "stacked-four", history.c(4)});
  run_git_in(history.repo.path(), {"branch", "stacked-three", history.c(3)});
  // c5 is folded into c3 ahead of c4, so the branch at c3 has to move to the combined commit and
  // the branch at c4 to the commit after it.
  auto status = history.start({{history.c(2), reword, "Two renamed"},
                               {history.c(3), pick, std::nullopt},
                               {history.c(5), fixup, std::nullopt},
                               {history.c(4), pick, std::nullopt},
                               {history.c(6), pick, std::nullopt}});
  ASSERT_TRUE(status.has_value()) << status.error();
  auto subject = [&](const std::string& revision) {
    return run_git_in(history.repo.path(), {"log", "-1", "--format=%s", revision});
  };
  // Each branch points at its own rewritten commit, now on the new history.
  EXPECT_EQ(subject("stacked-four"), "c4\n");
  EXPECT_EQ(subject("stacked-three"), "c3\n");
  // The parent carries the new subject, so the branch is on the rewritten history and not on the
  // old c3, whose parent is still called c2.
  EXPECT_EQ(subject("stacked-three~1"), "Two renamed\n");
  // `merge-base --is-ancestor` answers through its exit status, where 0 means yes.
  EXPECT_EQ(
      test::try_git_in(history.repo.path(), {"merge-base", "--is-ancestor", "stacked-four", "HEAD"})
          .first,
      0);
  EXPECT_NE(rev_parse(history.repo.path(), "stacked-four"), history.c(4));
}

// A rebase aborted outside the program (a terminal, the terminal panel)
// leaves the program's files; a later rebase must not take them for its own.
TEST(InteractiveRebase, LeftoversOfAnAbortedRebaseNeverReachALaterOne) {
  ConflictingHistory history;
  // Stops on the first conflict, with the rewords of `two` and `four` still waiting in the queue.
  ASSERT_TRUE(history.start().has_value());
  // Git removes its own state here but knows nothing of the program's files, so the queue and the
  // commit editor stay behind.
  run_git_in(history.repo.path(), {"rebase", "--abort"});
  // A plain rebase of the same commits that stops on the same conflict.
  run_git_in(history.repo.path(), {"branch", "other", history.base});
  commit_file(history.repo.path(), "unrelated", "u\n", "unrelated");
  run_git_in(history.repo.path(), {"checkout", "-q", "other"});
  // `other` changes shared.txt from the same base as `two`, so replaying main on top of it must
  // conflict.
  commit_file(history.repo.path(), "shared.txt", "other\n", "other");
  run_git_in(history.repo.path(), {"checkout", "-q", "main"});
  auto stopped = rebase_branch(history.repo.path(), "other");
  ASSERT_TRUE(stopped.has_value()) << stopped.error();
  ASSERT_TRUE(stopped->rebase_in_progress);
  // Main has four commits to replay, so four rounds are enough, and the bound keeps a rebase that
  // never ends from hanging the test. The step number makes each resolution different from the
  // last, so no replayed commit becomes empty.
  for (int step = 0; step < 4 && path_exists(history.git_dir + "/rebase-merge"); ++step) {
    history.resolve("resolved " + std::to_string(step) + "\n");
    auto continued = rebase_continue(history.repo.path());
    ASSERT_TRUE(continued.has_value()) << continued.error();
  }
  EXPECT_FALSE(path_exists(history.git_dir + "/rebase-merge"));
  // `unrelated` and `four` lie above it, so HEAD~2 is `three` with the message it was committed
  // with.
  EXPECT_EQ(history.message("HEAD~2"), "three\n\n");
  EXPECT_FALSE(any_hand_off_file(history.git_dir));
}

TEST(InteractiveRebase, StopsOnConflictsAndContinuesWithThePendingRewords) {
  ConflictingHistory history;
  // Stops at the first step, because `three` is applied straight onto `base`.
  auto stopped = history.start();
  ASSERT_TRUE(stopped.has_value()) << stopped.error();
  EXPECT_TRUE(stopped->rebase_in_progress);
  // The conflict shows up in the unstaged state of the file.
  EXPECT_EQ(stopped->files.at(0).path, "shared.txt");
  EXPECT_EQ(stopped->files.at(0).unstaged, FileStatus::conflicted);
  // Only what the continue needs stays, and all of it in the git directory.
  EXPECT_FALSE(path_exists(history.git_dir + "/quarn-interactive-rebase-todo"));
  EXPECT_FALSE(path_exists(history.git_dir + "/.quarn-sequence-editor"));
  EXPECT_TRUE(path_exists(history.git_dir + "/quarn-interactive-rebase-messages"));
  struct stat info {};
  ASSERT_EQ(::stat((history.git_dir + "/.quarn-commit-editor").c_str(), &info), 0);
  // Git has to execute this copy, so the owner needs the execute bit, and no one else gets any
  // access.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_FALSE(path_exists(history.repo.join(".quarn-commit-editor")));

  // The second step conflicts too: the queue stays for the next continue.
  history.resolve("three\n");
  auto again = rebase_continue(history.repo.path());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->rebase_in_progress);
  EXPECT_TRUE(path_exists(history.git_dir + "/quarn-interactive-rebase-messages"));

  history.resolve("two\n");
  // This one continue finishes `two` and then runs `four`, so both queued subjects are applied in
  // the same call.
  auto done = rebase_continue(history.repo.path());
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_FALSE(done->rebase_in_progress);
  EXPECT_EQ(history.message("HEAD"), "Four new\n\nbody four\n\nTrailer: 4\n\n");
  EXPECT_EQ(history.message("HEAD~1"), "Two new\n\nbody two\n\n");
  EXPECT_EQ(history.message("HEAD~2"), "three\n\n");
  EXPECT_FALSE(any_hand_off_file(history.git_dir));
}

TEST(InteractiveRebase, AContinueThatFailsWithoutConflictsKeepsTheRewords) {
  ConflictingHistory history;
  // `four` is moved between the two conflicting commits, so that a pick comes next after the first
  // conflict is resolved.
  auto stopped = start_interactive_rebase(history.repo.path(), history.base,
                                          {{history.three, pick, std::nullopt},
                                           {history.four, pick, std::nullopt},
                                           {history.two, reword, "Two new"}},
                                          editor_program);
  ASSERT_TRUE(stopped.has_value()) << stopped.error();
  history.resolve("three\n");
  // An untracked file in the way of the next pick fails the continue
  // without a conflict, and the rebase stays in progress.
  test::write_file(history.repo.path(), "f4", "in the way\n");
  // Unlike a stop on a conflict, this is an error. Git will not overwrite the untracked f4 when it
  // picks `four`.
  auto failed = rebase_continue(history.repo.path());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().rfind("Rebase continue failed: ", 0), 0u) << failed.error();
  EXPECT_TRUE(path_exists(history.git_dir + "/rebase-merge"));
  // The reword of `two` has not run yet. If the failed continue cleaned up here, a later one would
  // quietly keep the old subject.
  EXPECT_TRUE(path_exists(history.git_dir + "/quarn-interactive-rebase-messages"));
  EXPECT_TRUE(path_exists(history.git_dir + "/.quarn-commit-editor"));

  ::unlink(history.repo.join("f4").c_str());
  // With the file gone git picks `four` again and moves on to `two`.
  auto again = rebase_continue(history.repo.path());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->rebase_in_progress);  // "two" conflicts with "three"
  history.resolve("two\n");
  auto done = rebase_continue(history.repo.path());
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_FALSE(done->rebase_in_progress);
  // `two` is the last step of this plan, so its new subject is found at HEAD.
  EXPECT_EQ(history.message("HEAD"), "Two new\n\nbody two\n\n");
  EXPECT_FALSE(any_hand_off_file(history.git_dir));
}

TEST(InteractiveRebase, RewordsNeverAppliedAreReported) {
  ConflictingHistory history;
  ASSERT_TRUE(history.start().has_value());
  // Without its commit editor the continue keeps git's messages.
  ::unlink((history.git_dir + "/.quarn-commit-editor").c_str());
  history.resolve("three\n");
  // This continue stops at the conflict of `two`, and the loss is not reported while the rebase is
  // still running.
  ASSERT_TRUE(rebase_continue(history.repo.path()).has_value());
  history.resolve("two\n");
  auto finished = rebase_continue(history.repo.path());
  // Git itself succeeded, but both queue entries are still unused, and that turns the result into
  // an error. The subjects are named in the order of the plan.
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error(),
            "The rebase finished, but these new commit messages were not applied: \"Two new\", "
            "\"Four new\".");
  // The rebase is really over, so nothing may be left behind in spite of the error.
  EXPECT_FALSE(path_exists(history.git_dir + "/rebase-merge"));
  EXPECT_FALSE(any_hand_off_file(history.git_dir));
}

TEST(InteractiveRebase, AbortRemovesTheHandOffFiles) {
  ConflictingHistory history;
  std::string head = rev_parse(history.repo.path());
  ASSERT_TRUE(history.start().has_value());
  // The conflicted file counts as a working tree change, so a second start is refused. The abort
  // below still has to work after it.
  EXPECT_EQ(history.start().error(),
            "Commit or stash working tree changes before starting an interactive rebase.");
  auto aborted = rebase_abort(history.repo.path());
  ASSERT_TRUE(aborted.has_value()) << aborted.error();
  EXPECT_FALSE(aborted->rebase_in_progress);
  // HEAD is back at the commit from before the start, which the abort has to restore.
  EXPECT_EQ(rev_parse(history.repo.path()), head);
  EXPECT_FALSE(any_hand_off_file(history.git_dir));
}

// A branch may commit files named like the editor copies, and a user may
// keep one untracked in the root: git must never run them, and the rebase
// must never delete or change them.
TEST(InteractiveRebase, FilesNamedLikeTheEditorCopiesAreNeverRun) {
  test::TestRepo repo = test::make_repo_with_commit();
  test::TempDir outside;
  std::string marker = outside.join("ran");
  // The script leaves a marker file when it runs. It exits with 0, so git would take it for a
  // successful editor and only the marker would give it away.
  std::string script = "#!/bin/sh\ntouch '" + marker + "'\nexit 0\n";
  // The repository's first commit is the base, so the commit that adds the scripts is itself
  // replayed.
  std::string base = rev_parse(repo.path());
  test::write_file(repo.path(), ".quarn-commit-editor", script);
  test::write_file(repo.path(), "sub/.quarn-sequence-editor", script);
  ::chmod(repo.join(".quarn-commit-editor").c_str(), 0755);
  run_git_in(repo.path(), {"add", "."});
  run_git_in(repo.path(), {"commit", "-q", "-m", "hostile"});
  std::string hostile = rev_parse(repo.path());
  std::string later = commit_file(repo.path(), "later.txt", "l\n", "later");
  // This copy is never added, and the start is still expected to succeed. That differs from
  // untracked.txt in RefusesBeforeTouchingAnything, which blocks it.
  test::write_file(repo.path(), ".quarn-sequence-editor", script);
  ::chmod(repo.join(".quarn-sequence-editor").c_str(), 0755);

  // Git needs the sequence editor for the plan and the commit editor for the reword, so both names
  // come into play while files of the same names lie in the working tree.
  auto status = start_interactive_rebase(
      repo.path(), base, {{hostile, pick, std::nullopt}, {later, reword, "Later new"}},
      editor_program);
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_FALSE(path_exists(marker));
  EXPECT_EQ(run_git_in(repo.path(), {"log", "-1", "--format=%s"}), "Later new\n");
  // The two root files and the one in `sub` must keep their content, whether committed or
  // untracked.
  EXPECT_EQ(test::read_file(repo.join(".quarn-commit-editor")), script);
  EXPECT_EQ(test::read_file(repo.join(".quarn-sequence-editor")), script);
  EXPECT_EQ(test::read_file(repo.join("sub/.quarn-sequence-editor")), script);
}

TEST(InteractiveRebase, ThroughTheCommandOfTheRealExecutable) {
  History history;
  // The plan mixes the accepted JSON forms: objects without a message, an array of hash, action
  // and message, and an action written as an object with a null value.
  Json plan = Json::array();
  plan.push_back({{"hash", history.c(2)}, {"action", "pick"}});
  plan.push_back(Json::array({history.c(3), "reword", "Three via invoke"}));
  for (int number = 4; number <= 6; ++number)
    plan.push_back({{"hash", history.c(number)}, {"action", {{"fixup", nullptr}}}});
  auto listed = test::invoke_quarn("list_interactive_rebase_commits",
                                   {{"path", history.repo.path()}, {"base", history.base}});
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->size(), 5u);
  // Index 4 is the last of the five, so the newest commit closes the list here too.
  EXPECT_EQ((*listed)[4]["summary"], "c6");
  auto status =
      test::invoke_quarn("start_interactive_rebase",
                         {{"path", history.repo.path()}, {"base", history.base}, {"plan", plan}});
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_EQ((*status)["rebase_in_progress"], false);
  // c4 to c6 are fixups, so they vanish into c3 and leave its new subject alone.
  EXPECT_EQ(history.subjects(), (std::vector<std::string>{"c2", "Three via invoke"}));
}

// The desktop program serves as git's editor before it would open a
// display, start telemetry or run git.
TEST(InteractiveRebase, TheDesktopProgramEditsWithoutADisplay) {
  // The desktop program is expected in the same directory as quarn-invoke.
  std::string program = std::filesystem::path(editor_program).parent_path() / "quarn";
  if (!path_exists(program)) GTEST_SKIP() << "the desktop program is not built here";
  test::ScopedEnv env;
  // Git and the editor it starts inherit this environment, so the program cannot reach a display
  // or a session bus. `env` has to live until the rebase is done.
  env.unset("DISPLAY").unset("WAYLAND_DISPLAY").unset("DBUS_SESSION_BUS_ADDRESS");
  History history;
  // The squash makes git open the commit editor for a step that has no queue entry, so the program
  // must also cope with a message it leaves alone.
  auto status = history.start({{history.c(2), reword, "Two by the desktop program"},
                               {history.c(3), pick, std::nullopt},
                               {history.c(4), squash, std::nullopt},
                               {history.c(5), pick, std::nullopt},
                               {history.c(6), pick, std::nullopt}},
                              program);
  ASSERT_TRUE(status.has_value()) << status.error();
  // The combined commit keeps c3 as its subject, since the message of c4 is added below it.
  EXPECT_EQ(history.subjects(),
            (std::vector<std::string>{"Two by the desktop program", "c3", "c5", "c6"}));
}

}  // namespace
}  // namespace quarn
