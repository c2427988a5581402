// The porcelain blame reader on recorded git output.
#include "git/history/blame.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

const std::string commit_a(40, 'a');
// The capital first letter shows whether the reader keeps the spelling of an id; the short hash
// expected later is "Bbbbbbb".
const std::string commit_b = "B" + std::string(39, 'b');
// Git blames lines that are not committed yet on an id made of zeros.
const std::string uncommitted(40, '0');

// Builds the header lines that stand between the id line and the tab-prefixed content line, which
// callers add themselves. The committer's mail and time differ from the author's, so a reader that
// mixes the two up fails.
std::string header(const std::string& commit, const std::string& author, const std::string& mail,
                   const std::string& time, const std::string& summary) {
  return "author " + author + "\nauthor-mail " + mail + "\nauthor-time " + time +
         "\nauthor-tz +0000\ncommitter C\ncommitter-mail <c@x>\ncommitter-time 1\n"
         "committer-tz +0000\nsummary " +
         summary + "\nprevious " + commit + " file\nfilename file\n";
}

// This is the form in which git repeats the headers for each line. After the id come the original
// line number, the final line number and, at the start of a group, the group's size. Just the
// newline ends a content line, so "line two" keeps its carriage return, and a lone tab is a real,
// empty line.
TEST(BlamePorcelain, FoldsHeadersIntoEveryLine) {
  std::string output =
      commit_a + " 1 1 2\n" +
      header(commit_a, "Ann Author", "<ann@example.com>", "1700000000", "First commit") +
      "\tline one\n" + commit_a + " 2 2\n" +
      header(commit_a, "Ann Author", "<ann@example.com>", "1700000000", "First commit") +
      "\tline two\r\n" + uncommitted + " 3 3 1\n" +
      header(uncommitted, "Not Committed Yet", "<not.committed.yet>", "-5",
             "Version of file from working tree") +
      "\t\n";
  std::vector<BlameLine> lines = parse_blame_porcelain(output);
  ASSERT_EQ(lines.size(), 3u);
  // The full JSON text is compared for one entry, which pins the field names, their order and the
  // mail address without its angle brackets.
  EXPECT_EQ(write_json(Json(lines[0])),
            R"({"line_number":1,"content":"line one","commit_hash":")" + commit_a +
                R"(","short_hash":"aaaaaaa","author_name":"Ann Author",)"
                R"("author_email":"ann@example.com","author_time":1700000000,)"
                R"("summary":"First commit","is_uncommitted":false})");
  EXPECT_EQ(lines[1].line_number, 2u);
  EXPECT_EQ(lines[1].content, "line two\r");
  EXPECT_EQ(lines[2].content, "");
  EXPECT_EQ(lines[2].short_hash, "0000000");
  // A time before 1970 is negative and must survive as it is.
  EXPECT_EQ(lines[2].author_time, -5);
  EXPECT_TRUE(lines[2].is_uncommitted);
}

// Plain porcelain names a commit's details only once; later lines of the
// same commit read them from the cache.
TEST(BlamePorcelain, LaterLinesReuseTheDetailsOfTheirCommit) {
  std::string output = commit_b + " 1 1 1\n" + header(commit_b, "Bo", "<bo@x>", "10", "Fix") +
                       "\tfirst\n" + commit_a + " 1 2 1\n" +
                       header(commit_a, "Al", "<al@x>", "20", "Add") + "\tsecond\n" + commit_b +
                       " 2 3 1\n\tthird\n";
  std::vector<BlameLine> lines = parse_blame_porcelain(output);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].commit_hash, commit_b);
  EXPECT_EQ(lines[2].short_hash, "Bbbbbbb");
  EXPECT_EQ(lines[2].author_name, "Bo");
  EXPECT_EQ(lines[2].summary, "Fix");
  EXPECT_EQ(lines[2].author_time, 10);
  EXPECT_EQ(lines[2].line_number, 3u);
}

