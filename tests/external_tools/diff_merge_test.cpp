/*
 * Runs the external diff and merge commands on real repositories, with a recording program in
 * place of the tool. Each launch writes the needed versions of a file into a private folder, fills
 * the placeholders in the arguments, waits for the tool and judges its exit status. The fixture
 * points TMPDIR at a folder of its own, so every test can also check that no private folder is
 * left, whether the launch worked, failed or was refused.
 */
#include "external_tools/diff_merge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::StandInProgram;

// The process id is part of the name, so folders of other processes do not match.
std::string tool_folder_prefix(std::string_view kind) {
  return "quarn-" + std::string(kind) + "-" + std::to_string(::getpid()) + "-";
}

// env_ is declared after temp_ and so is destroyed before it, which means the folder still exists
// while the environment is being cleaned up.
class ExternalHandOff : public ::testing::Test {
 protected:
  ExternalHandOff() { env_.set("TMPDIR", temp_.path()); }

  // The command travels as a two-element array, the program and its argument list. The default
  // arguments hold just the two placeholders a diff fills in.
  Answer diff(const std::string& path, const std::string& file, const StandInProgram& tool,
              const std::string& scope, std::vector<std::string> args = {"{left}", "{right}"}) {
    return harness_.call(
        "launch_external_diff",
        {{"path", path}, {"file", file}, {"command", {tool.program(), args}}, {"scope", scope}});
  }
  // A merge has four placeholders; {result} stands for the file in the working tree, the other
  // three for copies.
  Answer merge(const std::string& path, const std::string& file, const StandInProgram& tool,
               std::vector<std::string> args = {"{base}", "{ours}", "{theirs}", "{result}"}) {
    return harness_.call("launch_external_merge",
                         {{"path", path}, {"file", file}, {"command", {tool.program(), args}}});
  }
  // Private folders left in the temporary directory.
  std::vector<std::string> leftovers() {
    // Both kinds are collected, so a test that mixes diffs and merges needs one check.
    auto diffs = test::names_starting_with(temp_.path(), tool_folder_prefix("diff"));
    auto merges = test::names_starting_with(temp_.path(), tool_folder_prefix("merge"));
    diffs.insert(diffs.end(), merges.begin(), merges.end());
    return diffs;
  }

  test::TempDir temp_;
  test::ScopedEnv env_;
  test::CommandHarness harness_;
};

