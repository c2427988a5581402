/*
 * Runs the status reader against real git repositories in temporary folders. Each test brings a
 * repository into a certain state with git commands and direct file changes, then compares the
 * branch, counts, files and flags read from it. `get_status` is called through the command harness
 * in the first two tests; the others call `read_repository_status` themselves. File lists are
 * compared in order: entries as git reports them, followed by the renames that pairing added.
 */
#include "git/changes/status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "status_shorthand.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::commit_file;
using test::run_git_in;
using test::try_git_in;
using test::write_file;
using test::status_shorthand::none;

// Throws when the read fails, so a test can use the record directly and googletest still shows the
// error text.
RepoStatus status_of(const test::TestRepo& repo) {
  auto status = read_repository_status(repo.path());
  if (!status) throw std::runtime_error(status.error());
  return *status;
}

// Asks from inside `sub`, yet `repo_path` has to be the repository's root and the file path
// relative to that root. The new file is listed by itself, not folded into an entry for its
// untracked folder.
TEST(GetStatus, AnswersTheRecordThroughTheCommand) {
  auto repo = test::make_repo();
  write_file(repo.path(), "sub/new file.txt", "x");
  auto answer = test::invoke_command("get_status", {{"path", repo.join("sub")}});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(write_json(*answer),
            R"({"repo_path":")" + repo.path() +
                R"(","current_branch":"main","upstream":null,"ahead":0,"behind":0,)"
                R"("files":[{"path":"sub/new file.txt","old_path":null,"staged":null,)"
                R"("unstaged":"untracked"}],"clean":false,"rebase_in_progress":false,)"
                R"("cherry_pick_in_progress":false,"merge_in_progress":false})");
}

TEST(GetStatus, ErrorsPassThroughUnchanged) {
  test::TempDir outside;
  auto answer = test::invoke_command("get_status", {{"path", outside.path()}});
  ASSERT_FALSE(answer.has_value());
  // Checks only the start of the message, because the rest is git's own wording.
  EXPECT_TRUE(answer.error().starts_with("Not a Git repository or unreachable: fatal: "))
      << answer.error();

  // A path of blanks counts as empty and is refused with the command's own message, not one from
  // git.
  answer = test::invoke_command("get_status", {{"path", "   "}});
  EXPECT_EQ(answer.error(), "Repository path must not be empty.");
  answer = test::invoke_command("get_status", Json::object());
  EXPECT_EQ(answer.error(),
            "invalid args `path` for command `get_status`: command get_status missing required "
            "key path");
}

TEST(ReadRepositoryStatus, UpstreamCountsAndCleanState) {
  auto origin = test::make_repo_with_commit();
  auto clone = test::clone_repo(origin.path());
  commit_file(clone.path(), "mine.txt", "1");
  commit_file(origin.path(), "theirs.txt", "1");
  commit_file(origin.path(), "theirs2.txt", "1");
  // A fetch moves `origin/main` but not the local branch. That leaves one commit only in the clone
  // and two only in the origin, hence ahead 1 and behind 2. `clean` is about files, so it stays
  // true on a diverged branch.
  run_git_in(clone.path(), {"fetch", "-q"});
  RepoStatus status = status_of(clone);
  EXPECT_EQ(status.current_branch, "main");
  EXPECT_EQ(status.upstream, "origin/main");
  EXPECT_EQ(status.ahead, 1u);
  EXPECT_EQ(status.behind, 2u);
  EXPECT_TRUE(status.clean);
  EXPECT_TRUE(status.files.empty());

  // A detached HEAD is on no branch, so there is no upstream to report either.
  run_git_in(clone.path(), {"checkout", "-q", "--detach"});
  status = status_of(clone);
  EXPECT_EQ(status.current_branch, none);
  EXPECT_EQ(status.upstream, none);
}

TEST(ReadRepositoryStatus, LeavesTheIndexToTheUsersOwnCommands) {
  auto repo = test::make_repo_with_commit();
  commit_file(repo.path(), "a.txt", "same\n");
  std::string index = repo.path() + "/.git/index";
  std::string before = test::read_file(index);
  // New times, same content: git status would refresh the index's stat data
  // and write it back, taking index.lock while a user's commit may need it.
  std::filesystem::last_write_time(
      repo.path() + "/a.txt",
      std::filesystem::last_write_time(repo.path() + "/a.txt") + std::chrono::hours(1));
  // Being clean shows that the content was compared despite the changed time. Comparing the index
  // byte for byte then catches a rewrite that changed nothing but stat data.
  EXPECT_TRUE(status_of(repo).clean);
  EXPECT_EQ(test::read_file(index), before);
}

