// The porcelain blame reader on recorded git output.
#include "git/blame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

// 40 digits is the length of a SHA-1 commit id, one of the two lengths the reader accepts.
const std::string commit_a(40, 'a');
// The capital letter shows that ids are passed on as written: the short form is expected as
// "Bbbbbbb".
const std::string commit_b = "B" + std::string(39, 'b');
// Git blame gives lines that are not committed yet an id of zeros.
const std::string uncommitted(40, '0');

// Builds the details git prints between a commit's id line and the content. The committer fields
// are there to be skipped: a reader that mixed them up would report the time 1 or the mail "c@x".
// The "previous" line holds a full commit id but does not begin with it, so it must not be taken
// for a new id line.
std::string header(const std::string& commit, const std::string& author, const std::string& mail,
                   const std::string& time, const std::string& summary) {
  return "author " + author + "\nauthor-mail " + mail + "\nauthor-time " + time +
         "\nauthor-tz +0000\ncommitter C\ncommitter-mail <c@x>\ncommitter-time 1\n"
         "committer-tz +0000\nsummary " +
         summary + "\nprevious " + commit + " file\nfilename file\n";
}

TEST(BlamePorcelain, FoldsHeadersIntoEveryLine) {
  // Here the details are repeated for each line, also for the second one of the same commit. The
  // id line carries the line's number in the old file, its number in the final file and, at the
  // start of a group, the size of the group.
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
  // Comparing the written text pins the names and order of the fields as well as their values. The
  // mail comes out without its angle brackets.
  EXPECT_EQ(write_json(Json(lines[0])),
            R"({"line_number":1,"content":"line one","commit_hash":")" + commit_a +
                R"(","short_hash":"aaaaaaa","author_name":"Ann Author",)"
                R"("author_email":"ann@example.com","author_time":1700000000,)"
                R"("summary":"First commit","is_uncommitted":false})");
  EXPECT_EQ(lines[1].line_number, 2u);
  // A line ends at the line feed alone; the carriage return belongs to the content.
  EXPECT_EQ(lines[1].content, "line two\r");
  // A tab with nothing after it is still a line, an empty one.
  EXPECT_EQ(lines[2].content, "");
  EXPECT_EQ(lines[2].short_hash, "0000000");
  EXPECT_EQ(lines[2].author_time, -5);
  EXPECT_TRUE(lines[2].is_uncommitted);
}

// Plain porcelain names a commit's details only once; later lines of the
// same commit read them from the cache.
TEST(BlamePorcelain, LaterLinesReuseTheDetailsOfTheirCommit) {
  // The order is B, A, B, and the last entry has no details. They must be looked up by commit: a
  // reader that kept the latest ones would name Al and "Add" for the third line.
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
  // The third line comes from "2 3 1"; its number is the second figure, the place in the final
  // file.
  EXPECT_EQ(lines[2].line_number, 3u);
}

TEST(BlamePorcelain, ReadsOddHeaderValuesAsDefined) {
  // Values that cannot be read become empty or 0, and the line itself is kept. 9223372036854775808
  // is one more than a signed 64-bit number holds and gives 0, while the same digits with a minus
  // are exactly the smallest value and are kept. "<<a<b>>" loses the whole run of brackets at
  // either end but not the one in the middle.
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
    // The id line has no group size and the content no final line break; neither is required.
    std::vector<BlameLine> lines = parse_blame_porcelain(commit_a + " 1 1\n" + c.headers + "\tx");
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].author_email, c.email) << c.name;
    EXPECT_EQ(lines[0].author_time, c.time) << c.name;
  }
}

TEST(BlamePorcelain, KeepsTheLineNumberWhenAHeaderLacksIt) {
  // Four ways to give a number or fail to: a good 7, none at all, the non-number "x", and
  // 99999999999, which is beyond 32 bits. The last three leave the 7 in place, and their content
  // is still reported.
  std::string output = commit_a + " 7 7\n\tseven\n" + commit_a + "\n\tstill seven\n" + commit_a +
                       " 1 x\n\tunreadable\n" + commit_a + " 9 99999999999\n\toverflow\n";
  std::vector<BlameLine> lines = parse_blame_porcelain(output);
  ASSERT_EQ(lines.size(), 4u);
  for (const BlameLine& line : lines) EXPECT_EQ(line.line_number, 7u) << line.content;
}

TEST(BlamePorcelain, AcceptsSha256AndIgnoresUnknownLines) {
  std::string long_id(64, 'f');
  std::string long_null(64, '0');
  // 41 digits is neither the 40 of SHA-1 nor the 64 of SHA-256, so that line is passed over like
  // the free text before it.
  std::string output = "short\nsomething else entirely\n" + std::string(41, 'a') + " 1 1\n" +
                       long_id + " 4 5 1\nauthor Sha\n\tmodern\n" + long_null + " 1 6\n\tdirty\n";
  std::vector<BlameLine> lines = parse_blame_porcelain(output);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].commit_hash, long_id);
  EXPECT_EQ(lines[0].short_hash, "fffffff");
  EXPECT_EQ(lines[0].line_number, 5u);
  EXPECT_EQ(lines[0].author_name, "Sha");
  // The zero id is recognised at the longer length too.
  EXPECT_TRUE(lines[1].is_uncommitted);
}

TEST(BlamePorcelain, EmptyOutputHasNoLines) {
  EXPECT_TRUE(parse_blame_porcelain("").empty());
  // Lines of output become results when they start with a tab, so bare line breaks yield nothing.
  EXPECT_TRUE(parse_blame_porcelain("\n\n").empty());
}

TEST(BlamePorcelain, ContentBeforeAnyCommitHasEmptyDetails) {
  // The content has no commit before it and ends in a byte that is not valid UTF-8. The line is
  // kept, with that byte replaced by U+FFFD, the three bytes EF BF BD.
  std::vector<BlameLine> lines = parse_blame_porcelain("\torphan\xff");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].content, "orphan\xEF\xBF\xBD");
  EXPECT_EQ(lines[0].commit_hash, "");
  EXPECT_EQ(lines[0].line_number, 0u);
  // An empty id contains no digit other than zero, yet it must not pass for the uncommitted one.
  EXPECT_FALSE(lines[0].is_uncommitted);
}

}  // namespace
}  // namespace quarn
