// The log, name-status and notes readers on recorded git output.
#include "git/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

using namespace std::string_literals;

const std::string hash_a(40, 'a');
const std::string hash_b(40, 'b');
const std::string hash_c(40, 'c');

// The defaults make a valid record, so each test names only the fields it changes. Designated
// initializers need the members in this order and the struct without constructors.
struct RecordText {
  std::string hash = hash_a;
  std::string short_hash = "aaaaaaa";
  std::string date = "2026-01-02T03:04:05+00:00";
  std::string parents;
  std::string refs;
  std::string author_name = "Ann";
  std::string author_email = "ann@example.com";
  std::string summary = "Subject";
  std::string files;  // name-status tokens, NUL-terminated, without the leading line break
};

// One record as the log run prints it, including the empty token that ends it.
std::string log_record(const RecordText& record) {
  // The layout is 0x1E, eight fields each ended by NUL, then the files if there are some, then one
  // more NUL. A record without files therefore ends in two NULs: one closes the summary, one the
  // record.
  std::string text = "\x1e" + record.hash + '\0' + record.short_hash + '\0' + record.date + '\0' +
                     record.parents + '\0' + record.refs + '\0' + record.author_name + '\0' +
                     record.author_email + '\0' + record.summary + '\0';
  // The line break sticks to the first status, so the reader meets "\nA" and not "A" and has to
  // drop it there.
  if (!record.files.empty()) text += "\n" + record.files;
  return text + '\0';
}

std::vector<std::string> paths_of(const std::vector<ChangedFile>& files) {
  std::vector<std::string> paths;
  for (const ChangedFile& file : files) paths.push_back(file.path);
  return paths;
}

TEST(NameStatus, ReadsEveryKindOfEntry) {
  // R and C are followed by two paths, the other letters by one. R087 old new becomes a rename
  // that keeps its old path, C90 src copy becomes an added file without one, and the score is
  // ignored. T and X are both unknown.
  auto files = parse_name_status(
      "A\0added\0M\0mod\0D\0gone\0U\0both\0R087\0old\0new\0T\0link\0"
      "C90\0src\0copy\0X\0odd\0"s);
  ASSERT_TRUE(files.has_value()) << files.error();
  ASSERT_EQ(files->size(), 8u);
  Json json = *files;
  EXPECT_EQ(write_json(json), R"([{"path":"added","old_path":null,"status":"added"},)"
                              R"({"path":"mod","old_path":null,"status":"modified"},)"
                              R"({"path":"gone","old_path":null,"status":"deleted"},)"
                              R"({"path":"both","old_path":null,"status":"conflicted"},)"
                              R"({"path":"new","old_path":"old","status":"renamed"},)"
                              R"({"path":"link","old_path":null,"status":"unknown"},)"
                              R"({"path":"copy","old_path":null,"status":"added"},)"
                              R"({"path":"odd","old_path":null,"status":"unknown"}])");
}

TEST(NameStatus, KeepsPathsAsWrittenAndDropsEmptyTokens) {
  // Empty tokens between entries are skipped, blanks in a path stay, and the invalid byte 0xFF is
  // replaced by U+FFFD, which is EF BF BD in UTF-8.
  auto files = parse_name_status("\0\0M\0 spaced name \0\0A\0bad\xff\0"s);
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(paths_of(*files), (std::vector<std::string>{" spaced name ", "bad\xEF\xBF\xBD"}));
  EXPECT_TRUE(parse_name_status("")->empty());
}

TEST(NameStatus, RefusesEntriesWithMissingPaths) {
  // A missing first path names the status, a missing second one names the path that was read; a
  // copy uses the same text as a rename. In the last case the final token counts although no NUL
  // ends it.
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"M\0"s, "Git diff entry without path: M"},
      {"A\0a\0R100\0"s, "Git diff entry without path: R100"},
      {"R100\0old\0"s, "Git-Rename ohne Zielpfad: old"},
      {"C50\0src"s, "Git-Rename ohne Zielpfad: src"},
  };
  for (const Case& c : cases) {
    auto files = parse_name_status(c.input);
    ASSERT_FALSE(files.has_value()) << c.message;
    EXPECT_EQ(files.error(), c.message);
  }
}

