/*
 * Runs the merge functions on real git repositories built by the fixtures, then checks the
 * returned status or error text against what git itself reports. Conflict fixtures take their
 * contents in the order base, ours, theirs, with main checked out as the "ours" side. A test
 * usually prepares the branches, calls merge_branch, and then resolves, continues or aborts,
 * because the later calls depend on the merge state that git keeps in the repository. Refusals are
 * checked together with HEAD or file contents, so a call that fails but still changes something is
 * caught. The last test sends the same operations through the command dispatcher as JSON.
 */
#include "git/changes/merge.h"

#include <gtest/gtest.h>

#include "git/changes/conflicts.h"
#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::ConflictSides;

// Git's %P prints the full parent hashes separated by a space, and log adds a newline. The first
// parent is the commit that was merged into, so comparing against "main topic" checks the order as
// well as the two hashes.
std::string parents_of(const std::string& dir, std::string_view revision = "HEAD") {
  return test::run_git_in(dir, {"log", "-1", "--format=%P", std::string(revision)});
}

TEST(MergeStrategy, MapsTheFourStrategiesExactly) {
  using Option = std::optional<std::string_view>;
  // An absent strategy and "default" both succeed with an empty option, meaning no extra flag for
  // git. Calling value() keeps that apart from an error.
  EXPECT_EQ(merge_strategy_option(std::nullopt).value(), Option{});
  EXPECT_EQ(merge_strategy_option("default").value(), Option{});
  EXPECT_EQ(merge_strategy_option("squash").value(), Option{"--squash"});
  EXPECT_EQ(merge_strategy_option("no-ff").value(), Option{"--no-ff"});
  EXPECT_EQ(merge_strategy_option("ff-only").value(), Option{"--ff-only"});
  // Matching is exact: case, a leading space or an underscore makes the name unknown. The empty
  // string is an error too, unlike an absent strategy.
  for (const char* strategy : {"Squash", "", " squash", "no_ff", "Default"}) {
    EXPECT_EQ(merge_strategy_option(strategy).error(), "Unknown merge strategy.") << strategy;
  }
}

TEST(MergeBranch, ChecksTheNameBeforeTheStrategy) {
  auto repo = test::make_repo_with_commit();
  std::string head = test::rev_parse(repo.path());
  // Both arguments are bad here, so the error text shows which check comes first.
  EXPECT_EQ(merge_branch(repo.path(), "  \t", "Squash").error(), "Branch name must not be empty.");
  EXPECT_EQ(merge_branch(repo.path(), "main", "Squash").error(), "Unknown merge strategy.");
  // A name with a leading dash could be read by git as an option. The " -s" case shows that
  // surrounding spaces do not hide the dash.
  for (const char* name : {"--abort", " -s", "-Xours"}) {
    EXPECT_EQ(merge_branch(repo.path(), name, std::nullopt).error(),
              "Branch name must not start with '-'.")
        << name;
  }
  EXPECT_EQ(test::rev_parse(repo.path()), head);
}

TEST(MergeBranch, DefaultFastForwardsUnderTheTrimmedName) {
  // Each strategy gets its own repository, since a successful merge moves main and would leave the
  // second pass nothing to merge.
  for (std::optional<std::string> strategy : {std::optional<std::string>{}, {"default"}}) {
    auto repo = test::make_repo_with_commit();
    test::run_git_in(repo.path(), {"checkout", "--quiet", "-b", "topic"});
    std::string topic = test::commit_file(repo.path(), "topic.txt", "topic\n");
    test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
    auto status = merge_branch(repo.path(), "  topic \n", strategy).value();
    // Main gained no commit after topic branched off, so a fast-forward is possible. HEAD being
    // exactly topic's commit proves that no merge commit was added.
    EXPECT_EQ(test::rev_parse(repo.path()), topic);
    EXPECT_TRUE(status.clean);
    EXPECT_FALSE(status.merge_in_progress);
    EXPECT_EQ(status.current_branch, "main");
  }
}

TEST(MergeBranch, NoFastForwardMakesAMergeCommit) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"checkout", "--quiet", "-b", "topic"});
  std::string topic = test::commit_file(repo.path(), "topic.txt", "topic\n");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  std::string main = test::rev_parse(repo.path());
  // A fast-forward would be possible here as well, so the second parent seen below can only come
  // from the no-ff strategy.
  ASSERT_TRUE(merge_branch(repo.path(), "topic", "no-ff").has_value());
  EXPECT_EQ(parents_of(repo.path()), main + " " + topic + "\n");
}

