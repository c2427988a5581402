/*
 * Checks how a selection of paths becomes git commands, and what those commands do to real
 * repositories. The StagingPlan test feeds hand-made status entries to the planners and compares
 * the runs they return, each an argument prefix with its paths, in the order they have to happen.
 * The other suites build a temporary repository, change it, send a command with JSON arguments
 * through `invoke_command` and compare the `files` list in the answer position by position. Where
 * contents matter, they also read the files back from disk.
 */
#include "git/changes/staging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "status_shorthand.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {

// Stays outside the unnamed namespace below: googletest finds `PrintTo` by argument-dependent
// lookup, which doesn't search an unnamed namespace nested in the type's own.
void PrintTo(const PathRun& run, std::ostream* out) {
  *out << ::testing::PrintToString(run.base) << " -- " << ::testing::PrintToString(run.paths);
}

namespace {

using test::invoke_command;
using test::path_exists;
using test::read_file;
using test::run_git_in;
using test::write_file;
using namespace test::status_shorthand;

std::vector<std::string> add() { return {"add"}; }
std::vector<std::string> restore_staged() { return {"restore", "--staged"}; }
// `--cached` leaves the file on disk. `-f` is needed because `git rm` refuses a path whose staged
// content differs from both HEAD and the file. Unlike a restore from HEAD, this also works before
// the first commit.
std::vector<std::string> remove_from_index() { return {"rm", "--cached", "-f"}; }
std::vector<std::string> restore_both() {
  return {"restore", "--source=HEAD", "--staged", "--worktree"};
}
// Without `--staged` or a source, git restores from the index, so staged changes survive.
std::vector<std::string> restore_worktree() { return {"restore", "--worktree"}; }
// `git clean` deletes only untracked files. A path that is still in the index has to be taken out
// of it first.
std::vector<std::string> clean() { return {"clean", "-fd"}; }

// Each entry reads path, old path, staged state, unstaged state. Staging `orig` adds both halves
// of the unstaged rename. `was` is gone from index and disk, so it is translated to `staged-move`;
// as that path is selected too, it appears twice, since the plan doesn't remove duplicates.
// `other` has no entry and is passed on as it is.
TEST(StagingPlan, SortsSelectedPathsByTheirStatusEntry) {
  std::vector<StatusFile> files = {{"new", none, A, none},
                                   {"moved", "orig", none, R},
                                   {"staged-move", "was", R, M},
                                   {"u", none, none, U},
                                   {"m", none, M, M},
                                   {"copy", "src", A, none},
                                   {"moved-index", "gone", R, none}};
  // Both sides of a working-tree rename; only the new side of a staged one.
  EXPECT_EQ(plan_stage(files, {"orig", "staged-move", "was", "other"}),
            (PathRuns{{add(), {"orig", "moved", "staged-move", "staged-move", "other"}}}));
  // `new` and `copy` are both staged as added; what sets them apart is the old path. Only `new`,
  // which has none, goes to `rm --cached`. The restore run comes first even though `new` was
  // selected first.
  EXPECT_EQ(plan_unstage(files, {"new", "m", "staged-move", "copy", "unknown"}),
            (PathRuns{{restore_staged(), {"m", "staged-move", "copy", "unknown"}},
                      {remove_from_index(), {"new"}}}));
  // Discarding `was` means bringing it back from HEAD and removing its new side, so `staged-move`
  // turns up in the other two runs. The clean run has to be last: `new`, `staged-move` and `copy`
  // become untracked only through the `rm --cached` before it. `u` was never in the index and
  // needs the clean run alone.
  EXPECT_EQ(plan_discard_index_and_worktree(files, {"new", "was", "u", "m", "x", "copy"}),
            (PathRuns{{restore_both(), {"was", "m", "x"}},
                      {remove_from_index(), {"new", "staged-move", "copy"}},
                      {clean(), {"new", "staged-move", "u", "copy"}}}));
  // `orig` is still in the index and can be restored from there, while its new side `moved` is
  // untracked and has to be cleaned. `new` counts as tracked here because it is staged, so it is
  // restored and not deleted.
  EXPECT_EQ(plan_discard_worktree(files, {"orig", "u", "m", "new"}),
            (PathRuns{{restore_worktree(), {"orig", "m", "new"}}, {clean(), {"moved", "u"}}}));
  // An empty selection has to give no run at all, not a run without paths.
  EXPECT_TRUE(plan_unstage(files, {}).empty());
}

// Throws on an error answer, so that googletest reports the command's own message and the missing
// value is never read.
Json files_of(const std::expected<Json, std::string>& answer) {
  if (!answer) throw std::runtime_error(answer.error());
  return (*answer)["files"];
}

// Pass `nullptr` for a side without a state; it becomes JSON null, as in the command's answer.
Json entry(const std::string& path, const Json& old_path, const Json& staged,
           const Json& unstaged) {
  return {{"path", path}, {"old_path", old_path}, {"staged", staged}, {"unstaged", unstaged}};
}

// Commits the given files, so the test starts from a clean working tree. The list must not be
// empty, because git refuses a commit with nothing staged.
test::TestRepo repo_with(const std::vector<std::pair<std::string, std::string>>& files) {
  auto repo = test::make_repo();
  for (const auto& [path, content] : files) write_file(repo.path(), path, content);
  run_git_in(repo.path(), {"add", "."});
  run_git_in(repo.path(), {"commit", "-qm", "init"});
  return repo;
}

// The change must still be listed as unstaged afterwards: no paths must not come to mean every
// path.
TEST(StageFiles, EmptyListAnswersTheStatusWithoutAdding) {
  auto repo = repo_with({{"a.txt", "a\n"}});
  write_file(repo.path(), "a.txt", "changed\n");
  auto answer = invoke_command("stage_files", {{"path", repo.path()}, {"files", Json::array()}});
  EXPECT_EQ(files_of(answer), Json::array({entry("a.txt", nullptr, nullptr, "modified")}));
}

// Git has no rename record, only a deletion and an addition. Adding just the selected name would
// stage one half, so either name has to bring in the other.
TEST(StageFiles, EitherSideOfAMovedFileStagesTheRename) {
  for (std::string selected : {"a.txt", "b.txt"}) {
    auto repo = repo_with({{"a.txt", "content\n"}});
    ::rename(repo.join("a.txt").c_str(), repo.join("b.txt").c_str());
    auto answer =
        invoke_command("stage_files", {{"path", repo.path()}, {"files", Json::array({selected})}});
    EXPECT_EQ(files_of(answer), Json::array({entry("b.txt", "a.txt", "renamed", nullptr)}))
        << selected;
  }
}

// The old name is in neither the index nor the working tree, so passing it to `git add` would
// fail. The result still counts as a rename because 8 of the new file's 13 bytes are the old
// content, about 61 percent, above git's default threshold of 50.
TEST(StageFiles, StagedRenameWithLaterChangesStages) {
  auto repo = repo_with({{"a.txt", "content\n"}});
  run_git_in(repo.path(), {"mv", "a.txt", "b.txt"});
  write_file(repo.path(), "b.txt", "content\nmore\n");
  auto answer =
      invoke_command("stage_files", {{"path", repo.path()}, {"files", Json::array({"b.txt"})}});
  EXPECT_EQ(files_of(answer), Json::array({entry("b.txt", "a.txt", "renamed", nullptr)}));
}

// Read as a pattern, `[draft].md` matches `d.md`, since `d` is one of the bracketed letters.
// `d.md` staying untracked shows that the name was taken literally.
TEST(StageFiles, PathsAreLiteralAndFailuresNameGit) {
  auto repo = test::make_repo_with_commit();
  write_file(repo.path(), "[draft].md", "x");
  write_file(repo.path(), "d.md", "y");
  auto answer = invoke_command("stage_files",
                               {{"path", repo.path()}, {"files", Json::array({"[draft].md"})}});
  EXPECT_EQ(files_of(answer), Json::array({entry("[draft].md", nullptr, "added", nullptr),
                                           entry("d.md", nullptr, nullptr, "untracked")}));

  answer = invoke_command("stage_files", {{"path", repo.path()}, {"files", {"d.md", "nope"}}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Git command failed: fatal: pathspec 'nope' did not match any files");

  // One empty path refuses the whole list, including the valid `d.md` next to it.
  answer = invoke_command("stage_files", {{"path", repo.path()}, {"files", {"d.md", ""}}});
  EXPECT_EQ(answer.error(), "File list contains an empty path.");
  // Only the file from the first call is staged, so neither failed call left `d.md` in the index.
  EXPECT_EQ(run_git_in(repo.path(), {"diff", "--cached", "--name-only"}), "[draft].md\n");
}

TEST(UnstageFiles, NewFilesLeaveTheIndexAndChangesReturnToHead) {
  auto empty = test::make_repo();
  write_file(empty.path(), "n.txt", "n\n");
  run_git_in(empty.path(), {"add", "n.txt"});
  auto answer =
      invoke_command("unstage_files", {{"path", empty.path()}, {"files", Json::array({"n.txt"})}});
  EXPECT_EQ(files_of(answer), Json::array({entry("n.txt", nullptr, nullptr, "untracked")}));

  // `m.txt` ends up with three versions: 1 in HEAD, 2 in the index and 3 on disk. Unstaging
  // replaces the 2 with the 1 and must leave the 3 alone.
  auto repo = repo_with({{"m.txt", "1\n"}, {"a.txt", "a\n"}});
  write_file(repo.path(), "m.txt", "2\n");
  run_git_in(repo.path(), {"add", "m.txt"});
  write_file(repo.path(), "m.txt", "3\n");
  run_git_in(repo.path(), {"mv", "a.txt", "b.txt"});
  // `a.txt` and `b.txt` have equal content but aren't joined into an unstaged rename, because
  // `a.txt` is deleted from the index and not just from disk.
  answer = invoke_command("unstage_files", {{"path", repo.path()}, {"files", {"m.txt", "b.txt"}}});
  // One side of a rename is reset alone: the old side stays staged as deleted.
  EXPECT_EQ(files_of(answer), Json::array({entry("a.txt", nullptr, "deleted", nullptr),
                                           entry("m.txt", nullptr, nullptr, "modified"),
                                           entry("b.txt", nullptr, nullptr, "untracked")}));
  EXPECT_EQ(read_file(repo.join("m.txt")), "3\n");
}

// Covers the three runs of a full discard: `n.txt` is unstaged and deleted, `b.txt` is deleted
// while `a.txt` returns, and `m.txt` gets HEAD's content back.
TEST(RestoreFiles, WithIndexRemovesNewFilesAndUndoesStagedRenames) {
  auto repo = repo_with({{"a.txt", "a\n"}, {"m.txt", "1\n"}});
  write_file(repo.path(), "n.txt", "new\n");
  run_git_in(repo.path(), {"add", "n.txt"});
  run_git_in(repo.path(), {"mv", "a.txt", "b.txt"});
  write_file(repo.path(), "m.txt", "2\n");
  run_git_in(repo.path(), {"add", "m.txt"});
  auto answer = invoke_command(
      "restore_files",
      {{"path", repo.path()}, {"files", {"n.txt", "b.txt", "m.txt"}}, {"staged", true}});
  EXPECT_EQ(files_of(answer), Json::array());
  EXPECT_FALSE(path_exists(repo.join("n.txt")));
  EXPECT_FALSE(path_exists(repo.join("b.txt")));
  EXPECT_EQ(read_file(repo.join("a.txt")), "a\n");
  EXPECT_EQ(read_file(repo.join("m.txt")), "1\n");
}

// `m.txt` goes from 3 back to the staged 2, not to HEAD's 1. Selecting only `b.txt`, the new side
// of an unstaged move, also has to bring `a.txt` back.
TEST(RestoreFiles, WorkingTreeOnlyKeepsStagedChanges) {
  auto repo = repo_with({{"m.txt", "1\n"}, {"a.txt", "moved\n"}});
  write_file(repo.path(), "m.txt", "2\n");
  run_git_in(repo.path(), {"add", "m.txt"});
  write_file(repo.path(), "m.txt", "3\n");
  write_file(repo.path(), "u.txt", "untracked\n");
  ::rename(repo.join("a.txt").c_str(), repo.join("b.txt").c_str());
  auto answer = invoke_command(
      "restore_files",
      {{"path", repo.path()}, {"files", {"m.txt", "u.txt", "b.txt"}}, {"staged", false}});
  EXPECT_EQ(files_of(answer), Json::array({entry("m.txt", nullptr, "modified", nullptr)}));
  EXPECT_EQ(read_file(repo.join("m.txt")), "2\n");
  EXPECT_FALSE(path_exists(repo.join("u.txt")));
  EXPECT_FALSE(path_exists(repo.join("b.txt")));
  EXPECT_EQ(read_file(repo.join("a.txt")), "moved\n");
}

// As patterns, `[draft].md` would match `d.md` and `[new].md` would match `n.md`, so a discard
// would destroy changes in files nobody selected.
TEST(RestoreFiles, DiscardingAPatternLikeNameTouchesNoOtherFile) {
  auto repo = repo_with({{"[draft].md", "tracked\n"}, {"d.md", "keep\n"}});
  write_file(repo.path(), "[draft].md", "changed\n");
  write_file(repo.path(), "d.md", "also changed\n");
  write_file(repo.path(), "[new].md", "untracked\n");
  write_file(repo.path(), "n.md", "untracked too\n");
  // In the second round `[draft].md` is already clean and has no status entry, so it is handled
  // like any unknown path. `[new].md` was deleted by the first round and is written again at the
  // end of the loop.
  for (bool staged : {false, true}) {
    auto answer = invoke_command(
        "restore_files",
        {{"path", repo.path()}, {"files", {"[draft].md", "[new].md"}}, {"staged", staged}});
    EXPECT_EQ(files_of(answer), Json::array({entry("d.md", nullptr, nullptr, "modified"),
                                             entry("n.md", nullptr, nullptr, "untracked")}));
    EXPECT_EQ(read_file(repo.join("d.md")), "also changed\n");
    write_file(repo.path(), "[new].md", "untracked\n");
  }
}

// The explicit length 5 keeps the NUL and the three letters after it in the string. Handed to git
// as a C string, the path would end at the NUL and name `a`, whose change would then be lost.
TEST(RestoreFiles, APathWithANulByteNamesNoShorterPath) {
  auto repo = repo_with({{"a", "1\n"}});
  write_file(repo.path(), "a", "changed\n");
  auto answer = invoke_command(
      "restore_files",
      {{"path", repo.path()}, {"files", {std::string("a\0zzz", 5)}}, {"staged", false}});
  EXPECT_EQ(answer.error(),
            "invalid args `files` for command `restore_files`: invalid value: string "
            "\"a\\0zzz\", expected a string without NUL bytes");
  EXPECT_EQ(read_file(repo.join("a")), "changed\n");
}

// Each file is listed twice, once as deleted from the index and once as untracked on disk, with
// the index entries first. The unknown target `not-tracked` causes no error.
TEST(UntrackPaths, FoldersLeaveTheIndexAndStayOnDisk) {
  auto repo = repo_with({{"dir/a", "a"}, {"dir/sub/b", "b"}, {"keep", "k"}});
  auto answer =
      invoke_command("untrack_paths", {{"path", repo.path()}, {"targets", {"dir", "not-tracked"}}});
  EXPECT_EQ(files_of(answer), Json::array({entry("dir/a", nullptr, "deleted", nullptr),
                                           entry("dir/sub/b", nullptr, "deleted", nullptr),
                                           entry("dir/a", nullptr, nullptr, "untracked"),
                                           entry("dir/sub/b", nullptr, nullptr, "untracked")}));
  EXPECT_TRUE(path_exists(repo.join("dir/sub/b")));

  answer = invoke_command("untrack_paths", {{"path", repo.path()}, {"targets", {"keep", ""}}});
  EXPECT_EQ(answer.error(), "File list contains an empty path.");
  // A bare string is refused, not treated as a list of one.
  answer = invoke_command("untrack_paths", {{"path", repo.path()}, {"targets", "keep"}});
  EXPECT_EQ(answer.error(),
            "invalid args `targets` for command `untrack_paths`: invalid type: string \"keep\", "
            "expected a sequence");
}

}  // namespace
}  // namespace quarn
