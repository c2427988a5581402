/*
 * Tests the layer that finds large-file patterns, reads git-lfs file listings and pulls objects.
 * The parsers get literal text, while collection, pull and the un-ignore line work on fresh
 * repositories. Pulling is covered both with git-lfs hidden from PATH and, where it is installed,
 * with the real tool failing on a remote that does not exist.
 */
#include "git/repository/lfs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/git_fixture.h"

namespace quarn {

// googletest finds these printers by argument-dependent lookup, so they must stand in quarn itself
// and not in the unnamed namespace below. A failed comparison then shows the entries as JSON.
void PrintTo(const GitLfsPattern& pattern, std::ostream* out) { *out << write_json(Json(pattern)); }
void PrintTo(const GitLfsFile& file, std::ostream* out) { *out << write_json(Json(file)); }

namespace {

TEST(ParseLfsAttributes, LinesEscapesAndTokens) {
  // Comment lines, negated patterns and lines without the exact token filter=lfs yield nothing, so
  // "filter=lfsx" does not count. An escaped space is unescaped, while quotes stay part of the
  // pattern. The repeated "*.bin" is kept, since the parser does not remove duplicates.
  const std::string text =
      "*.bin filter=lfs diff=lfs merge=lfs -text\n"
      "  *.psd\tfilter=lfs lockable\r\n"
      "# *.zip filter=lfs\n"
      "!*.tmp filter=lfs\n"
      "*.iso\n"
      "*.iso2 \n"
      "with\\ space.dat filter=lfs\n"
      "\"quoted.dat\" filter=lfs\n"
      "*.nolfs filter=lfsx lockable=true\n"
      "*.bin filter=lfs\n"
      "trailing\\\n";
  std::vector<GitLfsPattern> patterns;
  // Backslashes in the source path come out as slashes.
  parse_lfs_attributes(text, "sub\\dir/.gitattributes", patterns);
  const std::vector<GitLfsPattern> expected{
      {"*.bin", "sub/dir/.gitattributes", false, true},
      {"*.psd", "sub/dir/.gitattributes", true, true},
      {"with space.dat", "sub/dir/.gitattributes", false, true},
      {"\"quoted.dat\"", "sub/dir/.gitattributes", false, true},
      {"*.bin", "sub/dir/.gitattributes", false, true},
  };
  EXPECT_EQ(patterns, expected);
}

// Sources are listed with .git/info/attributes first, then the root, then subfolders. The "*.bin"
// line repeated in one file is reported once, and the attributes in the excluded folder are not
// collected.
TEST(CollectLfsAttributePatterns, RootSubfolderAndGitDirectory) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), ".gitattributes", "*.bin filter=lfs\n*.bin filter=lfs\n");
  test::commit_file(repo.path(), "assets/.gitattributes", "*.png filter=lfs lockable\n");
  test::write_file(repo.path(), "ignored/.gitattributes", "*.no filter=lfs\n");
  test::write_file(repo.path(), ".git/info/exclude", "ignored/\n");
  test::write_file(repo.path(), ".git/info/attributes", "*.iso filter=lfs\n");
  const std::vector<GitLfsPattern> expected{
      {"*.iso", ".git/info/attributes", false, true},
      {"*.bin", ".gitattributes", false, true},
      {"*.png", "assets/.gitattributes", true, true},
  };
  EXPECT_EQ(collect_lfs_attribute_patterns(repo.path()).value(), expected);
}

// Only name is required; other fields fall back to zero, false or empty text. Unlike the patterns
// list, a null files list counts as empty.
TEST(ReadLfsFilesJson, DefaultsAndErrors) {
  auto files = read_lfs_files_json(
      R"({"files":[{"name":"b.bin","size":7,"checkout":true,"downloaded":true,"oid_type":"sha256","oid":"ab","version":"v","extra":1},{"name":"a.bin"}]})");
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(*files, (std::vector<GitLfsFile>{{"b.bin", 7, true, true, "sha256", "ab", "v"},
                                             {"a.bin", 0, false, false, "", "", ""}}));
  EXPECT_TRUE(read_lfs_files_json(R"({"files":null})").value().empty());
  EXPECT_TRUE(read_lfs_files_json("{}").value().empty());
  // Column 20 is the closing brace of the entry, the first place where the missing name is
  // certain.
  EXPECT_EQ(read_lfs_files_json(R"({"files":[{"size":1}]})").error(),
            "missing field `name` at line 1 column 20");
  EXPECT_EQ(read_lfs_files_json(R"({"files":[{"name":"a","name":"b"}]})").error(),
            "duplicate field `name`");
}