TEST(CommitLog, ReadsRecordsWithFilesParentsAndRefs) {
  // Three shapes of commit: a merge with two parents and no files, a commit with one parent and a
  // rename, and a root commit without parents.
  std::string output = log_record({.hash = hash_c,
                                   .short_hash = "ccccccc",
                                   .parents = hash_a + " " + hash_b,
                                   .refs = "HEAD -> main, origin/main, tag: v1.0",
                                   .summary = "Merge side"}) +
                       log_record({.hash = hash_b,
                                   .short_hash = "bbbbbbb",
                                   .parents = hash_a,
                                   .author_name = "  Spaced Author ",
                                   .files = "R100\0old name\0new name\0M\0src/main.cpp\0"s}) +
                       log_record({.files = "A\0README\0"s});
  auto commits = parse_commit_log(output);
  ASSERT_TRUE(commits.has_value()) << commits.error();
  ASSERT_EQ(commits->size(), 3u);

  const CommitInfo& merge = (*commits)[0];
  EXPECT_EQ(merge.refs, (std::vector<std::string>{"HEAD -> main", "origin/main", "tag: v1.0"}));
  EXPECT_EQ(merge.parents, (std::vector<std::string>{hash_a, hash_b}));
  EXPECT_TRUE(merge.files.empty());

  const CommitInfo& rename = (*commits)[1];
  EXPECT_EQ(rename.author_name, "  Spaced Author ");
  EXPECT_TRUE(rename.refs.empty());
  ASSERT_EQ(rename.files.size(), 2u);
  EXPECT_EQ(rename.files[0].path, "new name");
  EXPECT_EQ(rename.files[0].old_path, "old name");
  EXPECT_EQ(rename.files[1].path, "src/main.cpp");

  const CommitInfo& root = (*commits)[2];
  EXPECT_TRUE(root.parents.empty());
  // The log text says nothing about notes, so has_note stays false after parsing. Empty ref and
  // parent fields give empty lists, not lists with one empty name.
  EXPECT_EQ(write_json(Json(root)),
            R"({"hash":")" + hash_a +
                R"(","short_hash":"aaaaaaa","summary":"Subject","author_name":"Ann",)"
                R"("author_email":"ann@example.com","date":"2026-01-02T03:04:05+00:00",)"
                R"("refs":[],"parents":[],"files":[{"path":"README","old_path":null,)"
                R"("status":"added"}],"has_note":false})");
}

// Free text may hold the bytes that frame records elsewhere; none of them may
// move a field or start a record.
TEST(CommitLog, FreeTextCannotBreakTheFraming) {
  std::string odd =
      "a\x1e"
      "b\x1f"
      "c\n\r";
  // The summary and the first path both start like a new record, with 0x1E and a valid hash. Only
  // the position tells them apart: a path is what follows a status, and a record starts after the
  // empty token that ends the previous one.
  std::string output = log_record({.author_name = odd,
                                   .author_email = odd,
                                   .summary = "\x1e" + hash_b + "\x1f" + odd,
                                   .files = "M\0\x1e"s + hash_b + "\0A\0\n\x1f"s + '\0'}) +
                       log_record({.hash = hash_b, .summary = ""});
  auto commits = parse_commit_log(output);
  ASSERT_TRUE(commits.has_value()) << commits.error();
  ASSERT_EQ(commits->size(), 2u);
  const CommitInfo& first = (*commits)[0];
  EXPECT_EQ(first.author_name, odd);
  EXPECT_EQ(first.author_email, odd);
  EXPECT_EQ(first.summary, "\x1e" + hash_b + "\x1f" + odd);
  EXPECT_EQ(paths_of(first.files), (std::vector<std::string>{"\x1e" + hash_b, "\n\x1f"}));
  EXPECT_EQ((*commits)[1].hash, hash_b);
  // Here an empty summary is followed at once by the empty end token, so the reader must count
  // fields instead of stopping at the first empty one.
  EXPECT_EQ((*commits)[1].summary, "");
}

