/*
 * Covers the patch text helpers directly, and the commands that produce and apply single-file
 * patches on real repositories. Patches come from get_file_patch, get_file_restore_patch or
 * literal text, and are fed to apply_file_patch with an action that decides whether the index, the
 * working tree or both change. Apply calls run with a TMPDIR chosen by the test, so leftover patch
 * files can be detected. Results are read back through git or from disk, and cases with several
 * faults at once fix which error is reported first.
 */
#include "git/changes/patch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::invoke_command;
using test::read_file;
using test::run_git_in;
using test::write_file;

// Gives a repository whose "init" commit holds the one file, so later edits to it show up as
// differences from HEAD.
test::TestRepo repo_with(const std::string& path, const std::string& content) {
  auto repo = test::make_repo();
  write_file(repo.path(), path, content);
  run_git_in(repo.path(), {"add", "."});
  run_git_in(repo.path(), {"commit", "-qm", "init"});
  return repo;
}

std::string lines(int from, int to) {
  std::string text;
  for (int line = from; line <= to; ++line) text += "line " + std::to_string(line) + "\n";
  return text;
}

std::expected<Json, std::string> apply(const test::TestRepo& repo, const std::string& file,
                                       const std::string& patch, const std::string& action,
                                       const std::string& tmpdir) {
  // Through quarn-invoke, so the patch file goes to this call's own TMPDIR.
  return test::invoke_quarn(
      "apply_file_patch",
      {{"path", repo.path()}, {"file", file}, {"patch", patch}, {"action", action}},
      {{"TMPDIR", tmpdir}});
}