TEST(BlamePorcelain, ReadsOddHeaderValuesAsDefined) {
  // Every case is one header placed between a valid id line and a content line. An unreadable time
  // falls back to 0: "12x" is rejected as a whole and not read as 12, and one more than the
  // largest 64-bit value is not clamped. The most negative value still fits and is kept.
  struct Case {
    std::string name;
    std::string headers;
    std::string email;
    std::int64_t time;
  } cases[] = {
      {"empty brackets", "author-mail <>\n", "", 0},
      {"brackets stripped from both ends only", "author-mail <<a<b>>\n", "a<b", 0},
      {"time with plus sign", "author-time +42\n", "", 42},
      {"time not a number", "author-time 12x\n", "", 0},
      {"lone sign", "author-time -\n", "", 0},
      {"overflowing time", "author-time 9223372036854775808\n", "", 0},
      {"most negative time", "author-time -9223372036854775808\n", "",
       std::numeric_limits<std::int64_t>::min()},
      {"header without value", "author-time\n", "", 0},
  };
  for (const Case& c : cases) {
    // The content line has no newline at its end and must still be counted.
    std::vector<BlameLine> lines = parse_blame_porcelain(commit_a + " 1 1\n" + c.headers + "\tx");
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].author_email, c.email) << c.name;
    EXPECT_EQ(lines[0].author_time, c.time) << c.name;
  }
}

TEST(BlamePorcelain, KeepsTheLineNumberWhenAHeaderLacksIt) {
  // The first entry sets the number to 7. The next three id lines have no number, a word, and a
  // value too large for 32 bits. Each still starts an entry, but the number stays at 7 and is not
  // advanced either.
  std::string output = commit_a + " 7 7\n\tseven\n" + commit_a + "\n\tstill seven\n" + commit_a +
                       " 1 x\n\tunreadable\n" + commit_a + " 9 99999999999\n\toverflow\n";
  std::vector<BlameLine> lines = parse_blame_porcelain(output);
  ASSERT_EQ(lines.size(), 4u);
  for (const BlameLine& line : lines) EXPECT_EQ(line.line_number, 7u) << line.content;
}

TEST(BlamePorcelain, AcceptsSha256AndIgnoresUnknownLines) {
  std::string long_id(64, 'f');
  std::string long_null(64, '0');
  // An id has 40 or 64 hex digits. The run of 41 is neither, so that line is ignored like the two
  // lines of plain words before it, and its "1 1" must not leak into the entry that follows, which
  // gets 5 from "4 5 1".
  std::string output = "short\nsomething else entirely\n" + std::string(41, 'a') + " 1 1\n" +
                       long_id + " 4 5 1\nauthor Sha\n\tmodern\n" + long_null + " 1 6\n\tdirty\n";
  std::vector<BlameLine> lines = parse_blame_porcelain(output);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].commit_hash, long_id);
  EXPECT_EQ(lines[0].short_hash, "fffffff");
  EXPECT_EQ(lines[0].line_number, 5u);
  EXPECT_EQ(lines[0].author_name, "Sha");
  // The zero id is recognised in its 64-digit form too.
  EXPECT_TRUE(lines[1].is_uncommitted);
}

// A content line starts with a tab, so bare newlines produce no entries.
TEST(BlamePorcelain, EmptyOutputHasNoLines) {
  EXPECT_TRUE(parse_blame_porcelain("").empty());
  EXPECT_TRUE(parse_blame_porcelain("\n\n").empty());
}

TEST(BlamePorcelain, ContentBeforeAnyCommitHasEmptyDetails) {
  // The byte 0xFF is not valid UTF-8 and is replaced by U+FFFD, three bytes long, so that the
  // content can go into JSON. With no id line before it, the entry keeps the defaults, and a
  // missing id does not count as uncommitted.
  std::vector<BlameLine> lines = parse_blame_porcelain("\torphan\xff");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].content, "orphan\xEF\xBF\xBD");
  EXPECT_EQ(lines[0].commit_hash, "");
  EXPECT_EQ(lines[0].line_number, 0u);
  EXPECT_FALSE(lines[0].is_uncommitted);
}

// --- On real repositories ---

using test::commit_file;
using test::make_repo;
using test::rev_parse;
using test::run_git_in;
using test::write_file;