TEST(MergeBranch, SquashStagesWithoutAMerge) {
  // "Ours" has the same text as the base, so only "theirs" changes the file and the squash applies
  // without a conflict.
  auto repo = test::make_diverged_repo("file.txt", {"base\n", "base\n", "theirs\n"});
  std::string head = test::rev_parse(repo.path());
  auto status = merge_branch(repo.path(), "theirs", "squash").value();
  EXPECT_EQ(test::rev_parse(repo.path()), head);
  EXPECT_FALSE(status.merge_in_progress);
  ASSERT_EQ(status.files.size(), 1u);
  EXPECT_EQ(status.files[0].staged, FileStatus::modified);
  // A squash leaves its result in the index without recording a merge, so there is nothing to
  // continue even though a change is staged.
  EXPECT_EQ(merge_continue(repo.path()).error(), "No merge is in progress.");
}

TEST(MergeBranch, FailuresCarryGitsExplanation) {
  auto repo = test::make_diverged_repo("file.txt", {"base\n", "ours\n", "theirs\n"});
  // Each side has changed the file since the base, so main cannot be fast-forwarded to "theirs".
  auto ff_only = merge_branch(repo.path(), "theirs", "ff-only");
  ASSERT_FALSE(ff_only.has_value());
  EXPECT_TRUE(ff_only.error().starts_with("Merge failed: ")) << ff_only.error();
  EXPECT_NE(ff_only.error().find("fast-forward"), std::string::npos) << ff_only.error();

  auto missing = merge_branch(repo.path(), "nowhere", std::nullopt);
  EXPECT_EQ(missing.error(), "Merge failed: merge: nowhere - not something we can merge");

  // The merge would have to overwrite this uncommitted edit. Git refuses before touching the file,
  // and the read below confirms that the edit survives.
  test::write_file(repo.path(), "file.txt", "local edit\n");
  auto overwrite = merge_branch(repo.path(), "theirs", std::nullopt);
  ASSERT_FALSE(overwrite.has_value());
  EXPECT_TRUE(overwrite.error().starts_with("Merge failed: error: Your local changes"))
      << overwrite.error();
  EXPECT_EQ(test::read_file(repo.join("file.txt")), "local edit\n");
}

TEST(MergeBranch, StopOnConflictsIsASuccess) {
  auto repo = test::make_diverged_repo("file.txt", {"base\n", "ours\n", "theirs\n"});
  // Git exits with a failure code when it stops on conflicts, yet the call must return a status,
  // so that the caller can go on to resolve them.
  auto status = merge_branch(repo.path(), "theirs", std::nullopt).value();
  EXPECT_TRUE(status.merge_in_progress);
  EXPECT_TRUE(has_conflicted_file(status));
}

TEST(MergeBranch, ConflictsLeftFromBeforeAreNotThisMergesSuccess) {
  auto repo = test::make_merge_conflict("file.txt", {"base\n", "ours\n", "theirs\n"});
  // The new branch points at HEAD itself, so it brings no change that could conflict. The error is
  // due only to the unmerged entries already in the index, which shows that finding conflicts
  // afterwards is not enough to count as success.
  test::run_git_in(repo.path(), {"branch", "other", "HEAD"});
  auto again = merge_branch(repo.path(), "other", std::nullopt);
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().starts_with("Merge failed: ")) << again.error();
  EXPECT_NE(again.error().find("unmerged"), std::string::npos) << again.error();
}

TEST(MergeContinue, WaitsForTheLastResolutionThenCommits) {
  auto repo = test::make_diverged_repo("a.txt", {"base\n", "ours\n", "theirs\n"});
  // Adding b.txt with different text on each branch gives a second conflict beside a.txt, so one
  // resolution can be made while another is still open.
  test::commit_file(repo.path(), "b.txt", "ours b\n", "ours b");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "theirs"});
  std::string theirs = test::commit_file(repo.path(), "b.txt", "theirs b\n", "theirs b");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  std::string main = test::rev_parse(repo.path());
  ASSERT_TRUE(merge_branch(repo.path(), "theirs", std::nullopt).has_value());

  ASSERT_TRUE(resolve_conflict(repo.path(), "a.txt", "merged a\n").has_value());
  // With b.txt still unresolved the continue must be refused, and HEAD must stay on main's old
  // commit.
  EXPECT_EQ(merge_continue(repo.path()).error(),
            "Resolve all conflicts before continuing the merge.");
  EXPECT_EQ(test::rev_parse(repo.path()), main);

  ASSERT_TRUE(resolve_conflict_side(repo.path(), "b.txt", "theirs").has_value());
  auto status = merge_continue(repo.path()).value();
  EXPECT_FALSE(status.merge_in_progress);
  EXPECT_TRUE(status.clean);
  EXPECT_EQ(parents_of(repo.path()), main + " " + theirs + "\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"log", "-1", "--format=%s"}), "Merge branch 'theirs'\n");
}