// Skips only "." and "..", so hidden files are listed too and an empty result means that nothing
// at all was left behind.
std::vector<std::string> directory_entries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  while (dirent* item = ::readdir(dir)) {
    std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

TEST(PatchText, LinesModeLinesAndConfinement) {
  // CRLF and LF both end a line, and a blank line in the middle is kept as an empty entry.
  EXPECT_EQ(split_patch_lines("a\r\nb\n\nc"), (std::vector<std::string_view>{"a", "b", "", "c"}));
  // A final newline closes the last line and does not add an empty one after it.
  EXPECT_EQ(split_patch_lines("a\n"), (std::vector<std::string_view>{"a"}));
  EXPECT_EQ(drop_mode_change_lines({"diff --git a/f b/f", "old mode 100644", "new mode 100755"}),
            (std::vector<std::string_view>{"diff --git a/f b/f"}));
  EXPECT_TRUE(restore_patch_has_forbidden_line("x\nBinary files a/f and b/f differ\n"));
  EXPECT_TRUE(restore_patch_has_forbidden_line("new file mode 100644\n"));
  // Lines of a hunk body begin with "-", "+" or a space, so file text that happens to mention a
  // mode is not mistaken for patch metadata.
  EXPECT_FALSE(restore_patch_has_forbidden_line("-old mode \n+ new mode x\n"));

  using namespace std::string_literals;
  // A record is the added count, the deleted count and the path, separated by tabs and ended by a
  // NUL. The s suffix keeps the NUL in the string; conversion from a plain literal would stop at
  // it.
  EXPECT_TRUE(numstat_names_only("1\t2\tf.txt\0"s, "f.txt"));
  EXPECT_FALSE(numstat_names_only("1\t2\tf.txt\0"s, "F.txt"));
  // Two records name two files, so the answer is no even though one matches. The literal is split
  // because "\0" directly followed by "1" would be read as a single octal escape.
  EXPECT_FALSE(
      numstat_names_only("1\t2\tf.txt\0"
                         "1\t0\tg\0"s,
                         "f.txt"));
  // A rename record leaves the path column empty and puts the old and new names in their own
  // NUL-ended fields. It is rejected although the new name matches.
  EXPECT_FALSE(numstat_names_only("1\t2\t\0old\0f.txt\0"s, "f.txt"));
  EXPECT_FALSE(numstat_names_only(""s, "f.txt"));
  // One count column is missing, so the record is malformed.
  EXPECT_FALSE(numstat_names_only("1\tf.txt\0"s, "f.txt"));
}

TEST(GetFilePatch, PlainDiffWhateverTheUserConfigures) {
  auto repo = repo_with("f.txt", lines(1, 5));
  // Each of these settings would alter plain git diff output: the a/ and b/ prefixes, colour
  // codes, or the program that makes the diff.
  for (auto [key, value] : {std::pair{"diff.noprefix", "true"},
                            {"color.diff", "always"},
                            {"diff.mnemonicPrefix", "true"},
                            {"diff.external", "false"}}) {
    run_git_in(repo.path(), {"config", key, value});
  }
  write_file(repo.path(), "f.txt", lines(1, 6));
  write_file(repo.path(), "u.txt", "untracked\n");
  Json args = {{"path", repo.path()}, {"file", "f.txt"}, {"staged", false}};
  auto unstaged = invoke_command("get_file_patch", args);
  ASSERT_TRUE(unstaged.has_value()) << unstaged.error();
  std::string text = *unstaged;
  EXPECT_TRUE(text.starts_with("diff --git a/f.txt b/f.txt\n")) << text;
  EXPECT_NE(text.find("--- a/f.txt\n+++ b/f.txt\n@@ -3,3 +3,4 @@"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\n line 5\n+line 6\n")) << text;
  // The escape character starts a terminal colour code.
  EXPECT_EQ(text.find('\x1b'), std::string::npos);

  args["staged"] = true;
  // Nothing has been staged, so the answer is an empty patch and not an error. The untracked file
  // below gives the same.
  EXPECT_EQ(invoke_command("get_file_patch", args), Json(""));
  args["file"] = "u.txt";
  args["staged"] = false;
  EXPECT_EQ(invoke_command("get_file_patch", args), Json(""));
  args["file"] = "";
  EXPECT_EQ(invoke_command("get_file_patch", args).error(), "File list contains an empty path.");
}

TEST(ApplyFilePatch, StagesOnlyTheSelectedLinesWithStaleCounts) {
  auto repo = repo_with("f.txt", lines(1, 3));
  // Adds two lines to the committed three; the patch below selects just the first.
  write_file(repo.path(), "f.txt", "line 1\nfirst new\nline 2\nline 3\nsecond new\n");
  test::TempDir tmp;
  // The second addition is left out; the header still counts it.
  std::string patch =
      "diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n"
      "@@ -1,3 +1,5 @@\n line 1\n+first new\n line 2\n line 3\n";
  auto answer = apply(repo, "f.txt", patch, "stage", tmp.path());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ((*answer)["files"][0]["staged"], "modified");
  // The ":f.txt" form reads the index, where "second new" must be absent.
  EXPECT_EQ(run_git_in(repo.path(), {"show", ":f.txt"}), "line 1\nfirst new\nline 2\nline 3\n");

  // Takes the same patch back out of the index, which returns to the committed text.
  answer = apply(repo, "f.txt", patch, "unstage", tmp.path());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(run_git_in(repo.path(), {"show", ":f.txt"}), lines(1, 3));

  answer = apply(repo, "f.txt", patch, "discard-unstaged", tmp.path());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // Only the selected line leaves the working tree; the unselected "second new" stays.
  EXPECT_EQ(read_file(repo.join("f.txt")), "line 1\nline 2\nline 3\nsecond new\n");

  // Discarding a staged change removes it from the index and the working tree, so both must first
  // hold the patched text.
  write_file(repo.path(), "f.txt", "line 1\nfirst new\nline 2\nline 3\n");
  run_git_in(repo.path(), {"add", "f.txt"});
  answer = apply(repo, "f.txt", patch, "discard-staged", tmp.path());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(run_git_in(repo.path(), {"show", ":f.txt"}), lines(1, 3));
  EXPECT_EQ(read_file(repo.join("f.txt")), lines(1, 3));
  EXPECT_TRUE(directory_entries(tmp.path()).empty());
}

TEST(ApplyFilePatch, RefusalsLeaveNothingBehind) {
  auto repo = repo_with("f.txt", lines(1, 3));
  write_file(repo.path(), "g.txt", "g\n");
  // With g.txt present and staged, the patch for it matches real content, so its refusal comes
  // from naming the wrong file and not from a failure to apply.
  run_git_in(repo.path(), {"add", "g.txt"});
  test::TempDir tmp;
  std::string other_file =
      "diff --git a/g.txt b/g.txt\n--- a/g.txt\n+++ b/g.txt\n@@ -1 +1,2 @@\n g\n+x\n";
  std::string two_files = other_file +
                          "diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n"
                          "@@ -1,3 +1,4 @@\n line 1\n+x\n line 2\n line 3\n";
  // The context line "nope" does not occur in f.txt, so git cannot apply this patch.
  std::string not_applying =
      "diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n@@ -1,2 +1,3 @@\n nope\n+x\n "
      "nope\n";
  struct Case {
    std::string patch;
    std::string action;
    std::string message;
  };
  const Case cases[] = {
      {" \n\t", "stage", "No patch selected."},
      {not_applying, "bogus", "Invalid patch action."},
      {other_file, "stage", "The selected patch must only modify the selected file."},
      {two_files, "discard-unstaged", "The selected patch must only modify the selected file."},
  };
  for (const Case& c : cases) {
    auto answer = apply(repo, "f.txt", c.patch, c.action, tmp.path());
    EXPECT_EQ(answer.error(), c.message) << c.action;
  }
  // With a valid action the same patch reaches git, whose own explanation is passed on.
  auto answer = apply(repo, "f.txt", not_applying, "stage", tmp.path());
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().starts_with("Git command failed: error: patch failed: f.txt:1"))
      << answer.error();
  EXPECT_TRUE(directory_entries(tmp.path()).empty());
  // The entry staged during setup is the only change, so none of the refusals touched the index or
  // the files.
  EXPECT_EQ(run_git_in(repo.path(), {"status", "--porcelain"}), "A  g.txt\n");

  // The action is invalid as well, but the failed write is what gets reported, so writing the
  // patch file comes before the action check.
  answer = apply(repo, "f.txt", not_applying, "bogus", tmp.join("missing"));
  EXPECT_EQ(answer.error(), "Could not write patch file: No such file or directory (os error 2)");
  answer = apply(repo, "", not_applying, "stage", tmp.path());
  EXPECT_EQ(answer.error(), "File list contains an empty path.");
}

TEST(GetFileRestorePatch, ReverseDiffWithoutModeLines) {
  auto repo = repo_with("f.txt", lines(1, 4));
  std::string first = test::rev_parse(repo.path());
  Json args = {{"path", repo.path()}, {"commit", first}, {"file", "f.txt"}};
  // The file still equals the committed one, so there is nothing to restore.
  EXPECT_EQ(invoke_command("get_file_restore_patch", args), Json(""));

  // The reverse diff names the sides the other way round, as git always does.
  ::chmod(repo.join("f.txt").c_str(), 0755);
  // Only the permission bits differ. With the mode lines removed, the bare header is all that
  // remains.
  EXPECT_EQ(invoke_command("get_file_restore_patch", args), Json("diff --git b/f.txt a/f.txt\n"));

  // The working file now has CRLF endings and one changed line, and it still carries the mode
  // change from above.
  write_file(repo.path(), "f.txt", "line 1\r\nline 2 changed\r\nline 3\r\nline 4\r\n");
  auto answer = invoke_command("get_file_restore_patch", args);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  std::string patch = *answer;
  EXPECT_EQ(patch.find('\r'), std::string::npos);
  EXPECT_EQ(patch.find("old mode"), std::string::npos);
  // Added lines hold the commit's text, because the patch leads from the working file back to the
  // commit.
  EXPECT_NE(patch.find("\n+line 2\n"), std::string::npos) << patch;
}

TEST(GetFileRestorePatch, NeedsRegularFilesOnBothSides) {
  auto repo = repo_with("f.txt", "f\n");
  ASSERT_EQ(::symlink("f.txt", repo.join("link").c_str()), 0);
  run_git_in(repo.path(), {"add", "link"});
  run_git_in(repo.path(), {"commit", "-qm", "link"});
  std::string head = test::rev_parse(repo.path());
  // Exists on disk but was never committed, so only the revision side lacks it.
  write_file(repo.path(), "new.txt", "n\n");

  const std::string not_regular = "Line restoration requires an existing regular file.";
  const std::string not_in_revision = "This revision does not contain a regular file at this path.";
  struct Case {
    std::string file;
    std::string commit;
    std::string message;
  };
  const Case cases[] = {
      {"link", head, not_regular},
      {"missing.txt", head, not_regular},
      {"new.txt", head, not_in_revision},
      {"", head, "File list contains an empty path."},
      {"f.txt", " ", "Commit must not be empty."},
  };
  for (const Case& c : cases) {
    auto answer = invoke_command("get_file_restore_patch",
                                 {{"path", repo.path()}, {"commit", c.commit}, {"file", c.file}});
    EXPECT_EQ(answer.error(), c.message) << c.file;
  }
  ::unlink(repo.join("link").c_str());
  // The path now holds a regular file on disk while the commit still records a symlink, so the
  // refusal moves from the working tree side to the revision side.
  write_file(repo.path(), "link", "now a file\n");
  auto answer = invoke_command("get_file_restore_patch",
                               {{"path", repo.path()}, {"commit", head}, {"file", "link"}});
  EXPECT_EQ(answer.error(), not_in_revision);
}

TEST(ApplyFilePatch, RestoresLinesFromACommit) {
  auto repo = repo_with("f.txt", lines(1, 6));
  std::string first = test::rev_parse(repo.path());
  write_file(repo.path(), "f.txt", "line 1\nchanged 2\nline 3\nline 4\nline 5\nchanged 6\n");
  auto restore = invoke_command("get_file_restore_patch",
                                {{"path", repo.path()}, {"commit", first}, {"file", "f.txt"}});
  ASSERT_TRUE(restore.has_value()) << restore.error();
  test::TempDir tmp;
  auto answer = apply(repo, "f.txt", *restore, "restore-lines", tmp.path());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(read_file(repo.join("f.txt")), lines(1, 6));
  // The file matches HEAD again, so the status lists no changes.
  EXPECT_EQ(write_json((*answer)["files"]), "[]");

  std::string new_file = "diff --git a/f.txt b/f.txt\nnew file mode 100644\n";
  EXPECT_EQ(apply(repo, "f.txt", new_file, "restore-lines", tmp.path()).error(),
            "Only text-line changes can be restored here.");
  // Contains ordinary text changes only, so it gets past the check for forbidden lines and is
  // refused for naming g.txt.
  std::string other = "diff --git a/g.txt b/g.txt\n--- a/g.txt\n+++ b/g.txt\n@@ -1 +1 @@\n-a\n+b\n";
  EXPECT_EQ(apply(repo, "f.txt", other, "restore-lines", tmp.path()).error(),
            "The selected patch must only modify the selected file.");
  EXPECT_TRUE(directory_entries(tmp.path()).empty());
}

}  // namespace
}  // namespace quarn