// The oid comes first, then a marker, and the rest of the line is the name, spaces included. "*"
// sets both flags and "-" clears them; lines with another marker or no name are dropped. This
// format carries no size, so it stays 0.
TEST(ParseLfsPlainListing, MarkersAndPathsWithSpaces) {
  auto files = parse_lfs_plain_listing(
      "abc123 * dir/with space.bin\n"
      "def456 - other.bin\r\n"
      "bad ** skipped.bin\n"
      "bad ? skipped.bin\n"
      "onlytwo *\n");
  const std::string version(lfs_pointer_version);
  EXPECT_EQ(files, (std::vector<GitLfsFile>{
                       {"dir/with space.bin", 0, true, true, "sha256", "abc123", version},
                       {"other.bin", 0, false, false, "sha256", "def456", version}}));
}

// PATH holding git and nothing else, so no git-lfs can be found.
class WithoutGitLfs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink("/usr/bin/git", bin_.join("git"));
    env_.set("PATH", bin_.path());
  }
  test::TempDir bin_;
  test::ScopedEnv env_;
};

// A repository without large-file rules must succeed although the tool is missing. One uncommitted
// .gitattributes line is enough to turn that into an error, whatever the last argument is.
TEST_F(WithoutGitLfs, UnavailableOnlyWhenTheRepositoryUsesLargeFiles) {
  EXPECT_FALSE(git_lfs_version());
  auto plain = test::make_repo_with_commit();
  EXPECT_TRUE(
      pull_lfs_objects_if_used(plain.path(), std::nullopt, std::nullopt, std::nullopt, false));
  auto large = test::make_repo_with_commit();
  test::write_file(large.path(), ".gitattributes", "*.bin filter=lfs\n");
  EXPECT_EQ(pull_lfs_objects_if_used(large.path(), std::nullopt, std::nullopt, std::nullopt, false)
                .error(),
            lfs_unavailable_message);
  EXPECT_EQ(pull_lfs_objects_if_used(large.path(), std::nullopt, std::nullopt, std::nullopt, true)
                .error(),
            lfs_unavailable_message);
}

TEST(RunLfsPull, RemoteChecksAndFailures) {
  if (!git_lfs_version()) GTEST_SKIP() << "git-lfs is not installed";
  auto repo = test::make_repo_with_commit();
  EXPECT_EQ(run_lfs_pull(repo.path(), " upstream ", std::nullopt, std::nullopt).error(),
            "Remote 'upstream' was not found.");
  // The name is judged before the remotes are searched, or the message would say that it was not
  // found.
  EXPECT_EQ(run_lfs_pull(repo.path(), "-x", std::nullopt, std::nullopt).error(),
            "Invalid remote name.");
  // The remote leads nowhere, and the committed pointer gives the pull an object to fetch, so
  // git-lfs has to fail.
  test::run_git_in(repo.path(), {"remote", "add", "origin", repo.join("missing.git")});
  test::commit_lfs_pointer(repo.path());
  auto failed = run_lfs_pull(repo.path(), " origin ", std::string(), std::string());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Git LFS pull failed: ")) << failed.error();
}

TEST(EnsureGitattributesNotIgnored, AppendsTheUnignoreLineOnlyWhenNeeded) {
  auto repo = test::make_repo_with_commit();
  // Nothing ignores .gitattributes yet, so no .gitignore may appear.
  ASSERT_TRUE(ensure_gitattributes_not_ignored(repo.path()));
  EXPECT_FALSE(test::path_exists(repo.join(".gitignore")));
  // The rule has no final newline, so one must be added before the new line, or both would merge
  // into a single rule.
  test::write_file(repo.path(), ".gitignore", ".*");
  EXPECT_TRUE(is_gitattributes_ignored(repo.path()).value());
  ASSERT_TRUE(ensure_gitattributes_not_ignored(repo.path()));
  EXPECT_EQ(test::read_file(repo.join(".gitignore")), ".*\n!/.gitattributes\n");
  EXPECT_FALSE(is_gitattributes_ignored(repo.path()).value());
}

}  // namespace
}  // namespace quarn
