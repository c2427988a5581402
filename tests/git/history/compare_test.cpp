/*
 * Checks the comparisons of a commit with another commit, with HEAD, with its parent and with the
 * working tree, along with the text parsers beneath them. The parsers run on fixed strings, so
 * their edge cases need no repository. The comparisons run on small repositories built for each
 * test, many of them by make_history, and their results are held against what git itself prints:
 * git_patch supplies the expected patch and listed_stats the expected counts. The last test sends
 * the same requests through the command dispatcher and checks the JSON that comes back.
 */
#include "git/history/compare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/command_harness.h"
#include "support/conflict_fixture.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using namespace std::string_literals;

// Gives the patch that a comparison must match byte for byte. External diff programs and textconv
// filters are switched off so that the machine's git configuration can't change the text, and the
// huge context makes each changed text file one hunk that shows it whole.
std::string git_patch(const std::string& dir, std::vector<std::string> sides,
                      std::vector<std::string> paths = {}) {
  std::vector<std::string> args{"diff", "--no-ext-diff", "--no-textconv", "-M",
                                "--unified=1000000"};
  args.insert(args.end(), sides.begin(), sides.end());
  if (!paths.empty()) {
    // The separator keeps git from reading a path as a revision or an option.
    args.emplace_back("--");
    args.insert(args.end(), paths.begin(), paths.end());
  }
  return test::run_git_in(dir, args);
}

TEST(ParseCount, ReadsUnsigned32BitCountsOrZero) {
  // 4294967295 is the largest value 32 bits hold, and one more gives 0. The lone dash is what
  // numstat prints for a binary file. Blanks around the number and a single plus are accepted; a
  // second plus, a minus or a trailing letter turns the whole text into 0.
  struct Case {
    std::string_view text;
    std::uint32_t count;
  } cases[] = {{" 12 ", 12},      {"+7", 7}, {"-", 0},   {"", 0},      {"4294967295", 4294967295u},
               {"4294967296", 0}, {"1x", 0}, {"++1", 0}, {"\t0\n", 0}, {"-1", 0}};
  for (const Case& c : cases) EXPECT_EQ(parse_count(c.text), c.count) << c.text;
}

TEST(NormalizeLineEndings, TurnsEveryCrIntoLf) {
  EXPECT_EQ(normalize_line_endings("a\r\nb\rc\n"), "a\nb\nc\n");
  // The first CR stands alone and becomes one LF; the CR LF after it becomes a second. Replacing
  // each CR by itself would give three.
  EXPECT_EQ(normalize_line_endings("x\r\r\ny"), "x\n\ny");
  EXPECT_EQ(normalize_line_endings("\r"), "\n");
  EXPECT_EQ(normalize_line_endings(""), "");
}

TEST(ShortLabel, CountsCharactersNotBytes) {
  EXPECT_EQ(short_label("0123456789abcdef"), "0123456");
  EXPECT_EQ(short_label("abc"), "abc");
  // Each of the seven accented letters takes two bytes in UTF-8, so the label is 14 bytes long. A
  // cut after seven bytes would split the fourth letter.
  EXPECT_EQ(short_label("äöüßéèàx"), "äöüßéèà");
}

TEST(ParseNumstat, PlainBinaryRenamedAndTruncated) {
  // A rename leaves the path field empty and gives the old and new names as two further fields.
  // The last record lacks its new name and is dropped, which leaves three. The s suffix keeps the
  // NULs inside the text, and the literal is broken after \0 because a digit right behind it would
  // be read as part of the octal escape.
  auto records = parse_numstat_z(
      "3\t1\ta.txt\0-\t-\tbin.dat\0"s
      "2\t0\t\0old name.txt\0new name.txt\0"
      "5\t5\t\0dangling\0"s);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].path, "a.txt");
  EXPECT_EQ(records[0].additions, 3u);
  EXPECT_EQ(records[0].deletions, 1u);
  EXPECT_EQ(records[1].path, "bin.dat");
  // Binary files have dashes for counts, which read as 0.
  EXPECT_EQ(records[1].additions, 0u);
  EXPECT_EQ(records[2].path, "new name.txt");
  EXPECT_EQ(records[2].additions, 2u);
  EXPECT_TRUE(parse_numstat_z("").empty());
}