TEST_F(ExternalHandOff, DiffScopesWriteTheirSidesIntoAPrivateFolder) {
  auto repo = test::make_repo_with_commit();
  test::commit_file(repo.path(), "sub/dir/a.txt", "committed\n");
  test::write_file(repo.path(), "sub/dir/a.txt", "staged\n");
  test::run_git_in(repo.path(), {"add", "sub/dir/a.txt"});
  // HEAD, index and working tree now hold three different texts, so a scope that reads the wrong
  // side cannot pass.
  test::write_file(repo.path(), "sub/dir/a.txt", "working\n");
  struct Case {
    std::string scope;
    std::string left_name, left;
    std::string right_name, right;
  } cases[] = {
      {"head", "HEAD-a.txt", "committed\n", "WORKTREE-a.txt", "working\n"},
      {"staged", "HEAD-a.txt", "committed\n", "INDEX-a.txt", "staged\n"},
      {"unstaged", "INDEX-a.txt", "staged\n", "WORKTREE-a.txt", "working\n"},
  };
  for (const Case& c : cases) {
    StandInProgram tool("meld", "", {.record = true});
    EXPECT_EQ(diff(repo.path(), "sub/dir/a.txt", tool, c.scope), "null") << c.scope;
    // Read without waiting: the command answers only after the tool has ended, so the record must
    // be complete by now.
    auto run = tool.recorded_run();
    ASSERT_TRUE(run.has_value()) << c.scope;
    ASSERT_EQ(run->files.size(), 2u);
    EXPECT_EQ(std::filesystem::path(run->files[0].argument).filename(), c.left_name);
    // The content comes from the record made while the tool ran, because the private folder is
    // removed afterwards.
    EXPECT_EQ(run->files[0].content, c.left);
    EXPECT_EQ(std::filesystem::path(run->files[1].argument).filename(), c.right_name);
    EXPECT_EQ(run->files[1].content, c.right);
    // rfind with position 0 can match only at the start, so a result of 0 means that the folder
    // name begins with the prefix.
    EXPECT_EQ(std::filesystem::path(run->files[0].argument)
                  .parent_path()
                  .filename()
                  .string()
                  .rfind(tool_folder_prefix("diff"), 0),
              0u);
    // Only the owner can read the copies or enter their folder, which matters because temporary
    // directories are often shared.
    EXPECT_EQ(run->files[0].mode, "600");
    EXPECT_EQ(run->files[0].folder_mode, "700");
    // canonical resolves links, since the temporary path itself may contain some.
    EXPECT_EQ(run->cwd, std::filesystem::canonical(repo.path()).string());
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExternalHandOff, MissingSidesAreEmptyFiles) {
  auto repo = test::make_repo_with_commit();
  test::commit_file(repo.path(), "gone.txt", "was here\n");
  // Only the working file goes; HEAD still has it, so the left side has text and the right side is
  // empty.
  std::filesystem::remove(repo.join("gone.txt"));
  test::write_file(repo.path(), "new.txt", "new\n");
  // The file is now in the index but not in HEAD, which makes the left side of the staged scope
  // the empty one.
  test::run_git_in(repo.path(), {"add", "new.txt"});
  StandInProgram deleted("meld", "", {.record = true});
  EXPECT_EQ(diff(repo.path(), "gone.txt", deleted, "head"), "null");
  auto run = deleted.recorded_run();
  ASSERT_TRUE(run && run->files.size() == 2);
  EXPECT_EQ(run->files[0].content, "was here\n");
  EXPECT_EQ(run->files[1].content, "");
  StandInProgram added("meld", "", {.record = true});
  EXPECT_EQ(diff(repo.path(), "new.txt", added, "staged"), "null");
  run = added.recorded_run();
  ASSERT_TRUE(run && run->files.size() == 2);
  EXPECT_EQ(run->files[0].content, "");
  EXPECT_EQ(run->files[1].content, "new\n");
}

TEST_F(ExternalHandOff, MergeHandsOverTheThreeStagesAndTheWorkingFile) {
  // A conflicted merge keeps three versions in the index: stage 1 is the base, stage 2 ours and
  // stage 3 theirs.
  auto repo = test::make_merge_conflict("c.txt", {"base\n", "ours\n", "theirs\n"});
  StandInProgram tool("kdiff3", "", {.record = true});
  EXPECT_EQ(merge(repo.path(), "c.txt", tool), "null");
  auto run = tool.recorded_run();
  ASSERT_TRUE(run.has_value());
  ASSERT_EQ(run->files.size(), 4u);
  EXPECT_EQ(std::filesystem::path(run->files[0].argument).filename(), "BASE-c.txt");
  EXPECT_EQ(run->files[0].content, "base\n");
  EXPECT_EQ(std::filesystem::path(run->files[1].argument).filename(), "OURS-c.txt");
  EXPECT_EQ(run->files[1].content, "ours\n");
  EXPECT_EQ(std::filesystem::path(run->files[2].argument).filename(), "THEIRS-c.txt");
  EXPECT_EQ(run->files[2].content, "theirs\n");
  // The fourth argument is the file in the repository, not a copy, so what the tool saves there is
  // the merge result.
  EXPECT_EQ(run->files[3].argument, std::filesystem::canonical(repo.join("c.txt")).string());
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExternalHandOff, ExitStatusesAreJudgedPerCommandAndTool) {
  auto repo = test::make_merge_conflict("c.txt", {"base\n", "ours\n", "theirs\n"});
  // Exit status 1 from a diff only means that the files differ, but from a merge it is a failure.
  // For bcompare a merge that ends with 13 is accepted while 3 is not. Death by a signal is an
  // error for both commands.
  struct Case {
    const char* name;
    std::string program;
    std::string then;
    bool is_merge;
    std::string expected;  // "null" or the message
  } cases[] = {
      {"diff_exit_one_means_different", "meld", "exit 1", false, "null"},
      {"merge_exit_one_fails", "meld", "exit 1", true,
       "External tool exited with status exit status: 1."},
      {"beyond_compare_code_13", "bcompare", "exit 13", true, "null"},
      {"beyond_compare_code_3", "bcompare", "exit 3", true,
       "External tool exited with status exit status: 3."},
      {"killed_diff", "meld", "kill -9 $$", false,
       "External tool exited with status signal: 9 (SIGKILL)."},
      {"killed_merge", "meld", "kill -9 $$", true,
       "External tool exited with status signal: 9 (SIGKILL)."},
  };
  for (const Case& c : cases) {
    // The second argument is shell text that sets how the program ends; in "kill -9 $$" the shell
    // kills itself.
    StandInProgram tool(c.program, c.then, {.record = true});
    Answer answer =
        c.is_merge ? merge(repo.path(), "c.txt", tool) : diff(repo.path(), "c.txt", tool, "head");
    // Success and failure need different comparisons: a plain value for the first, std::unexpected
    // for the second.
    if (c.expected == "null")
      EXPECT_EQ(answer, "null") << c.name;
    else
      EXPECT_EQ(answer, std::unexpected(c.expected)) << c.name;
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExternalHandOff, RefusalsLeaveNoFolderBehind) {
  auto repo = test::make_merge_conflict("c.txt", {"base\n", "ours\n", "theirs\n"});
  StandInProgram tool("meld", "", {.record = true});
  // {left} exists for diffs only, so a merge refuses it, and the next check shows that the tool
  // was not started.
  EXPECT_EQ(
      merge(repo.path(), "c.txt", tool, {"{left}"}),
      std::unexpected(std::string("Unknown or unavailable placeholder in argument '{left}'.")));
  EXPECT_FALSE(tool.recorded_run().has_value());
  EXPECT_EQ(merge(repo.path(), "missing.txt", tool),
            std::unexpected(std::string(
                "Could not resolve file path: No such file or directory (os error 2)")));
  EXPECT_EQ(
      harness_.call("launch_external_diff", {{"path", repo.path()},
                                             {"file", "c.txt"},
                                             {"command", {"no-such-tool-anywhere", Json::array()}},
                                             {"scope", "head"}}),
      std::unexpected(
          std::string("Could not launch external tool: no-such-tool-anywhere: No such file or "
                      "directory (os error 2)")));
  // An unknown scope already fails when the arguments are read, and the message lists the accepted
  // words.
  EXPECT_EQ(harness_.call("launch_external_diff", {{"path", repo.path()},
                                                   {"file", "c.txt"},
                                                   {"command", {"meld", Json::array()}},
                                                   {"scope", "index"}}),
            std::unexpected(std::string(
                "invalid args `scope` for command `launch_external_diff`: unknown variant "
                "`index`, expected one of `head`, `staged`, `unstaged`")));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExternalHandOff, AFailedReadOfTheWorkingFileLeavesNoFolderBehind) {
  // File permissions do not stop root, so the read below would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  auto repo = test::make_repo_with_commit();
  test::commit_file(repo.path(), "locked.txt", "x\n");
  // The committed version can still be read from git, so only the working side of the diff fails.
  std::filesystem::permissions(repo.join("locked.txt"), std::filesystem::perms::none);
  StandInProgram tool("meld", "", {.record = true});
  auto answer = diff(repo.path(), "locked.txt", tool, "head");
  std::filesystem::permissions(repo.join("locked.txt"), std::filesystem::perms::owner_all);
  EXPECT_EQ(
      answer,
      std::unexpected(std::string("Could not read working file: Permission denied (os error 13)")));
  EXPECT_TRUE(leftovers().empty());
}

// The three values are the exit code, the signal number and whether a core was dumped. A signal
// without a known name, such as 40, is shown by its number alone.
TEST(ExitStatusText, NamesCodesAndSignals) {
  EXPECT_EQ(exit_status_text({3, std::nullopt, false}), "exit status: 3");
  EXPECT_EQ(exit_status_text({std::nullopt, 15, false}), "signal: 15 (SIGTERM)");
  EXPECT_EQ(exit_status_text({std::nullopt, 11, true}), "signal: 11 (SIGSEGV) (core dumped)");
  EXPECT_EQ(exit_status_text({std::nullopt, 40, false}), "signal: 40");
}

}  // namespace
}  // namespace quarn
