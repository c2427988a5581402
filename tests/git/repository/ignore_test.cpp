/*
 * Follows an ignore request from the selected path to the repository. gitignore_rule turns a
 * target and a kind into a pattern or a refusal, matches_ignore_target decides which status
 * entries the rule covers, and append_gitignore_pattern writes the line. add_to_gitignore has both
 * effects at once: it extends .gitignore and takes matching new files out of the index. The first
 * two are checked on plain values, the writer in a temporary directory and the whole in a real
 * repository whose index is read back with git. Refusals are compared word for word, so a reworded
 * message fails here.
 */
#include "git/repository/ignore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using std::string_literals::operator""s;

// An extension is what follows the last dot of the last path component, so "archive.tar.gz" gives
// "*.gz" while "src.d/Makefile" has none. A name whose only dot comes first or last, as in ".env"
// and "notes.", has none either.
TEST(GitignoreRule, PatternsAndRefusals) {
  struct Case {
    std::string target;
    GitIgnoreKind kind;
    std::string expected;  // the pattern, or the message
  };
  // A backslash in a target is a path separator, not a character to escape: "a*b?c\d" becomes
  // "/a\*b\?c/d". Only a leading .git component is refused, in whatever letter case, so "sub/.git"
  // still gets a rule. The row with a NUL byte needs the s suffix, since a plain literal would end
  // at that byte and test the target "a" instead.
  const std::vector<Case> cases{
      {"build/", GitIgnoreKind::folder, "/build/"},
      {"src\\gen", GitIgnoreKind::folder, "/src/gen/"},
      {"logs/app.log", GitIgnoreKind::extension, "*.log"},
      {"archive.tar.gz", GitIgnoreKind::extension, "*.gz"},
      {"a/x.[ab]", GitIgnoreKind::extension, "*.\\[ab\\]"},
      {"Makefile", GitIgnoreKind::extension, "The selected file has no extension to ignore."},
      {".env", GitIgnoreKind::extension, "The selected file has no extension to ignore."},
      {"notes.", GitIgnoreKind::extension, "The selected file has no extension to ignore."},
      {"src.d/Makefile", GitIgnoreKind::extension, "The selected file has no extension to ignore."},
      {".env", GitIgnoreKind::file, "/.env"},
      {"notes #1 [old].txt", GitIgnoreKind::file, "/notes\\ \\#1\\ \\[old\\].txt"},
      {"!important", GitIgnoreKind::file, "/\\!important"},
      {"a*b?c\\d", GitIgnoreKind::file, "/a\\*b\\?c/d"},
      {"tab\there", GitIgnoreKind::file, "/tab\\\there"},
      {" lead", GitIgnoreKind::file, "/\\ lead"},
      {"sub/.git", GitIgnoreKind::folder, "/sub/.git/"},
      {"   ", GitIgnoreKind::file, "Ignore target must not be empty."},
      {"", GitIgnoreKind::file, "Ignore target must not be empty."},
      {"a\nb", GitIgnoreKind::file, "Ignore target contains an unsupported control character."},
      {"a\rb", GitIgnoreKind::file, "Ignore target contains an unsupported control character."},
      {"a\0b"s, GitIgnoreKind::file, "Ignore target contains an unsupported control character."},
      {"/x", GitIgnoreKind::file, "Ignore target must be relative to the repository."},
      {"\\x", GitIgnoreKind::file, "Ignore target must be relative to the repository."},
      {"C:/x", GitIgnoreKind::file, "Ignore target must be relative to the repository."},
      {"a//b", GitIgnoreKind::file, "Ignore target must be a normalized repository path."},
      {"./a", GitIgnoreKind::file, "Ignore target must be a normalized repository path."},
      {"a/../b", GitIgnoreKind::file, "Ignore target must be a normalized repository path."},
      {".git", GitIgnoreKind::folder, "The repository metadata directory cannot be ignored."},
      {".GIT/config", GitIgnoreKind::file, "The repository metadata directory cannot be ignored."},
      {".Git/hooks", GitIgnoreKind::folder, "The repository metadata directory cannot be ignored."},
  };
  // Pattern and refusal are compared through the same string, so a target refused by mistake shows
  // its message next to the pattern that was expected.
  for (const Case& c : cases) {
    auto rule = gitignore_rule(c.target, c.kind);
    EXPECT_EQ(rule ? rule->pattern : rule.error(), c.expected) << c.target;
  }
  // Trailing slashes are stripped from the stored target, even two of them, although the empty
  // component inside "a//b" is refused above.
  EXPECT_EQ(gitignore_rule("build//", GitIgnoreKind::folder)->target, "build");
}