TEST(GetFileBlame, BlamesEveryLineOfTheWorkingTreeVersion) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  std::string first = commit_file(path, "notes.txt", "one\ntwo\nthree\n", "first version");
  // An empty commit by another author sits between the two versions. It touches no line, so it
  // must not show up in the blame.
  run_git_in(path, {"-c", "user.name=Second Author", "-c", "user.email=second@x", "commit", "-q",
                    "--allow-empty", "-m", "empty"});
  write_file(path, "notes.txt", "one\nTWO\nthree\n");
  std::string second = commit_file(path, "notes.txt", "one\nTWO\nthree\n", "second version");
  // The fourth line exists just in the working tree, so blame has to read the file on disk and not
  // the version in HEAD.
  write_file(path, "notes.txt", "one\nTWO\nthree\nfour, not committed\n");

  auto blame = get_file_blame(path, "notes.txt");
  ASSERT_TRUE(blame.has_value()) << blame.error();
  EXPECT_EQ(blame->path, "notes.txt");
  ASSERT_EQ(blame->lines.size(), 4u);
  EXPECT_EQ(blame->lines[0].commit_hash, first);
  EXPECT_EQ(blame->lines[0].short_hash, first.substr(0, 7));
  EXPECT_EQ(blame->lines[0].summary, "first version");
  EXPECT_EQ(blame->lines[0].author_name, "Quarn Test");
  EXPECT_EQ(blame->lines[0].author_email, "test@quarn.invalid");
  // Git prints the time with a newline after it; cutting at ten characters leaves the digits of a
  // present-day timestamp.
  EXPECT_EQ(std::to_string(blame->lines[0].author_time),
            run_git_in(path, {"log", "-1", "--format=%at", first}).substr(0, 10));
  EXPECT_EQ(blame->lines[1].commit_hash, second);
  EXPECT_EQ(blame->lines[1].content, "TWO");
  // The third line stands below the changed one and still belongs to the first commit.
  EXPECT_EQ(blame->lines[2].commit_hash, first);
  const BlameLine& dirty = blame->lines[3];
  EXPECT_EQ(dirty.line_number, 4u);
  EXPECT_EQ(dirty.content, "four, not committed");
  EXPECT_EQ(dirty.commit_hash, std::string(40, '0'));
  EXPECT_EQ(dirty.short_hash, "0000000");
  EXPECT_TRUE(dirty.is_uncommitted);
}

TEST(GetFileBlame, KeepsCarriageReturnsAndAnswersEmptyFiles) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  commit_file(path, "crlf.txt", "a\r\nb\r\n", "crlf");
  commit_file(path, "empty.txt", "", "empty");
  auto crlf = get_file_blame(path, "crlf.txt");
  ASSERT_TRUE(crlf.has_value()) << crlf.error();
  ASSERT_EQ(crlf->lines.size(), 2u);
  EXPECT_EQ(crlf->lines[1].content, "b\r");
  // A tracked file without content is a success with no lines, not an error.
  auto empty = get_file_blame(path, "empty.txt");
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_TRUE(empty->lines.empty());
}

// The file is one literal path: brackets, a leading dash and separator bytes
// name exactly that file, and the answer repeats the argument as given.
TEST(GetFileBlame, TakesOddFileNamesLiterally) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  // A decoy: read as a pattern, "[d].md" matches d.md, and the blame would then show "wrong file".
  commit_file(path, "d.md", "wrong file\n", "d");
  // Each name would mean something else if git interpreted it: a character class, an option, and
  // in the last case pathspec magic. Every file holds its own name as content, so the content
  // check shows which file was blamed.
  for (std::string name : {"[d].md", "-dash.txt", "sep\x1e\x1f.txt", ":(glob)*.md"}) {
    commit_file(path, name, "content of " + name + "\n", "add " + name);
    auto blame = get_file_blame(path, name);
    ASSERT_TRUE(blame.has_value()) << name << ": " << blame.error();
    ASSERT_EQ(blame->lines.size(), 1u) << name;
    EXPECT_EQ(blame->lines[0].content, "content of " + name);
  }
  write_file(path, "sub/x.txt", "x\n");
  commit_file(path, "sub/x.txt", "x\n", "sub");
  // A path with ".." inside the repository is resolved for the lookup, while the answer keeps the
  // caller's spelling.
  auto respelled = get_file_blame(path, "sub/../sub/x.txt");
  ASSERT_TRUE(respelled.has_value()) << respelled.error();
  EXPECT_EQ(respelled->path, "sub/../sub/x.txt");
}