TEST(CollectFileStats, JoinsCountsByPathInNameStatusOrder) {
  // The name-status text decides which files appear and in what order; numstat only supplies
  // numbers. For b.txt the first row, 1 and 1, wins over the later 9 and 9. The row for
  // no-partner.txt has no file to join and is dropped, while only-here.txt has no row and keeps
  // zero counts.
  auto stats = collect_file_stats("M\0b.txt\0R087\0old.txt\0new.txt\0A\0only-here.txt\0"s,
                                  "2\t0\t\0old.txt\0new.txt\0"
                                  "1\t1\tb.txt\0"
                                  "9\t9\tb.txt\0"
                                  "4\t4\tno-partner.txt\0"s)
                   .value();
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0].path, "b.txt");
  EXPECT_EQ(stats[0].additions, 1u);
  EXPECT_EQ(stats[1].path, "new.txt");
  EXPECT_EQ(stats[1].old_path, "old.txt");
  EXPECT_EQ(stats[1].status, FileStatus::renamed);
  EXPECT_EQ(stats[1].additions, 2u);
  EXPECT_EQ(stats[2].additions, 0u);
  // Comparing the written text also fixes the order of the keys and the spelling of the status.
  EXPECT_EQ(
      write_json(Json(stats[1])),
      R"({"path":"new.txt","old_path":"old.txt","status":"renamed","additions":2,"deletions":0})");
  // A status without a path fails the whole join, and the message quotes that status.
  EXPECT_EQ(collect_file_stats("M\0"s, "").error(), "Git diff entry without path: M");
}

// A repository of three commits in a line: root_commit, then first, then second, which is HEAD.
// The hashes are kept so that tests can name either side without asking git again.
struct History {
  test::TestRepo repo = test::make_repo_with_commit();
  std::string root_commit;
  std::string first;
  std::string second;
};

// README.md and lines.txt, then a rename with an edit, a binary file and an
// edit of README.md.
History make_history() {
  History history;
  const std::string& dir = history.repo.path();
  history.root_commit = test::rev_parse(dir);
  std::string lines;
  // Forty lines make the file similar enough to its later version: with one line added it is still
  // far above the 50 percent that -M asks for by default, so git reports a rename and not a
  // deletion and an addition.
  for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
  history.first = test::commit_file(dir, "lines.txt", lines, "lines");
  test::run_git_in(dir, {"mv", "lines.txt", "moved.txt"});
  test::write_file(dir, "moved.txt", lines + "one more\n");
  // The s suffix keeps the NUL bytes, and it is these that make git treat the file as binary.
  test::write_file(dir, "image.bin", "\x89PNG\0\0\x01"s);
  test::write_file(dir, "README.md", "hello\r\nworld\r\n");
  // git mv staged only the move, so the line added to moved.txt afterwards has to be staged here
  // with the other files.
  test::run_git_in(dir, {"add", "-A"});
  test::run_git_in(dir, {"commit", "--quiet", "-m", "second"});
  history.second = test::rev_parse(dir);
  return history;
}

TEST(CompareCommits, MatchesGitDiffOfTheSameRevisions) {
  History history = make_history();
  const std::string& dir = history.repo.path();
  // One side is a full hash and the other a name; the result must hold resolved hashes for both.
  auto comparison = compare_commits(dir, history.first, "HEAD").value();
  EXPECT_EQ(comparison.from_hash, history.first);
  EXPECT_EQ(comparison.from_short, history.first.substr(0, 7));
  EXPECT_EQ(comparison.to_hash, history.second);
  EXPECT_EQ(comparison.to_short, history.second.substr(0, 7));
  EXPECT_EQ(comparison.patch, git_patch(dir, {history.first, history.second}));
  ASSERT_EQ(comparison.files.size(), 3u);
  EXPECT_EQ(comparison.files[0].path, "README.md");
  EXPECT_EQ(comparison.files[0].status, FileStatus::modified);
  // The single line of the first README.md gives way to two lines ending in CR LF.
  EXPECT_EQ(comparison.files[0].additions, 2u);
  EXPECT_EQ(comparison.files[0].deletions, 1u);
  EXPECT_EQ(comparison.files[1].path, "image.bin");
  EXPECT_EQ(comparison.files[1].status, FileStatus::added);
  // A binary file has no line counts, so an added one still shows 0 and 0.
  EXPECT_EQ(comparison.files[1].additions, 0u);
  EXPECT_EQ(comparison.files[1].deletions, 0u);
  EXPECT_EQ(comparison.files[2].path, "moved.txt");
  EXPECT_EQ(comparison.files[2].old_path, "lines.txt");
  EXPECT_EQ(comparison.files[2].status, FileStatus::renamed);
  EXPECT_EQ(comparison.files[2].additions, 1u);
  EXPECT_EQ(comparison.files[2].deletions, 0u);
  // The patch keeps the CR bytes as they are in the file; line endings are not normalized here.
  EXPECT_NE(comparison.patch.find("hello\r\n"), std::string::npos);
}