// An entry matches only if its status is added, its second field is empty and its path falls under
// the rule. The cases change one of these conditions at a time.
TEST(MatchesIgnoreTarget, OnlyNewlyAddedFilesUnderTheRule) {
  auto added = [](std::string path) {
    return StatusFile{std::move(path), std::nullopt, FileStatus::added, std::nullopt};
  };
  // The extension comes from the target and is compared with its letter case, so "debug.log"
  // matches "trace.log" and "debug.LOG" does not.
  EXPECT_TRUE(matches_ignore_target(GitIgnoreKind::extension, "trace.log", added("debug.log")));
  EXPECT_FALSE(matches_ignore_target(GitIgnoreKind::extension, "trace.log", added("debug.LOG")));
  EXPECT_TRUE(matches_ignore_target(GitIgnoreKind::folder, "docs", added("docs/a.md")));
  // A folder covers only paths that continue with a slash after its name. A bare prefix test would
  // also take "docs2/b.md", and an entry named exactly "docs" is not inside the folder.
  EXPECT_FALSE(matches_ignore_target(GitIgnoreKind::folder, "docs", added("docs2/b.md")));
  EXPECT_FALSE(matches_ignore_target(GitIgnoreKind::folder, "docs", added("docs")));
  EXPECT_TRUE(matches_ignore_target(GitIgnoreKind::file, "a.txt", added("a.txt")));
  // Path and status are those of the matching entry just above. Only the filled second field
  // differs, so that field alone must prevent the match.
  StatusFile renamed{"a.txt", "b.txt", FileStatus::added, std::nullopt};
  EXPECT_FALSE(matches_ignore_target(GitIgnoreKind::file, "a.txt", renamed));
  StatusFile modified{"a.txt", std::nullopt, FileStatus::modified, std::nullopt};
  EXPECT_FALSE(matches_ignore_target(GitIgnoreKind::file, "a.txt", modified));
}

// googletest builds a new fixture object for each test, so every test starts with its own
// directory and no .gitignore.
class AppendGitignoreTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string gitignore() const { return dir.join(".gitignore"); }
  std::string content() const { return test::read_file(gitignore()); }
};

TEST_F(AppendGitignoreTest, AppendsWithoutRewriting) {
  // The existing text must survive byte for byte. "dist" lacks a final newline and gets one first,
  // or the result would be the single rule "dist/x". A line ending in CRLF still counts as the
  // same pattern, whereas "/x " with a trailing space is a different line and "/x" is added after
  // it.
  const std::vector<std::tuple<std::string, std::string, bool, std::string>> cases{
      // existing content, pattern, appended, resulting content
      {"dist", "/x", true, "dist\n/x\n"},   {"a\r\n/x\r\n", "/x", false, "a\r\n/x\r\n"},
      {"/x \n", "/x", true, "/x \n/x\n"},   {"", "/x", true, "/x\n"},
      {"a\n", "*.log", true, "a\n*.log\n"},
  };
  for (const auto& [existing, pattern, appended, result] : cases) {
    test::write_file(dir.path(), ".gitignore", existing);
    // The returned flag says whether a line was written. A pattern that is already there is a
    // success with the value false, not an error.
    auto answer = append_gitignore_pattern(dir.path(), pattern, true);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, appended) << existing;
    EXPECT_EQ(content(), result) << existing;
  }
  // With false as the last argument the check for an identical line is off, so "/x" is written a
  // second time.
  test::write_file(dir.path(), ".gitignore", "/x\n");
  EXPECT_TRUE(append_gitignore_pattern(dir.path(), "/x", false).value());
  EXPECT_EQ(content(), "/x\n/x\n");
}

// A missing .gitignore is treated like an empty one, and the new file holds just the pattern and
// its newline.
TEST_F(AppendGitignoreTest, MissingFileIsCreated) {
  ASSERT_TRUE(append_gitignore_pattern(dir.path(), "/build/", true).value());
  EXPECT_EQ(content(), "/build/\n");
}

// All the obstacles are set up under the same name, so each must be removed before the next can be
// created. The checks after a refusal make sure that nothing was written.
TEST_F(AppendGitignoreTest, RefusesLinksDirectoriesAndInvalidText) {
  test::write_file(dir.path(), "target", "keep\n");
  ASSERT_EQ(::symlink(dir.join("target").c_str(), gitignore().c_str()), 0);
  EXPECT_EQ(append_gitignore_pattern(dir.path(), "/x", true).error(),
            "Refusing to update a symlinked .gitignore file.");
  EXPECT_EQ(test::read_file(dir.join("target")), "keep\n");
  std::filesystem::remove(gitignore());

  // A dangling link must not create its target either.
  ASSERT_EQ(::symlink(dir.join("created").c_str(), gitignore().c_str()), 0);
  // Opening a dangling link with permission to create would make the file it points to, so the
  // refusal has to come before such an open.
  EXPECT_FALSE(append_gitignore_pattern(dir.path(), "/x", true));
  EXPECT_FALSE(test::path_exists(dir.join("created")));
  std::filesystem::remove(gitignore());

  std::filesystem::create_directory(gitignore());
  EXPECT_EQ(append_gitignore_pattern(dir.path(), "/x", true).error(),
            ".gitignore is a directory, not a file.");
  std::filesystem::remove(gitignore());

  // The byte 0xff never occurs in UTF-8. The file must keep it unchanged rather than have it
  // replaced by a substitute character.
  test::write_file(dir.path(), ".gitignore", "a\xff\n");
  EXPECT_EQ(append_gitignore_pattern(dir.path(), "/x", true).error(),
            ".gitignore is not valid UTF-8 and cannot be updated safely.");
  EXPECT_EQ(content(), "a\xff\n");

  // Only the file is created when missing, not its directory, so the system error of the failed
  // open is passed on.
  EXPECT_EQ(append_gitignore_pattern(dir.join("missing"), "/x", true).error(),
            "Could not open .gitignore: No such file or directory (os error 2)");
}

