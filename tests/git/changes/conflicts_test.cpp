/*
 * Checks reading and resolving merge conflicts in temporary repositories. make_merge_conflict
 * leaves a merge stopped at one file with the given base, ours and theirs texts; read_conflict
 * then reports the working file and those stages, and resolve_conflict or resolve_conflict_side
 * writes a result, stages it and answers the new status. The results are compared with the file on
 * disk and with the index, read through "git show :path". A large part is about what must be
 * refused: paths that leave the working tree, files that are no text, and sides that do not exist.
 */
#include "git/changes/conflicts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/files.h"
#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::ConflictSides;

// The pointer leads into the given status and is valid as long as that is. A null result means the
// path has no entry, which is how an unchanged file appears.
const StatusFile* find_file(const RepoStatus& status, std::string_view path) {
  for (const StatusFile& file : status.files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

// A path without an entry counts as not conflicted. That matters when ours is taken: the file then
// equals HEAD and can drop out of the status altogether.
bool is_conflicted(const RepoStatus& status, std::string_view path) {
  const StatusFile* file = find_file(status, path);
  return file != nullptr &&
         (file->staged == FileStatus::conflicted || file->unstaged == FileStatus::conflicted);
}

TEST(ConflictHelpers, SideIsMatchedExactly) {
  EXPECT_EQ(conflict_side_option("ours").value(), "--ours");
  EXPECT_EQ(conflict_side_option("theirs").value(), "--theirs");
  // Case and surrounding blanks are not forgiven, since the text selects an option for git.
  for (const char* side : {"Ours", " ours", "theirs ", "", "base"}) {
    EXPECT_EQ(conflict_side_option(side).error(),
              "Invalid side. Allowed values are 'ours' or 'theirs'.")
        << side;
  }
}

TEST(WorktreeFilePath, RefusesPathsLeavingTheWorkingTree) {
  auto repo = test::make_repo_with_commit();
  test::TempDir outside;
  // The links cover different ways out: to a directory outside, to a file outside that does not
  // exist, and into .git. The link "in" stays inside the tree and has to be accepted.
  fs::create_directories(repo.join("inside/dir"));
  fs::create_symlink(outside.path(), repo.join("out"));
  fs::create_symlink(outside.join("secret.txt"), repo.join("secret-link"));
  fs::create_symlink(repo.join(".git"), repo.join("gitdir"));
  fs::create_symlink("inside/dir", repo.join("in"));
  // Refused are absolute paths, paths that climb out, .git at any depth and in any case, paths
  // through a link that leads out or into .git, and paths that name the tree itself, as "a/.."
  // does. In "out/new/dir/file" the last parts do not exist, so the existing front part has to be
  // resolved. "secret-link" points at nothing, but writing through it would create a file outside.
  for (const char* file : {"/etc/passwd", "../x", "a/../../x", "inside/../../x", "..",
                           ".git/config", ".GIT/hooks/pre-commit", "a/.git/x", "out/x",
                           "out/new/dir/file", "secret-link", "gitdir/config", ".", "a/.."}) {
    auto path = worktree_file_path(repo.path(), file);
    ASSERT_FALSE(path.has_value()) << file;
    EXPECT_EQ(path.error(), "File path must stay inside the working tree: " + std::string(file));
  }
  // A link that stays inside is resolved, and the returned path is the real one.
  EXPECT_EQ(worktree_file_path(repo.path(), "in/file.txt").value(),
            repo.join("inside/dir/file.txt"));
  // The file and its directories need not exist yet, because resolving may have to create them.
  EXPECT_EQ(worktree_file_path(repo.path(), "new/dir/file.txt").value(),
            repo.join("new/dir/file.txt"));
  // Two dots matter only as a whole path part; here they just begin a file name.
  EXPECT_EQ(worktree_file_path(repo.path(), "..name").value(), repo.join("..name"));
}

TEST(ReadConflict, TextConflictHasAllThreeStages) {
  auto repo = test::make_merge_conflict("notes.txt", {"base\n", "ours\n", "theirs text\n"});
  // The path of the repository is given with "/." at its end to show that it need not be in its
  // plainest form.
  auto conflict = read_conflict(repo.join("."), "notes.txt").value();
  EXPECT_EQ(conflict.path, "notes.txt");
  EXPECT_FALSE(conflict.binary);
  // Searched for and not compared whole, so that a different layout around the markers would not
  // fail the test.
  EXPECT_NE(conflict.content.find("<<<<<<< HEAD\nours\n=======\ntheirs text\n>>>>>>> theirs\n"),
            std::string::npos)
      << conflict.content;
  EXPECT_EQ(conflict.base, "base\n");
  EXPECT_EQ(conflict.ours, "ours\n");
  EXPECT_EQ(conflict.theirs, "theirs text\n");
  // Sizes are in bytes and include the line break: "ours\n" is 5 and "theirs text\n" is 12.
  EXPECT_EQ(conflict.ours_size, 5u);
  EXPECT_EQ(conflict.theirs_size, 12u);
  EXPECT_TRUE(
      write_json(Json(conflict)).starts_with(R"({"path":"notes.txt","content":"<<<<<<< HEAD\n)"));
}

TEST(ReadConflict, MissingStagesAreNull) {
  // An empty optional leaves the file out on that side. With no base, both branches have added it.
  auto both_added = test::make_merge_conflict("new.txt", {std::nullopt, "ours\n", "theirs\n"});
  auto added = read_conflict(both_added.path(), "new.txt").value();
  EXPECT_EQ(added.base, std::nullopt);
  EXPECT_EQ(added.ours, "ours\n");
  EXPECT_EQ(added.theirs, "theirs\n");

  // Changed by us and deleted by them, so the index holds no stage for theirs.
  auto deleted = test::make_merge_conflict("gone.txt", {"base\n", "changed\n", std::nullopt});
  auto modify_delete = read_conflict(deleted.path(), "gone.txt").value();
  EXPECT_EQ(modify_delete.base, "base\n");
  EXPECT_EQ(modify_delete.ours, "changed\n");
  EXPECT_EQ(modify_delete.theirs, std::nullopt);
  EXPECT_EQ(modify_delete.ours_size, 8u);
  EXPECT_EQ(modify_delete.theirs_size, std::nullopt);
  Json json = Json(modify_delete);
  // The absent side is written as an explicit null and its key is kept, so at() finds it.
  EXPECT_TRUE(json.at("theirs").is_null());
  EXPECT_TRUE(json.at("theirs_size").is_null());
}

TEST(ReadConflict, BinaryFileHasOnlySizes) {
  // The lengths are spelled out because the literals contain a null character: 4 + 1 + 4 bytes
  // here, and 5 + 1 + 5 for theirs. The same numbers are expected as sizes below.
  std::string ours("ours\0data", 9);
  std::string theirs("their\0data!", 11);
  auto repo = test::make_merge_conflict("blob.bin", {std::string("base\0", 5), ours, theirs});
  auto conflict = read_conflict(repo.path(), "blob.bin").value();
  // A null character marks the file as binary. No text is given then, and the sizes are what is
  // left to compare the sides by.
  EXPECT_TRUE(conflict.binary);
  EXPECT_EQ(conflict.content, "");
  EXPECT_EQ(conflict.base, std::nullopt);
  EXPECT_EQ(conflict.ours, std::nullopt);
  EXPECT_EQ(conflict.theirs, std::nullopt);
  EXPECT_EQ(conflict.ours_size, 9u);
  EXPECT_EQ(conflict.theirs_size, 11u);
}

TEST(ReadConflict, NulAfterTheProbeAndEmptyFilesAreText) {
  auto repo = test::make_merge_conflict("late.txt", {"base\n", "ours\n", "theirs\n"});
  // The null character is byte 8001, just past the 8000 bytes that are searched for one, so the
  // file still counts as text and is returned whole.
  std::string late = std::string(8000, 'a') + std::string(1, '\0');
  test::write_file(repo.path(), "late.txt", late);
  auto conflict = read_conflict(repo.path(), "late.txt").value();
  EXPECT_FALSE(conflict.binary);
  EXPECT_EQ(conflict.content, late);
  EXPECT_EQ(conflict.ours, "ours\n");

  // An empty file has no null character and no invalid text, so it is text as well.
  test::write_file(repo.path(), "late.txt", "");
  auto empty = read_conflict(repo.path(), "late.txt").value();
  EXPECT_FALSE(empty.binary);
  EXPECT_EQ(empty.content, "");
}

TEST(ReadConflict, Latin1ConflictIsOfferedWithoutText) {
  // "caf\xe9" is Latin-1: shown as text it could only come back with
  // replacement characters, so the file is offered for a side choice.
  auto repo = test::make_merge_conflict("latin.txt", {"caf\xe9\n", "caf\xe9 ours\n", "th\xe9\n"});
  auto conflict = read_conflict(repo.path(), "latin.txt").value();
  EXPECT_TRUE(conflict.binary);
  EXPECT_EQ(conflict.content, "");
  EXPECT_EQ(conflict.ours, std::nullopt);
  // Counted in bytes of the stored file: four for "caf\xe9", then a blank, "ours" and the line
  // break make 10.
  EXPECT_EQ(conflict.ours_size, 10u);
  EXPECT_EQ(conflict.theirs_size, 4u);

  // Choosing a side copies the stored bytes without passing through text, so the Latin-1 byte
  // arrives unchanged both on disk and in the index.
  auto status = resolve_conflict_side(repo.path(), "latin.txt", "ours").value();
  EXPECT_FALSE(is_conflicted(status, "latin.txt"));
  EXPECT_EQ(test::read_file(repo.join("latin.txt")), "caf\xe9 ours\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"show", ":latin.txt"}), "caf\xe9 ours\n");
}

TEST(ReadConflict, InvalidStageTextMakesTheFileNonText) {
  // The working file is valid UTF-8 here; only the side being brought in is not.
  auto repo = test::make_merge_conflict("mixed.txt", {"base\n", "ours\n", "th\xe9irs\n"});
  // Replaces the file with the markers, which would have carried the invalid byte of theirs along.
  test::write_file(repo.path(), "mixed.txt", "ours\n");
  auto conflict = read_conflict(repo.path(), "mixed.txt").value();
  // One unreadable stage is enough to withhold the text of all of them, even though ours alone
  // would be valid.
  EXPECT_TRUE(conflict.binary);
  EXPECT_EQ(conflict.content, "");
  EXPECT_EQ(conflict.theirs, std::nullopt);
  EXPECT_EQ(conflict.theirs_size, 7u);
}

TEST(ReadConflict, CrlfTextIsKeptAsIs) {
  auto repo =
      test::make_merge_conflict("dos.txt", {"a\r\nb\r\n", "a\r\nours\r\n", "a\r\nthem\r\n"});
  auto conflict = read_conflict(repo.path(), "dos.txt").value();
  EXPECT_FALSE(conflict.binary);
  EXPECT_EQ(conflict.ours, "a\r\nours\r\n");
  // The carriage return must also survive in the working file, between the conflict markers.
  EXPECT_NE(conflict.content.find("ours\r\n"), std::string::npos);

  // Disk and index are both checked because the line endings could be changed at either step, on
  // writing or on staging.
  auto status = resolve_conflict(repo.path(), "dos.txt", "a\r\nours\r\nthem\r\n").value();
  EXPECT_FALSE(is_conflicted(status, "dos.txt"));
  EXPECT_EQ(test::read_file(repo.join("dos.txt")), "a\r\nours\r\nthem\r\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"show", ":dos.txt"}), "a\r\nours\r\nthem\r\n");
}

TEST(ReadConflict, Failures) {
  auto repo = test::make_merge_conflict("notes.txt", {"base\n", "ours\n", "theirs\n"});
  // The stages are still in the index; it is the working file that cannot be read.
  fs::remove(repo.join("notes.txt"));
  EXPECT_EQ(read_conflict(repo.path(), "notes.txt").error(),
            "Could not read conflict file: No such file or directory (os error 2)");
  // A FIFO in its place would never end a read; a huge file is no text to resolve.
  ASSERT_EQ(::mkfifo(repo.join("notes.txt").c_str(), 0600), 0);
  EXPECT_EQ(read_conflict(repo.path(), "notes.txt").error(),
            "Could not read conflict file: not a regular file.");
  // The FIFO has to go first: opening one for writing blocks until somebody reads from it.
  fs::remove(repo.join("notes.txt"));
  test::write_file(repo.path(), "notes.txt", "");
  // One byte over the limit is enough to be refused. Resizing sets the length without writing that
  // much data.
  fs::resize_file(repo.join("notes.txt"), repository_file_limit + 1);
  std::string too_large = read_conflict(repo.path(), "notes.txt").error();
  // The message names the file with its directory, which differs from run to run, so the two ends
  // are compared separately.
  EXPECT_TRUE(too_large.starts_with("Could not read conflict file: '")) << too_large;
  EXPECT_TRUE(too_large.ends_with("notes.txt' is larger than " +
                                  std::to_string(repository_file_limit) + " bytes."))
      << too_large;
  fs::remove(repo.join("notes.txt"));
  EXPECT_EQ(read_conflict(repo.path(), "").error(), "File list contains an empty path.");
  // The file no longer exists at this point, yet the complaint is about the path, which is checked
  // before anything is read.
  EXPECT_EQ(read_conflict(repo.path(), "../notes.txt").error(),
            "File path must stay inside the working tree: ../notes.txt");
  test::TempDir outside;
  EXPECT_TRUE(read_conflict(outside.path(), "notes.txt")
                  .error()
                  .starts_with("Not a Git repository or unreachable: "));
}

TEST(ResolveConflict, WritesStagesAndAnswersTheStatus) {
  auto repo = test::make_merge_conflict("notes.txt", {"base\n", "ours\n", "theirs\n"});
  ::chmod(repo.join("notes.txt").c_str(), 0755);
  auto status = resolve_conflict(repo.path(), "notes.txt", "merged ✓\n").value();
  EXPECT_FALSE(is_conflicted(status, "notes.txt"));
  // Resolving the last conflict stages the result but does not conclude the merge; that takes a
  // commit.
  EXPECT_TRUE(status.merge_in_progress);
  EXPECT_EQ(test::read_file(repo.join("notes.txt")), "merged ✓\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"show", ":notes.txt"}), "merged ✓\n");
  struct stat info {};
  ASSERT_EQ(::stat(repo.join("notes.txt").c_str(), &info), 0);
  // The mode set before the call must carry over to the new content, or an executable script would
  // stop being one.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // Nothing of the temporary file is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(repo.path())) ++entries;
  EXPECT_EQ(entries, 3u);  // .git, README.md, notes.txt
}

TEST(ResolveConflict, EmptyContentAndRecreatedDirectory) {
  auto repo = test::make_merge_conflict("deep/dir/notes.txt", {"base\n", "ours\n", "theirs\n"});
  // The directories are removed too, so writing the result has to create them again. Empty content
  // is a valid resolution, not a missing one.
  fs::remove_all(repo.join("deep"));
  auto status = resolve_conflict(repo.path(), "deep/dir/notes.txt", "").value();
  EXPECT_FALSE(is_conflicted(status, "deep/dir/notes.txt"));
  EXPECT_EQ(test::read_file(repo.join("deep/dir/notes.txt")), "");
}

TEST(ResolveConflict, FileNotInConflictIsWrittenAndStagedAllTheSame) {
  auto repo = test::make_repo_with_commit();
  auto status = resolve_conflict(repo.path(), "README.md", "changed\n").value();
  // The change is staged and nothing is left unstaged: the index holds exactly what was written.
  const StatusFile* file = find_file(status, "README.md");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->staged, FileStatus::modified);
  EXPECT_EQ(file->unstaged, std::nullopt);
}

TEST(ResolveConflict, PatternCharactersAreLiteralPaths) {
  // Read as a pattern by git, this name would match a.txt. Staging must take it literally, or the
  // untracked file next to it would be added as well.
  auto repo = test::make_merge_conflict("[ab].txt", {"base\n", "ours\n", "theirs\n"});
  test::write_file(repo.path(), "a.txt", "untracked\n");
  auto status = resolve_conflict(repo.path(), "[ab].txt", "merged\n").value();
  EXPECT_FALSE(is_conflicted(status, "[ab].txt"));
  const StatusFile* bystander = find_file(status, "a.txt");
  ASSERT_NE(bystander, nullptr);
  EXPECT_EQ(bystander->staged, std::nullopt);
  EXPECT_EQ(bystander->unstaged, FileStatus::untracked);
}

TEST(ResolveConflict, RefusesToWriteOutsideTheWorkingTree) {
  auto repo = test::make_repo_with_commit();
  test::TempDir outside;
  fs::create_symlink(outside.path(), repo.join("out"));
  for (const char* file : {"out/evil.txt", ".git/hooks/post-merge"}) {
    EXPECT_EQ(resolve_conflict(repo.path(), file, "x").error(),
              "File path must stay inside the working tree: " + std::string(file));
  }
  // Besides the message, it is checked that nothing was written before the refusal.
  EXPECT_FALSE(test::path_exists(outside.join("evil.txt")));
  EXPECT_FALSE(test::path_exists(repo.join(".git/hooks/post-merge")));
}

TEST(ResolveConflict, SymbolicLinkInsideTheTreeIsFollowed) {
  auto repo = test::make_merge_conflict("real.txt", {"base\n", "ours\n", "theirs\n"});
  fs::create_symlink("real.txt", repo.join("alias.txt"));
  ASSERT_TRUE(resolve_conflict(repo.path(), "alias.txt", "through the link\n").has_value());
  // Were the new content moved over the link itself, alias.txt would become a regular file and
  // real.txt would keep the conflict text.
  EXPECT_TRUE(fs::is_symlink(repo.join("alias.txt")));
  EXPECT_EQ(test::read_file(repo.join("real.txt")), "through the link\n");
}

TEST(ResolveConflictSide, TakesOneSideWhole) {
  for (const char* side : {"ours", "theirs"}) {
    // A fresh conflict for each side, since the first choice already resolves it. The contents are
    // named after the sides, so the expected text is the side plus a line break.
    auto repo = test::make_merge_conflict("notes.txt", {"base\n", "ours\n", "theirs\n"});
    auto status = resolve_conflict_side(repo.path(), "notes.txt", side).value();
    EXPECT_FALSE(is_conflicted(status, "notes.txt"));
    EXPECT_EQ(test::read_file(repo.join("notes.txt")), std::string(side) + "\n");
    EXPECT_EQ(test::run_git_in(repo.path(), {"show", ":notes.txt"}), std::string(side) + "\n");
  }
}

TEST(ResolveConflictSide, Failures) {
  auto repo = test::make_merge_conflict("gone.txt", {"base\n", "changed\n", std::nullopt});
  // Both arguments are wrong here and the path is reported, so it is checked before the side.
  EXPECT_EQ(resolve_conflict_side(repo.path(), "", "Ours").error(),
            "File list contains an empty path.");
  EXPECT_EQ(resolve_conflict_side(repo.path(), "gone.txt", " ours").error(),
            "Invalid side. Allowed values are 'ours' or 'theirs'.");
  // They deleted the file, so there is no version of theirs to take. Git refuses, and its message
  // comes through behind the usual prefix.
  auto missing_side = resolve_conflict_side(repo.path(), "gone.txt", "theirs");
  ASSERT_FALSE(missing_side.has_value());
  EXPECT_TRUE(missing_side.error().starts_with("Git command failed: ")) << missing_side.error();
  EXPECT_NE(missing_side.error().find("does not have their version"), std::string::npos);
  // The entry is still unmerged after the failure, so the user can choose again.
  EXPECT_FALSE(test::run_git_in(repo.path(), {"ls-files", "--unmerged", "--", "gone.txt"}).empty());
}

TEST(ConflictCommands, AnswerThroughTheDispatcher) {
  auto repo = test::make_merge_conflict("notes.txt", {"base\n", "ours\n", "theirs\n"});
  Json conflict =
      test::invoke_command("read_conflict", {{"path", repo.path()}, {"file", "notes.txt"}}).value();
  std::vector<std::string> keys;
  // The keys are collected in the order they were written, because that order is part of the
  // answer and is not alphabetical.
  for (const auto& [key, value] : conflict.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "content", "ours", "theirs", "base", "binary",
                                            "ours_size", "theirs_size"}));
  EXPECT_EQ(test::invoke_command("resolve_conflict_side",
                                 {{"path", repo.path()}, {"file", "notes.txt"}, {"side", "mine"}})
                .error(),
            "Invalid side. Allowed values are 'ours' or 'theirs'.");
  // Content is required even though an empty text is allowed: leaving it out must not empty the
  // file.
  EXPECT_EQ(test::invoke_command("resolve_conflict", {{"path", repo.path()}, {"file", "notes.txt"}})
                .error(),
            "invalid args `content` for command `resolve_conflict`: "
            "command resolve_conflict missing required key content");
  Json status =
      test::invoke_command("resolve_conflict",
                           {{"path", repo.path()}, {"file", "notes.txt"}, {"content", "done\n"}})
          .value();
  // The answer is the status of the repository, the same kind that the functions return when
  // called directly.
  EXPECT_EQ(status.at("repo_path"), repo.path());
  EXPECT_EQ(status.at("merge_in_progress"), true);
}

}  // namespace
}  // namespace quarn