TEST(CompareCommits, SameSidesAndBadRevisions) {
  History history = make_history();
  const std::string& dir = history.repo.path();
  // The two sides are spelled differently but resolve to the same commit, so the comparison is
  // empty and not an error.
  auto same = compare_commits(dir, "HEAD", history.second).value();
  EXPECT_TRUE(same.files.empty());
  EXPECT_EQ(same.patch, "");
  EXPECT_EQ(compare_commits(dir, "", "HEAD").error(), "Commit must not be empty.");
  EXPECT_EQ(compare_commits(dir, "HEAD", "nowhere").error(),
            "Could not find commit: Git command failed: unknown error");
  // This names an object that exists but is a tree, not a commit. Only the start of the message is
  // compared, since the rest is git's own wording.
  EXPECT_TRUE(compare_commits(dir, "HEAD^{tree}", "HEAD")
                  .error()
                  .starts_with("Could not find commit: Git command failed: "));
}

TEST(CompareFileToHead, LimitsToTheFileAndLabelsHead) {
  History history = make_history();
  const std::string& dir = history.repo.path();
  // Other files changed between these commits too, so a single entry shows that the path limits
  // both the list and the patch.
  auto comparison = compare_file_to_head(dir, history.root_commit, "README.md").value();
  EXPECT_EQ(comparison.to_hash, history.second);
  // The label is the fixed word HEAD, while to_hash holds the commit it resolved to.
  EXPECT_EQ(comparison.to_short, "HEAD");
  ASSERT_EQ(comparison.files.size(), 1u);
  EXPECT_EQ(comparison.files[0].path, "README.md");
  EXPECT_EQ(comparison.patch, git_patch(dir, {history.root_commit, "HEAD"}, {"README.md"}));
  // Both arguments are bad, and the answer names the path: it is checked before the revision is
  // looked up.
  EXPECT_EQ(compare_file_to_head(dir, "nowhere", "").error(), "File list contains an empty path.");
  // Blanks are a path like any other; git finds nothing under it.
  EXPECT_TRUE(compare_file_to_head(dir, "HEAD~1", "  ").value().files.empty());
}

TEST(CompareFileToParent, RootCommitComparesWithTheEmptyTree) {
  // The id of the empty tree depends on the repository's hash function, so a constant SHA-1 id
  // would fail in the second round.
  for (const char* format : {"sha1", "sha256"}) {
    test::TestRepo repo;
    test::run_git_in(repo.path(), {"init", "--quiet", "--initial-branch=main",
                                   std::string("--object-format=") + format});
    test::commit_file(repo.path(), "first.txt", "first\n");
    // Hashing no bytes as a tree gives the id of the empty tree in this repository's format. The
    // newline that git prints after it is removed below.
    std::string empty_tree =
        test::run_git_in(repo.path(), {"hash-object", "-t", "tree", "/dev/null"});
    empty_tree.pop_back();
    auto comparison = compare_file_to_parent(repo.path(), "HEAD", "first.txt", std::nullopt);
    ASSERT_TRUE(comparison.has_value()) << format << ": " << comparison.error();
    EXPECT_EQ(comparison->from_hash, empty_tree) << format;
    EXPECT_EQ(comparison->from_short, "empty tree");
    ASSERT_EQ(comparison->files.size(), 1u);
    EXPECT_EQ(comparison->files[0].status, FileStatus::added);
    EXPECT_EQ(comparison->files[0].additions, 1u);
  }
}