TEST_F(AppendGitignoreTest, UnreadableFileIsReportedWhenNotRoot) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  // Mode 0200 allows writing but not reading. The message therefore has to come from reading the
  // existing lines, not from opening the file for writing.
  test::write_file(dir.path(), ".gitignore", "a\n");
  ::chmod(gitignore().c_str(), 0200);
  EXPECT_EQ(append_gitignore_pattern(dir.path(), "/x", true).error(),
            "Could not read .gitignore: Permission denied (os error 13)");
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// ls-files lists the index, so its output shows which files were untracked. The files on disk must
// stay where they are.
TEST(AddToGitignore, AppendsAndUntracksOnlyNewlyAddedFiles) {
  auto repo = test::make_repo_with_commit();
  // This file matches "*.log" as well, but it is committed before the rule exists. Its status is
  // not added, so it must remain in the index.
  test::commit_file(repo.path(), "old.log", "old\n");
  test::write_file(repo.path(), "debug.log", "debug\n");
  test::write_file(repo.path(), "docs/a.md", "a\n");
  test::write_file(repo.path(), "docs2/b.md", "b\n");
  test::run_git_in(repo.path(), {"add", "debug.log", "docs/a.md", "docs2/b.md"});

  // The target does not exist in the repository. For this kind only its extension matters, and
  // "logs/trace.log" yields "*.log" for every folder.
  auto status = test::invoke_command(
      "add_to_gitignore",
      {{"path", repo.path()}, {"target", "logs/trace.log"}, {"kind", "extension"}});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(test::read_file(repo.join(".gitignore")), "*.log\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"ls-files", "--", "debug.log", "old.log"}), "old.log\n");
  EXPECT_TRUE(test::path_exists(repo.join("debug.log")));

  auto folder = add_to_gitignore(repo.path(), "docs/", GitIgnoreKind::folder);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(test::read_file(repo.join(".gitignore")), "*.log\n/docs/\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"ls-files", "--", "docs", "docs2"}), "docs2/b.md\n");

  // An identical line is not added again, but new files are still untracked.
  test::write_file(repo.path(), "docs/c.md", "c\n");
  // The folder is ignored by now, and git add refuses ignored paths without -f.
  test::run_git_in(repo.path(), {"add", "-f", "docs/c.md"});
  ASSERT_TRUE(add_to_gitignore(repo.path(), "docs", GitIgnoreKind::folder));
  EXPECT_EQ(test::read_file(repo.join(".gitignore")), "*.log\n/docs/\n");
  EXPECT_EQ(test::run_git_in(repo.path(), {"ls-files", "--", "docs"}), "");
}

// An unknown kind is rejected while the arguments are read, and the metadata directory by the rule
// itself. Neither may leave a .gitignore behind.
TEST(AddToGitignore, CommandErrors) {
  auto repo = test::make_repo_with_commit();
  EXPECT_EQ(test::invoke_command("add_to_gitignore",
                                 {{"path", repo.path()}, {"target", "a"}, {"kind", "glob"}})
                .error(),
            "invalid args `kind` for command `add_to_gitignore`: unknown variant `glob`, expected "
            "one of `file`, `extension`, `folder`");
  EXPECT_EQ(test::invoke_command("add_to_gitignore",
                                 {{"path", repo.path()}, {"target", ".git"}, {"kind", "folder"}})
                .error(),
            "The repository metadata directory cannot be ignored.");
  EXPECT_FALSE(test::path_exists(repo.join(".gitignore")));
  // A path of blanks counts as empty. Target and kind are valid here, so the message can only
  // concern the path.
  EXPECT_EQ(
      test::invoke_command("add_to_gitignore", {{"path", " "}, {"target", "a"}, {"kind", "file"}})
          .error(),
      "Repository path must not be empty.");
}

}  // namespace
}  // namespace quarn