TEST(CommitLog, AcceptsSha256NamesAndTrimsFixedFields) {
  std::string long_a(64, 'a');
  std::string long_b(64, 'b');
  // Blanks around these fields are dropped, unlike those around an author name. The date is not
  // checked as a date: 2026 passes.
  auto commits = parse_commit_log(log_record(
      {.hash = " " + long_a + "\n", .short_hash = " aaaa ", .date = " 2026 ", .parents = long_b}));
  ASSERT_TRUE(commits.has_value()) << commits.error();
  ASSERT_EQ(commits->size(), 1u);
  EXPECT_EQ((*commits)[0].hash, long_a);
  EXPECT_EQ((*commits)[0].short_hash, "aaaa");
  EXPECT_EQ((*commits)[0].date, "2026");
  EXPECT_EQ((*commits)[0].parents, std::vector<std::string>{long_b});
}

TEST(CommitLog, RefNamesMayHoldCommas) {
  // Names are split at a comma followed by a blank, which is unambiguous because git allows no
  // space in a ref name; "fix,ups" stays whole and the extra blank before main is trimmed.
  auto commits = parse_commit_log(log_record({.refs = "tag: a,b, fix,ups,  main"}));
  ASSERT_TRUE(commits.has_value()) << commits.error();
  EXPECT_EQ((*commits)[0].refs, (std::vector<std::string>{"tag: a,b", "fix,ups", "main"}));
}

TEST(CommitLog, BlankOutputIsAnEmptyPage) {
  for (std::string blank : {""s, "\n"s, "\0\0 \t\r\n"s}) {
    auto commits = parse_commit_log(blank);
    ASSERT_TRUE(commits.has_value()) << commits.error();
    EXPECT_TRUE(commits->empty());
  }
}

TEST(CommitLog, RefusesTheWholePageOnBrokenRecords) {
  std::string good = log_record({});
  struct Case {
    std::string name;
    std::string output;
    // A bad record discards a good one beside it as well. The message for a broken header quotes
    // the record with its NULs shown as 0x1F.
    std::string message_start;
  } cases[] = {
      {"truncated header", good + "\x1e" + hash_b + '\0' + "bbbbbbb\0"s,
       "Unexpected Git log entry: " + hash_b + "\x1f" + "bbbbbbb"},
      {"hash that is no object name", log_record({.hash = "zz"}), "Unexpected Git log entry: zz"},
      {"parent that is no object name", log_record({.parents = hash_b + " x"}),
       "Unexpected Git log entry: "},
      {"text before the first record", "gpg: Signature made\n\0"s + good,
       "Unexpected Git log entry: gpg: Signature made"},
      {"status without path", good + log_record({.files = "M\0"s}),
       "Git diff entry without path: M"},
      {"rename without target", log_record({.files = "R100\0old\0"s}),
       "Git-Rename ohne Zielpfad: old"},
  };
  for (const Case& c : cases) {
    auto commits = parse_commit_log(c.output);
    ASSERT_FALSE(commits.has_value()) << c.name;
    EXPECT_EQ(commits.error().substr(0, c.message_start.size()), c.message_start) << c.name;
  }
}

TEST(CommitLog, ArgumentsFixTheFormatAgainstUserConfiguration) {
  // 100 is the page size and 0 the number of commits to skip. Several flags override settings such
  // as log.showSignature, color.ui and log.decorate, which would change the text the reader
  // expects.
  std::vector<std::string> args = commit_log_arguments(100, 0);
  for (std::string expected : {"--no-show-signature", "--no-color", "--no-ext-diff", "-z", "-M",
                               "--topo-order", "--decorate=short", "--name-status", "--root"}) {
    EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end()) << expected;
  }
  EXPECT_EQ(std::vector<std::string>(args.end() - 4, args.end()),
            (std::vector<std::string>{"--skip", "0", "-n", "100"}));
}

TEST(NotesList, CollectsTheAnnotatedCommits) {
  // The second word of a line is the annotated commit. Blanks or tabs may separate the words, a
  // further word is ignored, and lines with fewer than two words, such as "lonely", are skipped;
  // the last line needs no line break.
  auto noted = parse_notes_list("n1 " + hash_a + "\nn2\t" + hash_b + "  \n\nlonely\n  n3   " +
                                hash_c + " extra");
  EXPECT_EQ(noted, (std::set<std::string>{hash_a, hash_b, hash_c}));
}

}  // namespace
}  // namespace quarn