TEST(CompareFileToParent, RenamePairsOnlyWithTheOldPath) {
  History history = make_history();
  const std::string& dir = history.repo.path();
  // Git can pair a rename only when both paths are inside the limit, so the old path has to be
  // passed along with the new one.
  auto paired = compare_file_to_parent(dir, "HEAD", "moved.txt", "lines.txt").value();
  EXPECT_EQ(paired.from_hash, history.first);
  EXPECT_EQ(paired.from_short, history.first.substr(0, 7));
  EXPECT_EQ(paired.to_short, history.second.substr(0, 7));
  ASSERT_EQ(paired.files.size(), 1u);
  EXPECT_EQ(paired.files[0].status, FileStatus::renamed);
  EXPECT_EQ(paired.files[0].old_path, "lines.txt");
  EXPECT_EQ(paired.patch,
            git_patch(dir, {history.first, history.second}, {"lines.txt", "moved.txt"}));

  // No old path, one equal to the new path and one of blanks only all end the same way: git finds
  // no partner for moved.txt and shows it as added.
  for (std::optional<std::string> old_file :
       {std::optional<std::string>{}, {"moved.txt"}, {"  "}}) {
    auto alone = compare_file_to_parent(dir, "HEAD", "moved.txt", old_file).value();
    ASSERT_EQ(alone.files.size(), 1u);
    EXPECT_EQ(alone.files[0].status, FileStatus::added);
  }
}

TEST(CompareFileToParent, ErrorsInOrderAndAFolderInside) {
  History history = make_history();
  const std::string& dir = history.repo.path();
  std::filesystem::create_directory(std::filesystem::path(dir) / "inner");
  // The file name is taken from the top of the repository even when the path given is a folder
  // inside it. Read relative to inner, moved.txt would not be found.
  auto inside = compare_file_to_parent(dir + "/inner", "HEAD", "moved.txt", "lines.txt").value();
  auto at_root = compare_file_to_parent(dir, "HEAD", "moved.txt", "lines.txt").value();
  // Comparing the written JSON covers every field it holds in one check.
  EXPECT_EQ(write_json(Json(inside)), write_json(Json(at_root)));
  EXPECT_EQ(compare_file_to_parent(dir, "nowhere", "moved.txt", std::nullopt).error(),
            "Could not find commit: Git command failed: unknown error");
  // With .git gone both the repository and the revision are bad, and the answer must name the
  // repository, the first thing to go wrong.
  test::TestRepo plain = test::make_repo();
  std::filesystem::remove_all(std::filesystem::path(plain.path()) / ".git");
  EXPECT_TRUE(compare_file_to_parent(plain.path(), "nowhere", "moved.txt", std::nullopt)
                  .error()
                  .starts_with("Not a Git repository or unreachable"));
}

TEST(CompareFileToParent, MergeCommitUsesTheFirstParent) {
  // The third text equals the base, so only main changes file.txt and the merge below meets no
  // conflict.
  auto repo = test::make_diverged_repo("file.txt", {"base\n", "ours\n", "base\n"});
  // Taken before the merge: the branch checked out while merging becomes the first parent.
  std::string main = test::rev_parse(repo.path());
  test::run_git_in(repo.path(), {"checkout", "--quiet", "theirs"});
  test::commit_file(repo.path(), "other.txt", "other\n");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  test::run_git_in(repo.path(), {"merge", "--quiet", "--no-edit", "--no-ff", "theirs"});
  auto comparison = compare_file_to_parent(repo.path(), "HEAD", "other.txt", std::nullopt).value();
  EXPECT_EQ(comparison.from_hash, main);
  ASSERT_EQ(comparison.files.size(), 1u);
  // other.txt came in from the second parent. Compared with that parent it would show no change at
  // all, so an added file proves which parent was used.
  EXPECT_EQ(comparison.files[0].status, FileStatus::added);
}

// The files of a comparison as name-status and numstat list them.
std::vector<FileStat> listed_stats(const std::string& dir, std::vector<std::string> sides) {
  // Runs the same diff in either form. The sides go last, so a caller can append "--" and a path
  // to them, as the conflict case below does.
  auto listing = [&](const char* form) {
    std::vector<std::string> args{"diff", "--no-ext-diff", "--no-textconv", form, "-M", "-z"};
    args.insert(args.end(), sides.begin(), sides.end());
    return test::run_git_in(dir, args);
  };
  return collect_file_stats(listing("--name-status"), listing("--numstat")).value();
}