TEST(GetFileBlame, Sha256Repository) {
  test::TempDir dir;
  // In this object format ids have 64 digits, so the reader is run here on what git really prints
  // for them, including the zero id of the uncommitted second line.
  run_git_in(dir.path(), {"init", "-q", "--object-format=sha256", "-b", "main", "."});
  std::string commit = commit_file(dir.path(), "a.txt", "a\n", "first");
  write_file(dir.path(), "a.txt", "a\nb\n");
  auto blame = get_file_blame(dir.path(), "a.txt");
  ASSERT_TRUE(blame.has_value()) << blame.error();
  ASSERT_EQ(blame->lines.size(), 2u);
  EXPECT_EQ(blame->lines[0].commit_hash, commit);
  EXPECT_EQ(blame->lines[0].summary, "first");
  EXPECT_EQ(blame->lines[0].line_number, 1u);
  EXPECT_TRUE(blame->lines[1].is_uncommitted);
  EXPECT_EQ(blame->lines[1].line_number, 2u);
}

TEST(GetFileBlame, AnswersThroughTheCommandWithItsErrors) {
  test::TestRepo empty = make_repo();
  test::TestRepo repo = make_repo();
  commit_file(repo.path(), "a.txt", "a\n", "first");
  // Dumping the path as JSON adds the quotes and escapes it needs to be spliced into the raw
  // argument strings below.
  std::string repo_json = Json(repo.path()).dump();

  // This goes through the command as a separate run: a result is JSON on standard output with exit
  // code 0, an error is plain text on the error stream with exit code 1.
  test::InvokeResult ok =
      test::run_quarn_invoke("get_file_blame", R"({"path":)" + repo_json + R"(,"file":"a.txt"})");
  ASSERT_EQ(ok.exit_code, 0) << ok.err;
  Json blame = Json::parse(ok.out);
  EXPECT_EQ(blame["path"], "a.txt");
  EXPECT_EQ(blame["lines"][0]["summary"], "first");

  test::TempDir outside;
  // The cases also fix the order of the checks. An empty file name is reported as such in a valid
  // repository, but outside a repository the same name gives the repository error, so the
  // repository is checked first.
  struct Case {
    std::string args;
    std::string message_start;
  } cases[] = {
      {R"({"path":)" + repo_json + "}",
       "invalid args `file` for command `get_file_blame`: command get_file_blame missing "
       "required key file"},
      {R"({"path":)" + repo_json + R"(,"file":""})", "File list contains an empty path."},
      {R"({"path":)" + Json(empty.path()).dump() + R"(,"file":"a.txt"})",
       "Repository has no commits yet."},
      {R"({"path":)" + Json(outside.path()).dump() + R"(,"file":""})",
       "Not a Git repository or unreachable: "},
      {R"({"path":)" + repo_json + R"(,"file":"missing.txt"})",
       "Could not load blame for 'missing.txt': Git command failed: fatal: no such path "
       "'missing.txt' in HEAD"},
      {R"({"path":)" + repo_json + R"(,"file":"../outside.txt"})",
       "Could not load blame for '../outside.txt': Git command failed: fatal: "},
  };
  for (const Case& c : cases) {
    test::InvokeResult failed = test::run_quarn_invoke("get_file_blame", c.args);
    EXPECT_EQ(failed.exit_code, 1) << c.args;
    // The start of the message is compared, because the rest can hold paths or git's own wording.
    EXPECT_EQ(failed.err.substr(0, c.message_start.size()), c.message_start) << failed.err;
  }
}

}  // namespace
}  // namespace quarn
