// The read-ahead stream of commit listings and new blobs: its raw-listing
// reader on recorded output, then the stream against the one-commit-at-a-time
// listing and file reads over a real history.
#include "git/history/commit_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "git/history/file_history.h"
#include "support/git_fixture.h"
#include "support/inspect_fixture.h"

namespace quarn {
namespace {

using test::run_git_in;

// Forty characters is the length of a SHA-1 object name. In git's raw listing the all-zero id
// stands for a side that does not exist, as in an added or a deleted file.
const std::string old_id(40, 'a');
const std::string new_id(40, 'b');
const std::string zero_id(40, '0');

// Builds only the head of an entry, from the colon through the NUL after the status. The caller
// appends the path with nul(), or two paths for a rename.
std::string raw(std::string_view modes, std::string_view ids, std::string_view status) {
  return ":" + std::string(modes) + " " + std::string(ids) + " " + std::string(status) +
         std::string(1, '\0');
}

// The terminator is added as a counted string, because a NUL inside a literal would end its
// conversion to string_view early.
std::string nul(std::string_view text) { return std::string(text) + std::string(1, '\0'); }

TEST(ParseRawChanges, KeepsEveryEntryAndTheBlobsOfNewVersions) {
  struct Case {
    const char* name;
    std::string bytes;
    FileStatus status;
    std::string path;
    std::optional<std::string> old_path;
    std::string new_blob;
  };
  // Two cases expect no blob: the deleted file, and the submodule, whose mode 160000 marks an id
  // that names a commit and not file content. The last case has a path beginning with a colon, so
  // a reader that looks for colons instead of counting fields would split it in two.
  std::vector<Case> cases{
      {"modified", raw("100644 100644", old_id + " " + new_id, "M") + nul("a.txt"),
       FileStatus::modified, "a.txt", std::nullopt, new_id},
      {"added executable", raw("000000 100755", zero_id + " " + new_id, "A") + nul("run.sh"),
       FileStatus::added, "run.sh", std::nullopt, new_id},
      {"deleted has no new blob", raw("100644 000000", old_id + " " + zero_id, "D") + nul("gone"),
       FileStatus::deleted, "gone", std::nullopt, ""},
      {"renamed", raw("100644 100644", old_id + " " + new_id, "R087") + nul("old") + nul("new"),
       FileStatus::renamed, "new", "old", new_id},
      {"symbolic link", raw("000000 120000", zero_id + " " + new_id, "A") + nul("link"),
       FileStatus::added, "link", std::nullopt, new_id},
      {"submodule is not a blob", raw("160000 160000", old_id + " " + new_id, "M") + nul("sub"),
       FileStatus::modified, "sub", std::nullopt, ""},
      {"path that looks like an entry",
       raw("100644 100644", old_id + " " + new_id, "M") + nul(":100644 x y z M"),
       FileStatus::modified, ":100644 x y z M", std::nullopt, new_id},
  };
  for (const Case& c : cases) {
    auto parsed = parse_raw_changes(c.bytes);
    ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error();
    ASSERT_EQ(parsed->files.size(), 1u) << c.name;
    EXPECT_EQ(parsed->files[0].status, c.status) << c.name;
    EXPECT_EQ(parsed->files[0].path, c.path) << c.name;
    EXPECT_EQ(parsed->files[0].old_path, c.old_path) << c.name;
    // The two lists run in parallel: new_blobs[i] belongs to files[i], and is empty where there is
    // no blob to read.
    EXPECT_EQ(parsed->new_blobs[0], c.new_blob) << c.name;
  }
  // This is the name-status form, without the colon, modes and ids, so it is refused.
  EXPECT_FALSE(parse_raw_changes(nul("M") + nul("a.txt")).has_value());
  // A rename needs two paths; here the input ends after the old one.
  EXPECT_FALSE(parse_raw_changes(raw("100644 100644", old_id + " " + new_id, "R100") + nul("old"))
                   .has_value());
}

// Each commit of a long history, with deletions, renames and merges, listed
// and read by the stream exactly as one commit at a time would be.
TEST(CommitChangeStream, AnswersLikeSingleCommitReads) {
  auto repo = test::make_long_history(120);
  // The branch starts five commits back and the merge below uses --no-ff, so a true merge commit
  // is among those listed.
  run_git_in(repo.path(), {"checkout", "-q", "-b", "side", "HEAD~5"});
  test::commit_file(repo.path(), "side.txt", "side\n", "side");
  run_git_in(repo.path(), {"checkout", "-q", "main"});
  run_git_in(repo.path(), {"merge", "-q", "--no-ff", "-m", "merge", "side"});
  run_git_in(repo.path(), {"mv", "f1.txt", "renamed.txt"});
  run_git_in(repo.path(), {"rm", "-q", "f2.txt"});
  run_git_in(repo.path(), {"commit", "-q", "-m", "move and delete"});
  std::vector<std::string> commits;
  std::string listing = run_git_in(repo.path(), {"rev-list", "--all", "--reverse"});
  // Relies on the newline that rev-list writes after each id: without it find would give npos, and
  // npos + 1 wraps round to 0.
  for (std::size_t at = 0; at < listing.size();) {
    std::size_t end = listing.find('\n', at);
    commits.push_back(listing.substr(at, end - at));
    at = end + 1;
  }

  CommitChangeStream stream(repo.path(), commits, {});
  std::size_t read = 0;
  for (std::size_t index = 0; index < commits.size(); ++index) {
    auto files = stream.files(index);
    auto single = list_commit_files(repo.path(), commits[index]);
    ASSERT_TRUE(files.has_value() && single.has_value()) << index;
    ASSERT_EQ(files->size(), single->size()) << index;
    // streams(at) and content(at) take no commit: they speak of the one last passed to files(), in
    // the order of its list.
    for (std::size_t at = 0; at < files->size(); ++at) {
      const ChangedFile& file = (*files)[at];
      EXPECT_EQ(file.path, (*single)[at].path);
      EXPECT_EQ(file.old_path, (*single)[at].old_path);
      EXPECT_EQ(file.status, (*single)[at].status);
      EXPECT_EQ(stream.streams(at), file.status != FileStatus::deleted) << file.path;
      // Every other file is left unread: the stream must skip its blob.
      if (!stream.streams(at) || (index + at) % 2 == 1) continue;
      auto content = stream.content(at);
      ASSERT_TRUE(content.has_value() && content->has_value()) << file.path;
      EXPECT_EQ(**content, run_git_in(repo.path(), {"show", commits[index] + ":" + file.path}));
      ++read;
    }
  }
  // Guards against a loop that passes because it read nothing.
  EXPECT_GT(read, 50u);
}

}  // namespace
}  // namespace quarn