// Returns void because ASSERT_EQ leaves its function with a bare return. It ends only this helper,
// not the calling test, but it does keep the loop from reading past the shorter list.
void expect_same_stats(const std::vector<FileStat>& got, const std::vector<FileStat>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t at = 0; at < got.size(); ++at)
    EXPECT_EQ(write_json(Json(got[at])), write_json(Json(want[at])));
}

// The counts are read off the patch: they must be numstat's on every kind
// of change, and numstat itself answers where the patch's files don't pair
// up with the listing (a type change is two files in the patch). A file in
// conflict is compared with the commit as the markers stand on disk.
TEST(CompareCommits, CountsAreNumstatsOnEveryKindOfChange) {
  test::TestRepo repo = test::make_repo_with_commit();
  const std::string& dir = repo.path();
  std::string old_lines;
  std::string new_lines;
  // No line of one text occurs in the other, so the rewrite replaces all 300 lines, while the file
  // to be renamed keeps its old ones.
  for (int i = 0; i < 300; ++i) {
    old_lines += "old " + std::to_string(i) + "\n";
    new_lines += "new " + std::to_string(i) + "\n";
  }
  test::write_file(dir, "rewrite.txt", old_lines);
  test::write_file(dir, "rename-me.txt", old_lines);
  test::write_file(dir, "image.bin", "\x89PNG\0\0\x01"s);
  test::write_file(dir, "mode.sh", "echo\n");
  test::write_file(dir, "gone.txt", "a\nb\n");
  test::write_file(dir, "headers.txt", "keep\n");
  test::write_file(dir, "link-later", "plain\n");
  test::run_git_in(dir, {"add", "-A"});
  test::run_git_in(dir, {"commit", "--quiet", "-m", "before"});
  std::string before = test::rev_parse(dir);

  test::write_file(dir, "rewrite.txt", new_lines);
  test::run_git_in(dir, {"mv", "rename-me.txt", "renamed.txt"});
  // The missing final newline makes git add its backslash note to the patch, a line that must not
  // be counted.
  test::write_file(dir, "renamed.txt", old_lines + "tail without newline");
  test::write_file(dir, "image.bin", "\x89PNG\0\0\x02"s);
  test::run_git_in(dir, {"update-index", "--chmod=+x", "mode.sh"});
  test::run_git_in(dir, {"rm", "--quiet", "gone.txt"});
  // Lines that look like a patch's own headers when they stand in a hunk.
  test::write_file(dir, "headers.txt", "keep\ndiff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n");
  // An empty file appears in the patch with headers but no hunk, so it must still take its place
  // in the pairing with zero counts.
  test::write_file(dir, "empty.txt", "");
  test::run_git_in(dir, {"add", "-A"});
  test::run_git_in(dir, {"commit", "--quiet", "-m", "after"});
  std::string after = test::rev_parse(dir);
  expect_same_stats(compare_commits(dir, before, after).value().files,
                    listed_stats(dir, {before, after}));

  std::filesystem::remove(std::filesystem::path(dir) / "link-later");
  // A plain file turned into a symbolic link is one entry in the listing, which the size check
  // below confirms.
  std::filesystem::create_symlink("rewrite.txt", std::filesystem::path(dir) / "link-later");
  test::run_git_in(dir, {"add", "-A"});
  test::run_git_in(dir, {"commit", "--quiet", "-m", "type change"});
  auto typed = compare_commits(dir, after, "HEAD").value();
  ASSERT_EQ(typed.files.size(), 1u);
  expect_same_stats(typed.files, listed_stats(dir, {after, "HEAD"}));

  auto conflicted = test::make_merge_conflict("file.txt", {"base\n", "ours\n", "theirs\n"});
  auto unmerged = diff_file_against_working_tree(conflicted.path(), "HEAD", "file.txt").value();
  // The sides here are one revision, the separator and the path, which makes git compare that
  // commit with the file on disk.
  expect_same_stats(unmerged.files, listed_stats(conflicted.path(), {"HEAD", "--", "file.txt"}));
}