// Git reports an unstaged move to a new name as one deleted and one untracked file. The reader
// joins the two when their content has the same object id.
TEST(ReadRepositoryStatus, MovedFileBecomesOneUnstagedRenameAtTheEnd) {
  auto repo = test::make_repo();
  write_file(repo.path(), "a.txt", "moved content\n");
  write_file(repo.path(), "m.txt", "1\n");
  run_git_in(repo.path(), {"add", "."});
  run_git_in(repo.path(), {"commit", "-qm", "init"});
  ::rename(repo.join("a.txt").c_str(), repo.join("b.txt").c_str());
  write_file(repo.path(), "m.txt", "2\n");

  // The rename comes after `m.txt`, although both of its names sort before it, because pairing
  // removes the two original entries and appends the new one.
  EXPECT_EQ(status_of(repo).files,
            (std::vector<StatusFile>{{"m.txt", none, none, FileStatus::modified},
                                     {"b.txt", "a.txt", none, FileStatus::renamed}}));

  // A second copy makes the content ambiguous: nothing is paired.
  write_file(repo.path(), "c.txt", "moved content\n");
  EXPECT_EQ(status_of(repo).files,
            (std::vector<StatusFile>{{"a.txt", none, none, FileStatus::deleted},
                                     {"m.txt", none, none, FileStatus::modified},
                                     {"b.txt", none, none, FileStatus::untracked},
                                     {"c.txt", none, none, FileStatus::untracked}}));
}

TEST(ReadRepositoryStatus, PairingSurvivesLineBreaksAndQuotesInNames) {
  auto repo = test::make_repo();
  // Each name would shift or break a plain line-per-path hash-object input.
  write_file(repo.path(), "one", "first\n");
  write_file(repo.path(), "two", "second\n");
  // The three contents differ, so each object id has exactly one deleted and one untracked file.
  write_file(repo.path(), "three", "third\n");
  run_git_in(repo.path(), {"add", "."});
  run_git_in(repo.path(), {"commit", "-qm", "init"});
  ::rename(repo.join("one").c_str(), repo.join("line\nbreak").c_str());
  ::rename(repo.join("two").c_str(), repo.join("\"quoted\"").c_str());
  ::rename(repo.join("three").c_str(), repo.join("zz").c_str());

  std::vector<StatusFile> files = status_of(repo).files;
  ASSERT_EQ(files.size(), 3u);
  std::map<std::string, std::string> renames;
  for (const StatusFile& file : files) {
    EXPECT_EQ(file.unstaged, FileStatus::renamed) << file.path;
    // Collected in a map because paired renames are ordered by object id, which says nothing about
    // their names.
    renames[*file.old_path] = file.path;
  }
  EXPECT_EQ(renames, (std::map<std::string, std::string>{
                         {"one", "line\nbreak"}, {"two", "\"quoted\""}, {"three", "zz"}}));
}

TEST(ReadRepositoryStatus, PairingIsSkippedOrCancelled) {
  auto repo = test::make_repo();
  write_file(repo.path(), "a.txt", "content\n");
  write_file(repo.path(), "s.txt", "staged\n");
  run_git_in(repo.path(), {"add", "."});
  run_git_in(repo.path(), {"commit", "-qm", "init"});

  // Deleted from the index too: never a candidate.
  run_git_in(repo.path(), {"rm", "-q", "s.txt"});
  // Has the same content as the removed `s.txt`, so only the rule about the index keeps the two
  // apart.
  write_file(repo.path(), "s2.txt", "staged\n");
  // A dangling link can't be hashed: the whole pairing is dropped silently.
  ::rename(repo.join("a.txt").c_str(), repo.join("b.txt").c_str());
  // Asserted because the checks below would prove nothing if the link were missing. `a.txt` and
  // `b.txt` would be a valid pair, yet one failed hash leaves them unpaired too.
  ASSERT_EQ(::symlink("missing-target", repo.join("dangling").c_str()), 0);
  EXPECT_EQ(status_of(repo).files,
            (std::vector<StatusFile>{{"a.txt", none, none, FileStatus::deleted},
                                     {"s.txt", none, FileStatus::deleted, none},
                                     {"b.txt", none, none, FileStatus::untracked},
                                     {"dangling", none, none, FileStatus::untracked},
                                     {"s2.txt", none, none, FileStatus::untracked}}));

  // Above 300 untracked files no pairing runs at all.
  ::unlink(repo.join("dangling").c_str());
  // Together with `b.txt` and `s2.txt` this makes 302 untracked files, over the limit of 300. With
  // the link gone, the limit is the only thing left that stops `a.txt` and `b.txt` from pairing.
  for (int index = 0; index < 300; ++index) {
    write_file(repo.path(), "many/" + std::to_string(index), std::to_string(index));
  }
  RepoStatus status = status_of(repo);
  EXPECT_EQ(std::count_if(status.files.begin(), status.files.end(),
                          [](const StatusFile& file) { return file.old_path.has_value(); }),
            0);
  // Two deleted files (`a.txt`, `s.txt`), then `b.txt`, the 300 files in `many` and `s2.txt`: 304
  // entries.
  EXPECT_EQ(status.files.size(), 2u + 1u + 300u + 1u);
}