// Settings under which --no-edit alone kept git's "# Conflicts:" lines (or
// its whole template) in the merge commit.
TEST(MergeContinue, MessageLeavesOutGitsCommentLines) {
  struct Case {
    const char* name;
    // Either empty, or a config key followed by its value.
    std::vector<std::string> setting;
  };
  for (const Case& c : {Case{"default", {}}, Case{"other_comment_char", {"core.commentChar", ";"}},
                        Case{"cleanup_verbatim", {"commit.cleanup", "verbatim"}},
                        Case{"cleanup_scissors", {"commit.cleanup", "scissors"}}}) {
    SCOPED_TRACE(c.name);
    auto repo = test::make_diverged_repo("a.txt", {"base\n", "ours\n", "theirs\n"});
    // The setting has to be in place before the merge, because git writes MERGE_MSG when the merge
    // stops.
    if (!c.setting.empty()) test::run_git_in(repo.path(), {"config", c.setting[0], c.setting[1]});
    ASSERT_TRUE(merge_branch(repo.path(), "theirs", std::nullopt).has_value());
    // Makes sure the lines to be removed were really there; otherwise the final check could pass
    // without testing anything.
    ASSERT_NE(test::read_file(repo.join(".git/MERGE_MSG")).find("Conflicts:"), std::string::npos);
    ASSERT_TRUE(resolve_conflict(repo.path(), "a.txt", "merged\n").has_value());
    ASSERT_TRUE(merge_continue(repo.path()).has_value());
    // The body is one subject line with its newline, and log adds another. Two newlines therefore
    // mean that nothing follows the subject.
    EXPECT_EQ(test::run_git_in(repo.path(), {"log", "-1", "--format=%B"}),
              "Merge branch 'theirs'\n\n");
  }
}

TEST(MergeAbort, RestoresTheStateBeforeTheMerge) {
  auto repo = test::make_merge_conflict("file.txt", {"base\n", "ours\n", "theirs\n"});
  auto status = merge_abort(repo.path()).value();
  EXPECT_FALSE(status.merge_in_progress);
  EXPECT_TRUE(status.clean);
  // The conflicted text is gone and main's own version is back.
  EXPECT_EQ(test::read_file(repo.join("file.txt")), "ours\n");
}

TEST(MergeContinueAndAbort, WithoutAMergeChangeNothing) {
  auto repo = test::make_repo_with_commit();
  // A staged edit is what a stray commit would record and a stray reset would lose, so HEAD and
  // the file contents together reveal either one.
  test::write_file(repo.path(), "README.md", "staged\n");
  test::run_git_in(repo.path(), {"add", "README.md"});
  std::string head = test::rev_parse(repo.path());
  EXPECT_EQ(merge_continue(repo.path()).error(), "No merge is in progress.");
  EXPECT_EQ(merge_abort(repo.path()).error(), "No merge is in progress.");
  EXPECT_EQ(test::rev_parse(repo.path()), head);
  EXPECT_EQ(test::read_file(repo.join("README.md")), "staged\n");
}

TEST(MergeCommands, AnswerThroughTheDispatcher) {
  auto repo = test::make_diverged_repo("file.txt", {"base\n", "ours\n", "theirs\n"});
  // An empty string counts as a given but unknown strategy, while the null below means none was
  // given. The refusal must also leave the repository unmerged, or the next call could not start
  // its merge.
  EXPECT_EQ(test::invoke_command("merge_branch",
                                 {{"path", repo.path()}, {"branch", "theirs"}, {"strategy", ""}})
                .error(),
            "Unknown merge strategy.");
  Json status =
      test::invoke_command("merge_branch",
                           {{"path", repo.path()}, {"branch", "theirs"}, {"strategy", nullptr}})
          .value();
  EXPECT_EQ(status.at("merge_in_progress"), true);
  Json aborted = test::invoke_command("merge_abort", {{"path", repo.path()}}).value();
  EXPECT_EQ(aborted.at("merge_in_progress"), false);
  EXPECT_EQ(test::invoke_command("merge_continue", {{"path", repo.path()}}).error(),
            "No merge is in progress.");
}

}  // namespace
}  // namespace quarn