TEST(PatchLineCounts, PairsFilesOrGivesUp) {
  // The first file has one line removed, one added, one of context and the note about the missing
  // newline; only the first two count. The second is binary and has no hunk, yet it still takes a
  // place in the list.
  const std::string two_files =
      "diff --git a/a b/a\n--- a/a\n+++ b/a\n@@ -1,2 +1,2 @@\n-x\n+y\n z\n\\ No newline at end of "
      "file\n"
      "diff --git a/b b/b\nnew file mode 100644\nBinary files /dev/null and b/b differ\n";
  // The second argument is the number of files the caller's listing holds. The counts have no
  // paths, so they can be matched by position only when the numbers agree.
  auto counts = patch_line_counts(two_files, 2).value();
  EXPECT_EQ(counts[0].additions, 1u);
  EXPECT_EQ(counts[0].deletions, 1u);
  EXPECT_EQ(counts[1].additions + counts[1].deletions, 0u);
  EXPECT_FALSE(patch_line_counts(two_files, 1));
  EXPECT_FALSE(patch_line_counts("* Unmerged path a\n", 1));
  // No files are expected and none are found, but text that belongs to no file still means the
  // patch wasn't understood. Only the empty patch below counts as zero files.
  EXPECT_FALSE(patch_line_counts("warning: something\n", 0));
  EXPECT_TRUE(patch_line_counts("", 0));
}

TEST(DiffFileAgainstWorkingTree, ComparesWithTheFileOnDisk) {
  History history = make_history();
  const std::string& dir = history.repo.path();
  auto unchanged = diff_file_against_working_tree(dir, "HEAD", "README.md").value();
  // The files on disk have no commit, so the hash stays empty and only the label tells what the
  // side is.
  EXPECT_EQ(unchanged.to_hash, "");
  EXPECT_EQ(unchanged.to_short, "working tree");
  EXPECT_TRUE(unchanged.files.empty());
  EXPECT_EQ(unchanged.patch, "");

  test::write_file(dir, "[m]oved.txt", "not a pattern\n");
  // Without the option git would read the brackets as a pattern, which also matches moved.txt.
  test::run_git_in(dir, {"--literal-pathspecs", "add", "[m]oved.txt"});
  // moved.txt is changed as well, so that a path read as a pattern would bring in a second file
  // and fail the size check.
  test::write_file(dir, "moved.txt", "rewritten\n");
  auto literal = diff_file_against_working_tree(dir, "HEAD", "[m]oved.txt").value();
  ASSERT_EQ(literal.files.size(), 1u);
  EXPECT_EQ(literal.files[0].path, "[m]oved.txt");

  auto changed = diff_file_against_working_tree(dir, history.first, "moved.txt").value();
  EXPECT_EQ(changed.from_hash, history.first);
  ASSERT_EQ(changed.files.size(), 1u);
  EXPECT_EQ(changed.files[0].path, "moved.txt");
  // In the older commit this content was called lines.txt. Only moved.txt is inside the limit, so
  // it shows as added and not as renamed.
  EXPECT_EQ(changed.files[0].status, FileStatus::added);
  EXPECT_EQ(changed.patch, git_patch(dir, {history.first}, {"moved.txt"}));
}

TEST(ReadTextAtRevision, TextOrAbsent) {
  auto repo = test::make_repo_with_commit();
  // The letters fill offsets 0 to 7999 and the NUL stands at 8000. Git looks for a NUL only in the
  // first 8000 bytes, so this file is text, while early.bin with its NUL at offset 2 is not.
  std::string late = std::string(8000, 'a') + "\0tail\r\n"s;
  test::write_file(repo.path(), "late.txt", late);
  test::write_file(repo.path(), "early.bin", "ab\0cd"s);
  test::write_file(repo.path(), "dos.txt", "one\r\ntwo\rthree\n");
  test::run_git_in(repo.path(), {"add", "-A"});
  test::run_git_in(repo.path(), {"commit", "--quiet", "-m", "files"});
  // Both CR LF and the lone CR come back as LF.
  EXPECT_EQ(read_text_at_revision(repo.path(), "HEAD", "dos.txt").value(), "one\ntwo\nthree\n");
  EXPECT_EQ(read_text_at_revision(repo.path(), "HEAD", "late.txt").value(),
            std::string(8000, 'a') + "\0tail\n"s);
  // Binary content, a missing file and a file not yet there in that revision all give an empty
  // optional inside a successful result, not an error.
  EXPECT_EQ(read_text_at_revision(repo.path(), "HEAD", "early.bin").value(), std::nullopt);
  EXPECT_EQ(read_text_at_revision(repo.path(), "HEAD", "missing.txt").value(), std::nullopt);
  EXPECT_EQ(read_text_at_revision(repo.path(), "HEAD~1", "dos.txt").value(), std::nullopt);
  // A revision that looks like an option must not act as one: joined with the path, it would make
  // git write to a file called x:dos.txt, and the next check shows there is none.
  EXPECT_EQ(read_text_at_revision(repo.path(), "--output=x", "dos.txt").value(), std::nullopt);
  EXPECT_FALSE(test::path_exists(repo.join("x:dos.txt")));
}