// Only an untracked root entry of an editor copy's name is hidden; a user's
// file of that name anywhere else, or one git tracks, shows as any other.
TEST(ReadRepositoryStatus, OnlyUntrackedRootEditorNamesAreHidden) {
  auto repo = test::make_repo_with_commit();
  write_file(repo.path(), ".quarn-sequence-editor", "x");
  RepoStatus status = status_of(repo);
  // A hidden file must not count against `clean` either, or the repository would look changed with
  // nothing to show for it.
  EXPECT_TRUE(status.files.empty());
  EXPECT_TRUE(status.clean);

  write_file(repo.path(), "sub/.quarn-commit-editor", "x");
  commit_file(repo.path(), ".quarn-commit-editor", "tracked\n");
  write_file(repo.path(), ".quarn-commit-editor", "changed\n");
  status = status_of(repo);
  // `.quarn-sequence-editor` is still on disk and still missing from the list, while the tracked
  // name and the one in `sub` both appear.
  EXPECT_EQ(status.files, (std::vector<StatusFile>{
                              {".quarn-commit-editor", none, none, FileStatus::modified},
                              {"sub/.quarn-commit-editor", none, none, FileStatus::untracked}}));
  EXPECT_FALSE(status.clean);
}

// Both branches add `f.txt` with different content, so merge, cherry-pick and rebase each stop on
// a conflict. Each is aborted before the next starts, since git won't begin one on top of another.
TEST(ReadRepositoryStatus, StoppedOperationsSetTheirFlags) {
  auto repo = test::make_repo_with_commit();
  run_git_in(repo.path(), {"checkout", "-qb", "other"});
  commit_file(repo.path(), "f.txt", "other\n");
  run_git_in(repo.path(), {"checkout", "-q", "main"});
  commit_file(repo.path(), "f.txt", "main\n");

  EXPECT_NE(try_git_in(repo.path(), {"merge", "other"}).first, 0);
  RepoStatus status = status_of(repo);
  EXPECT_TRUE(status.merge_in_progress);
  EXPECT_FALSE(status.cherry_pick_in_progress);
  EXPECT_FALSE(status.rebase_in_progress);
  // Both sides added the file, which git reports as `AA`; a conflict pair sets both states, not
  // just one.
  EXPECT_EQ(
      status.files,
      (std::vector<StatusFile>{{"f.txt", none, FileStatus::conflicted, FileStatus::conflicted}}));
  run_git_in(repo.path(), {"merge", "--abort"});

  EXPECT_NE(try_git_in(repo.path(), {"cherry-pick", "other"}).first, 0);
  status = status_of(repo);
  EXPECT_TRUE(status.cherry_pick_in_progress);
  EXPECT_FALSE(status.merge_in_progress);
  run_git_in(repo.path(), {"cherry-pick", "--abort"});

  // Git's two rebase backends keep their state in different folders, `rebase-merge` and
  // `rebase-apply`, so both have to be recognised.
  for (std::vector<std::string> rebase :
       {std::vector<std::string>{"rebase", "--merge", "other"}, {"rebase", "--apply", "other"}}) {
    EXPECT_NE(try_git_in(repo.path(), rebase).first, 0);
    EXPECT_TRUE(status_of(repo).rebase_in_progress) << rebase[1];
    run_git_in(repo.path(), {"rebase", "--abort"});
  }
  // The flag has to go away again once the rebase is aborted.
  EXPECT_FALSE(status_of(repo).rebase_in_progress);
}

TEST(ReadRepositoryStatus, FlagsInARepositoryWhosePathHasALineBreak) {
  test::TempDir dir;
  const std::string root = dir.join("odd\nrepo");
  run_git_in(dir.path(), {"init", "-q", "-b", "main", root});
  // A commit has to exist before `git worktree add` can check one out into the linked folder.
  commit_file(root, "f.txt", "f\n");
  // A linked worktree's marker paths are absolute, so they carry the line
  // break of the main repository's path.
  const std::string linked = dir.join("linked");
  run_git_in(root, {"worktree", "add", "-q", linked});
  // The markers are written by hand, a different one for each working tree. Git keeps those of a
  // linked tree under `.git/worktrees/` and the folder's name, so a reader looking in the wrong
  // place would raise the other tree's flag.
  write_file(root, ".git/MERGE_HEAD", "0000000000000000000000000000000000000000\n");
  write_file(root, ".git/worktrees/linked/CHERRY_PICK_HEAD", "0\n");
  // The main tree must report only the merge and the linked one only the cherry-pick. Splitting
  // the marker paths at line breaks would lose them, since the root folder's name contains one.
  for (const auto& [path, merging] : {std::pair{root, true}, std::pair{linked, false}}) {
    auto status = read_repository_status(path);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->merge_in_progress, merging) << path;
    EXPECT_EQ(status->cherry_pick_in_progress, !merging) << path;
    EXPECT_FALSE(status->rebase_in_progress);
  }
}

}  // namespace
}  // namespace quarn