TEST(ReadCommitParents, FirstParentFirst) {
  auto repo = test::make_diverged_repo("file.txt", {"base\n", "ours\n", "base\n"});
  std::string main = test::rev_parse(repo.path());
  test::run_git_in(repo.path(), {"checkout", "--quiet", "theirs"});
  std::string theirs = test::commit_file(repo.path(), "other.txt", "other\n");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  test::run_git_in(repo.path(), {"merge", "--quiet", "--no-edit", "--no-ff", "theirs"});
  // The order matters, because a merge is compared with the first entry.
  EXPECT_EQ(read_commit_parents(repo.path(), "HEAD").value(),
            (std::vector<std::string>{main, theirs}));
  // The root is the one commit without parents; for it the list is empty and the call still
  // succeeds.
  std::string root = test::run_git_in(repo.path(), {"rev-list", "--max-parents=0", "HEAD"});
  root.pop_back();
  EXPECT_TRUE(read_commit_parents(repo.path(), root).value().empty());
}

TEST(CompareCommands, AnswerThroughTheDispatcher) {
  History history = make_history();
  const std::string& dir = history.repo.path();
  Json comparison = test::invoke_command("compare_commits",
                                         {{"path", dir}, {"from", history.first}, {"to", "HEAD"}})
                        .value();
  std::vector<std::string> keys;
  for (const auto& [key, value] : comparison.items()) keys.push_back(key);
  // The order of the keys is compared too, not only which ones are there.
  EXPECT_EQ(keys, (std::vector<std::string>{"from_hash", "from_short", "to_hash", "to_short",
                                            "files", "patch"}));
  // A file without an old path carries the key with null; it is not left out.
  EXPECT_TRUE(comparison.at("files").at(0).at("old_path").is_null());
  EXPECT_EQ(comparison, Json(compare_commits(dir, history.first, "HEAD").value()));
  // An explicit null for oldFile is accepted and means no old path, so the renamed file is listed
  // alone.
  Json parent =
      test::invoke_command(
          "compare_file_to_parent",
          {{"path", dir}, {"commit", "HEAD"}, {"file", "moved.txt"}, {"oldFile", nullptr}})
          .value();
  EXPECT_EQ(parent.at("files").size(), 1u);
  Json head =
      test::invoke_command("compare_file_to_head",
                           {{"path", dir}, {"commit", history.first}, {"file", "README.md"}})
          .value();
  EXPECT_EQ(head.at("to_short"), "HEAD");
  // The required key is missing, so the call is answered with an argument error that names both
  // the key and the command.
  EXPECT_EQ(
      test::invoke_command("diff_file_against_working_tree", {{"path", dir}, {"commit", "HEAD"}})
          .error(),
      "invalid args `file` for command "
      "`diff_file_against_working_tree`: command "
      "diff_file_against_working_tree missing required key "
      "file");
  // Bytes that are no UTF-8 reach the page replaced, not as broken text.
  std::string latin = test::commit_file(dir, "latin.txt", "caf\xE9\n", "latin");
  Json replaced = test::invoke_command("compare_commits",
                                       {{"path", dir}, {"from", history.second}, {"to", latin}})
                      .value();
  // The byte E9 is é in Latin-1 but broken UTF-8 before a newline. It arrives as U+FFFD, whose
  // UTF-8 bytes are EF BF BD, and the text around it is unchanged.
  EXPECT_NE(replaced.at("patch").get<std::string>().find("+caf\xEF\xBF\xBD\n"), std::string::npos);
}

}  // namespace
}  // namespace quarn
