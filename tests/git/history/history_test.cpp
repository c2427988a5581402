// The commit list: its readers on recorded git output, then the whole
// command on real repositories.
#include "git/history/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text.h"
#include "git/history/file_history.h"
#include "git/runner/runner.h"
#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using namespace std::string_literals;

// Forty hex digits is the length of a SHA-1 object name. The letters a, b and c are themselves hex
// digits, so these strings pass the object name check that refuses "zz" further down.
const std::string hash_a(40, 'a');
const std::string hash_b(40, 'b');
const std::string hash_c(40, 'c');

// The defaults describe a valid root commit without refs or files, so a test names just the fields
// it cares about. Designated initializers must follow the declaration order, so moving a member
// here can stop the callers from compiling.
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
  // The separators are added as char values. Written as the string literal "\0" they would count
  // as empty C strings and add nothing, and the fields would run together.
  std::string text = "\x1e" + record.hash + '\0' + record.short_hash + '\0' + record.date + '\0' +
                     record.parents + '\0' + record.refs + '\0' + record.author_name + '\0' +
                     record.author_email + '\0' + record.summary + '\0';
  // The line break stands between the header and the first status token, and is left out when
  // there are no files. A record without files therefore ends with its summary, a NUL and the
  // empty token.
  if (!record.files.empty()) text += "\n" + record.files;
  return text + '\0';
}

std::vector<std::string> paths_of(const std::vector<ChangedFile>& files) {
  std::vector<std::string> paths;
  for (const ChangedFile& file : files) paths.push_back(file.path);
  return paths;
}

TEST(NameStatus, ReadsEveryKindOfEntry) {
  // The s suffix keeps the embedded NULs; a plain literal would end after "A". The 18 tokens make
  // 8 entries: six of them take a status and one path, while R087 and C90 take a status and two
  // paths.
  auto files = parse_name_status(
      "A\0added\0M\0mod\0D\0gone\0U\0both\0R087\0old\0new\0T\0link\0"
      "C90\0src\0copy\0X\0odd\0"s);
  ASSERT_TRUE(files.has_value()) << files.error();
  ASSERT_EQ(files->size(), 8u);
  Json json = *files;
  // A copy is reported as added under its new path and its source "src" is dropped, so a rename is
  // the one kind here with an old_path. T and X have no status of their own and become unknown
  // instead of failing the read.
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
  // Empty tokens before a status are skipped, while the spaces around a path belong to it and
  // stay. The byte 0xFF cannot occur in UTF-8, so it comes back as the replacement character, EF
  // BF BD.
  auto files = parse_name_status("\0\0M\0 spaced name \0\0A\0bad\xff\0"s);
  ASSERT_TRUE(files.has_value()) << files.error();
  EXPECT_EQ(paths_of(*files), (std::vector<std::string>{" spaced name ", "bad\xEF\xBF\xBD"}));
  EXPECT_TRUE(parse_name_status("")->empty());
}

TEST(NameStatus, RefusesEntriesWithMissingPaths) {
  // With no path at all the message names the status; with just the second path gone it names the
  // first path. The last input has no closing NUL, which shows that an unterminated final token
  // still counts as a token.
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
  // The first record sets no files and two parents, as git prints a merge. The last one overrides
  // nothing but its files, so it has no parents and stands for the root commit.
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
  // "HEAD -> main" stays one entry: the list is split at the commas, and the arrow and the "tag: "
  // prefix are passed on as git wrote them.
  EXPECT_EQ(merge.refs, (std::vector<std::string>{"HEAD -> main", "origin/main", "tag: v1.0"}));
  EXPECT_EQ(merge.parents, (std::vector<std::string>{hash_a, hash_b}));
  EXPECT_TRUE(merge.files.empty());

  const CommitInfo& rename = (*commits)[1];
  // The author name keeps its outer spaces. Trimming is limited to fields with a fixed form, such
  // as the hash and the date.
  EXPECT_EQ(rename.author_name, "  Spaced Author ");
  EXPECT_TRUE(rename.refs.empty());
  ASSERT_EQ(rename.files.size(), 2u);
  EXPECT_EQ(rename.files[0].path, "new name");
  EXPECT_EQ(rename.files[0].old_path, "old name");
  EXPECT_EQ(rename.files[1].path, "src/main.cpp");

  const CommitInfo& root = (*commits)[2];
  EXPECT_TRUE(root.parents.empty());
  // Comparing the whole text also pins the order of the keys and the null for a missing old path.
  // has_note is false here because the log output carries nothing about notes.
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
  // The literal is split because a hex escape takes in every hex digit that follows it: "\x1eb"
  // would be read as one escape, not as 0x1E and the letter b.
  std::string odd =
      "a\x1e"
      "b\x1f"
      "c\n\r";
  // The summary starts with 0x1E and a full hash, just like a real record, and so does the first
  // path. The second path starts with a line break, so no line break may be removed beyond the one
  // that leads the file list.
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
  // The second record has empty parents, refs and summary, which puts empty tokens inside its
  // header. An empty token alone therefore cannot mean that the record has ended.
  EXPECT_EQ((*commits)[1].summary, "");
}

TEST(CommitLog, AcceptsSha256NamesAndTrimsFixedFields) {
  std::string long_a(64, 'a');
  std::string long_b(64, 'b');
  // SHA-256 names have 64 digits and must pass the same check as the 40-digit ones. The blanks and
  // the line break around the hash, short hash and date are removed before the values are stored.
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
  // Entries are separated by a comma and a space. Git forbids spaces in ref names but allows
  // commas, so "a,b" and "fix,ups" stay whole. The second space before "main" is left over from
  // the split and trimmed.
  auto commits = parse_commit_log(log_record({.refs = "tag: a,b, fix,ups,  main"}));
  ASSERT_TRUE(commits.has_value()) << commits.error();
  EXPECT_EQ((*commits)[0].refs, (std::vector<std::string>{"tag: a,b", "fix,ups", "main"}));
}

TEST(CommitLog, BlankOutputIsAnEmptyPage) {
  // A page past the end of the history prints nothing, so blank output has to be a success with no
  // commits, not an error. NULs count as blank here along with the usual white space.
  for (std::string blank : {""s, "\n"s, "\0\0 \t\r\n"s}) {
    auto commits = parse_commit_log(blank);
    ASSERT_TRUE(commits.has_value()) << commits.error();
    EXPECT_TRUE(commits->empty());
  }
}

TEST(CommitLog, RefusesTheWholePageOnBrokenRecords) {
  std::string good = log_record({});
  // Two of the cases put a valid record in front of the broken one: the commits already read are
  // given up and the caller gets the error alone. In the first message the NUL between the fields
  // shows up as 0x1F.
  struct Case {
    std::string name;
    std::string output;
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
    // The message goes on with the rest of the refused record, so just its start is compared.
    EXPECT_EQ(commits.error().substr(0, c.message_start.size()), c.message_start) << c.name;
  }
}

TEST(CommitLog, ArgumentsFixTheFormatAgainstUserConfiguration) {
  // The parameters are limit, then skip, but the arguments come out as skip, then limit: (100, 0)
  // ends in "--skip 0 -n 100".
  std::vector<std::string> args = commit_log_arguments(100, 0);
  // Several of these hold off user settings: --no-show-signature keeps signature lines out of the
  // records, -M finds renames even when diff.renames is off, and --root lists the files of the
  // first commit. -z ends the tokens with NUL, which the readers rely on.
  for (std::string expected : {"--no-show-signature", "--no-color", "--no-ext-diff", "-z", "-M",
                               "--topo-order", "--decorate=short", "--name-status", "--root"}) {
    EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end()) << expected;
  }
  EXPECT_EQ(std::vector<std::string>(args.end() - 4, args.end()),
            (std::vector<std::string>{"--skip", "0", "-n", "100"}));
}

TEST(NotesList, CollectsTheAnnotatedCommits) {
  // A line holds the note object first and the annotated commit second, and the second column is
  // what gets collected. Tabs and runs of spaces both separate, further columns are ignored,
  // "lonely" has no second column and is skipped, and the last line needs no line break.
  auto noted = parse_notes_list("n1 " + hash_a + "\nn2\t" + hash_b + "  \n\nlonely\n  n3   " +
                                hash_c + " extra");
  EXPECT_EQ(noted, (std::set<std::string>{hash_a, hash_b, hash_c}));
}

// --- On real repositories ---

using test::commit_file;
using test::make_repo;
using test::rev_parse;
using test::run_git_in;
using test::write_file;

// Leaving out limit and skip passes empty optionals, so the defaults of read_commit_graph apply.
// The check is EXPECT because ASSERT works just in functions that return void; on failure the test
// gets an empty list and its own size check reports it.
std::vector<CommitInfo> read_all(const std::string& root, std::optional<std::uint32_t> limit = {},
                                 std::optional<std::uint32_t> skip = {}) {
  auto commits = read_commit_graph(root, limit, skip);
  EXPECT_TRUE(commits.has_value()) << commits.error();
  return commits.value_or(std::vector<CommitInfo>{});
}

// The pointer leads into the caller's vector and is valid as long as that vector lives unchanged.
// Without a match it is null, so tests assert on it before using it.
const CommitInfo* find_by_summary(const std::vector<CommitInfo>& commits,
                                  const std::string& summary) {
  auto found = std::find_if(commits.begin(), commits.end(),
                            [&](const CommitInfo& commit) { return commit.summary == summary; });
  return found == commits.end() ? nullptr : &*found;
}

// `count` commits on main in one fast-import run, each with its number as
// the subject; the first adds one file.
void import_linear_history(const std::string& repo, int count) {
  std::string stream;
  for (int number = 1; number <= count; ++number) {
    std::string message = std::to_string(number) + "\n";
    // The committer time grows by one second per commit, so a higher number is also the newer
    // commit. The data length counts the line break: commit 10 has the message "10\n" and
    // announces 3 bytes.
    stream += "commit refs/heads/main\nmark :" + std::to_string(number) + "\ncommitter T <t@x> " +
              std::to_string(1'600'000'000 + number) + " +0000\ndata " +
              std::to_string(message.size()) + "\n" + message;
    // The stream format wants the parent after the message and before any file change. Commit 1
    // has no "from" line and becomes the root.
    if (number > 1) stream += "from :" + std::to_string(number - 1) + "\n";
    if (number == 1) stream += "M 100644 inline f.txt\ndata 2\nf\n";
    stream += "\n";
  }
  // Without a generous heap pad fast-import spends seconds growing its heap
  // in small steps on some kernels.
  test::ScopedEnv env;
  // The value is in bytes and equals 256 MiB.
  env.set("MALLOC_TOP_PAD_", "268435456");
  auto imported = run_git_with_input(repo, {"fast-import", "--quiet"}, stream);
  ASSERT_TRUE(imported.has_value()) << imported.error();
  // fast-import writes objects and refs but leaves the index and the working tree alone. The reset
  // brings both in line with main.
  run_git_in(repo, {"reset", "-q", "--hard", "main"});
}

TEST(ListCommits, RepositoryWithoutCommitsIsEmptyWithoutRunningLog) {
  test::TestRepo repo = make_repo();
  test::TempDir trace_dir;
  std::string trace = trace_dir.join("trace");
  {
    test::ScopedEnv env;
    // With a file path in GIT_TRACE, git writes the commands it runs to that file. The inner
    // braces keep the setting to this one read.
    env.set("GIT_TRACE", trace);
    EXPECT_TRUE(read_all(repo.path()).empty());
  }
  std::string traced = test::read_file(trace);
  // Finding rev-parse proves that tracing worked. Without this check an empty trace would also
  // satisfy the next line, and the test would show nothing.
  EXPECT_NE(traced.find("rev-parse"), std::string::npos);
  EXPECT_EQ(traced.find(" log "), std::string::npos) << traced;
}

TEST(ListCommits, ReadsTheGraphOfEveryRefWithFilesRenamesAndDecorations) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  commit_file(path, "a.txt", "alpha\nbeta\ngamma\ndelta\n", "root");
  run_git_in(path, {"mv", "a.txt", "b.txt"});
  write_file(path, "c.txt", "c\n");
  run_git_in(path, {"add", "-A"});
  run_git_in(path, {"commit", "-q", "-m", "rename"});
  // The side branch starts at the root commit, beside the rename, so the merge below joins two
  // real lines and cannot be a fast-forward.
  run_git_in(path, {"checkout", "-q", "-b", "side", "HEAD~1"});
  commit_file(path, "s.txt", "s\n", "side work");
  run_git_in(path, {"checkout", "-q", "main"});
  run_git_in(path, {"merge", "-q", "--no-edit", "side", "-m", "merge side"});
  run_git_in(path, {"tag", "v1"});
  // The remote-tracking ref is written directly, so no remote has to exist for the decoration to
  // appear.
  run_git_in(path, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  // Reachable only from a tag, and only from a detached HEAD.
  run_git_in(path, {"checkout", "-q", "--detach", "HEAD"});
  // With HEAD detached, a commit moves no branch. The tag set next is what still reaches this
  // commit once HEAD has moved on.
  commit_file(path, "t.txt", "t\n", "tagged only");
  run_git_in(path, {"tag", "-a", "-m", "annotated", "only-tag"});
  commit_file(path, "d.txt", "d\n", "detached");

  std::vector<CommitInfo> commits = read_all(path);
  ASSERT_EQ(commits.size(), 6u);
  EXPECT_EQ(commits[0].summary, "detached");
  // A detached HEAD is printed alone, without the arrow to a branch. The annotated tag below it
  // decorates the commit it points to, not its own tag object.
  EXPECT_EQ(commits[0].refs, std::vector<std::string>{"HEAD"});
  EXPECT_EQ(commits[1].refs, std::vector<std::string>{"tag: only-tag"});

  const CommitInfo* merge = find_by_summary(commits, "merge side");
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(merge->refs, (std::vector<std::string>{"tag: v1", "origin/main", "main"}));
  // The order of the parents matters: first the commit main was on before the merge, then the tip
  // of the merged branch.
  EXPECT_EQ(merge->parents,
            (std::vector<std::string>{rev_parse(path, "main~1"), rev_parse(path, "side")}));
  // git log shows no changes for a merge unless asked to, so the empty list is expected although
  // the merge brought in s.txt.
  EXPECT_TRUE(merge->files.empty());
  EXPECT_EQ(merge->hash, rev_parse(path, "main"));
  // The cut to 7 characters also removes the line break that ends git's output.
  EXPECT_EQ(merge->short_hash, run_git_in(path, {"rev-parse", "--short", "main"}).substr(0, 7));
  EXPECT_EQ(merge->author_name, "Quarn Test");
  EXPECT_EQ(merge->author_email, "test@quarn.invalid");

  const CommitInfo* rename = find_by_summary(commits, "rename");
  ASSERT_NE(rename, nullptr);
  ASSERT_EQ(rename->files.size(), 2u);
  EXPECT_EQ(rename->files[0].status, FileStatus::renamed);
  EXPECT_EQ(rename->files[0].path, "b.txt");
  EXPECT_EQ(rename->files[0].old_path, "a.txt");
  EXPECT_EQ(rename->files[1].status, FileStatus::added);

  const CommitInfo& root = commits.back();
  EXPECT_EQ(root.summary, "root");
  EXPECT_TRUE(root.parents.empty());
  ASSERT_EQ(root.files.size(), 1u);
  EXPECT_EQ(root.files[0].status, FileStatus::added);
  // The date is in ISO form with a numeric offset: 10 characters for the day, 1 for the T, 8 for
  // the time and 6 for the offset make 25.
  EXPECT_EQ(root.date.size(), 25u) << root.date;

  // Children always come before their parents.
  for (std::size_t child = 0; child < commits.size(); ++child) {
    for (const std::string& parent : commits[child].parents) {
      auto at = std::find_if(commits.begin(), commits.end(),
                             [&](const CommitInfo& commit) { return commit.hash == parent; });
      // The difference is the parent's position in the page, which must lie behind the child's.
      // The cast keeps both sides of the comparison signed.
      EXPECT_GT(at - commits.begin(), static_cast<std::ptrdiff_t>(child));
    }
  }
}

TEST(ListCommits, PageSizeAndSkipFollowTheirLimits) {
  test::TestRepo repo = make_repo();
  // Three commits more than the largest page of 5000, so that the upper limit cuts something off
  // and a skip of 5000 still leaves a short last page.
  import_linear_history(repo.path(), 5003);
  // No limit means 100, while 0 is raised to 1 and 20000 lowered to 5000. Skipping 10 passes over
  // 5003 to 4994, so the page starts at 4993. A skip far past the end gives an empty page, not an
  // error.
  struct Case {
    std::optional<std::uint32_t> limit;
    std::optional<std::uint32_t> skip;
    std::size_t count;
    std::string first_summary;  // the newest commit of the page
  } cases[] = {
      {std::nullopt, std::nullopt, 100, "5003"},
      {0, std::nullopt, 1, "5003"},
      {20000, std::nullopt, 5000, "5003"},
      {3, 10, 3, "4993"},
      {std::nullopt, 5000, 3, "3"},
      {std::nullopt, 50'000'000, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<CommitInfo> commits = read_all(repo.path(), c.limit, c.skip);
    ASSERT_EQ(commits.size(), c.count);
    // front() and back() are undefined on an empty vector, so the empty page stops here.
    if (c.count == 0) continue;
    EXPECT_EQ(commits.front().summary, c.first_summary);
    // Commit 1 is the root and has no parent; the others have exactly one. The page after a skip
    // of 5000 ends with it, whereas the full page of 5000 ends with commit 4.
    EXPECT_EQ(commits.back().parents.size(), commits.back().summary == "1" ? 0u : 1u);
  }
}

// Names, subjects and paths may carry any byte but NUL; none may break a page.
TEST(ListCommits, OddNamesSubjectsAndPathsKeepEveryField) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  const std::string odd_path = "-odd\x1e\x1f name\n.txt";
  write_file(path, odd_path, "x\n");
  write_file(path, "[draft].md", "y\n");
  // Adding everything avoids naming the files on the command line, where the leading dash would be
  // read as an option and the brackets as a pattern.
  run_git_in(path, {"add", "-A"});
  const std::string subject = "subject \x1e with \x1f separators";
  // The -c options set the identity for this one commit, so the following commit uses the usual
  // author again.
  run_git_in(path, {"-c", "user.name=Odd \x1f Name", "-c", "user.email=o\x1e@x", "commit", "-q",
                    "-m", subject});
  commit_file(path, "plain.txt", "p\n", "plain");

  std::vector<CommitInfo> commits = read_all(path);
  ASSERT_EQ(commits.size(), 2u);
  const CommitInfo& odd = commits[1];
  EXPECT_EQ(odd.summary, subject);
  EXPECT_EQ(odd.author_name, "Odd \x1f Name");
  EXPECT_EQ(odd.author_email, "o\x1e@x");
  std::vector<std::string> paths;
  for (const ChangedFile& file : odd.files) paths.push_back(file.path);
  // Sorting makes the check independent of the order in which git lists the files. The dash sorts
  // before the bracket, so odd_path comes first.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{odd_path, "[draft].md"}));
  EXPECT_EQ(commits[0].summary, "plain");
}

// Configuration that would add signature lines, colours or a different
// format to git's output must not change the page.
TEST(ListCommits, UserConfigurationDoesNotChangeTheOutput) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  commit_file(path, "a.txt", "a\n", "first");
  run_git_in(path, {"update-ref", "refs/heads/signed", test::write_signed_commit(path)});
  // The first element spells out its type because the compiler cannot deduce one from nested
  // braces alone; the others then convert to it. The settings add up in the repository's
  // configuration, so the read below runs with all of them at once.
  for (std::vector<std::string> setting : {std::vector<std::string>{"log.showSignature", "true"},
                                           {"color.ui", "always"},
                                           {"color.diff", "always"},
                                           {"log.abbrevCommit", "true"},
                                           {"diff.renames", "false"},
                                           {"log.showRoot", "false"},
                                           {"format.pretty", "oneline"}}) {
    run_git_in(path, {"config", setting[0], setting[1]});
  }
  std::vector<CommitInfo> commits = read_all(path);
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].summary, "signed");
  EXPECT_EQ(commits[0].refs, std::vector<std::string>{"signed"});
  // This is the root commit, so its one file shows that log.showRoot=false had no effect.
  EXPECT_EQ(commits[1].files.size(), 1u);
}

TEST(ListCommits, MarksExactlyTheCommitsWithNotes) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  commit_file(path, "a.txt", "a\n", "first");
  commit_file(path, "b.txt", "b\n", "second");
  commit_file(path, "c.txt", "c\n", "third");
  // Reading before any note exists checks that a repository without notes is no error and marks
  // nothing.
  for (const CommitInfo& commit : read_all(path)) EXPECT_FALSE(commit.has_note);

  run_git_in(path, {"notes", "add", "-m", "remember", "HEAD~1"});
  std::vector<CommitInfo> commits = read_all(path);
  // Adding a note makes git store a commit of its own under refs/notes. A count of three shows
  // that this commit does not turn up in the list.
  ASSERT_EQ(commits.size(), 3u);
  EXPECT_FALSE(commits[0].has_note);
  EXPECT_TRUE(commits[1].has_note);
  EXPECT_FALSE(commits[2].has_note);
}

TEST(ListCommits, Sha256RepositoriesWork) {
  test::TempDir dir;
  // The object format is fixed when a repository is created, so this test runs init itself instead
  // of calling make_repo.
  run_git_in(dir.path(), {"init", "-q", "--object-format=sha256", "-b", "main", "."});
  commit_file(dir.path(), "a.txt", "a\n", "first");
  run_git_in(dir.path(), {"mv", "a.txt", "b.txt"});
  run_git_in(dir.path(), {"commit", "-q", "-m", "second"});
  run_git_in(dir.path(), {"notes", "add", "-m", "n", "HEAD"});
  std::vector<CommitInfo> commits = read_all(dir.path());
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].hash.size(), 64u);
  EXPECT_EQ(commits[0].parents, std::vector<std::string>{commits[1].hash});
  // The mark depends on the name from the notes list being equal to the hash from the log, so it
  // also shows that the 64-digit names come through the notes reader whole.
  EXPECT_TRUE(commits[0].has_note);
  EXPECT_EQ(commits[0].files[0].old_path, "a.txt");
}

TEST(ListCommits, AnswersThroughTheCommandWithItsErrors) {
  test::TestRepo repo = make_repo();
  commit_file(repo.path(), "sub/a.txt", "a\n", "only");
  run_git_in(repo.path(), {"notes", "add", "-m", "n", "HEAD"});
  // The command gets a subdirectory, not the root, and still lists the paths relative to the root,
  // as "sub/a.txt". dump() adds the quotes and escapes, so the value can be put straight into the
  // JSON text.
  std::string path_json = Json(repo.join("sub")).dump();

  test::InvokeResult ok = test::run_quarn_invoke("list_commits", R"({"path":)" + path_json + "}");
  ASSERT_EQ(ok.exit_code, 0) << ok.err;
  Json page = Json::parse(ok.out);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0]["summary"], "only");
  EXPECT_EQ(page[0]["has_note"], true);
  EXPECT_EQ(page[0]["files"][0]["path"], "sub/a.txt");
  EXPECT_EQ(page[0]["files"][0]["old_path"], nullptr);

  test::TempDir outside;
  // A limit of -1 is refused, unlike 0, which is raised to 1, and a number given as a string is
  // not converted. A path of blanks gets its own message before git's answer comes into play.
  struct Case {
    std::string args;
    std::string message_start;
  } cases[] = {
      {"{}",
       "invalid args `path` for command `list_commits`: command list_commits missing "
       "required key path"},
      {R"({"path":)" + path_json + R"(,"limit":-1})",
       "invalid args `limit` for command `list_commits`: invalid value: integer `-1`, expected "
       "u32"},
      {R"({"path":)" + path_json + R"(,"skip":"2"})",
       "invalid args `skip` for command `list_commits`: invalid type: string \"2\", expected u32"},
      {R"({"path":"   "})", "Repository path must not be empty."},
      {R"({"path":)" + Json(outside.path()).dump() + "}",
       "Not a Git repository or unreachable: fatal: not a git repository"},
  };
  for (const Case& c : cases) {
    test::InvokeResult failed = test::run_quarn_invoke("list_commits", c.args);
    EXPECT_EQ(failed.exit_code, 1) << c.args;
    EXPECT_EQ(failed.err.substr(0, c.message_start.size()), c.message_start) << failed.err;
  }
}

// Pages are written straight to text; they must read exactly as the record
// writer would write them, whatever bytes a name or subject holds.
TEST(CommitJson, StreamedPagesEqualTheWrittenRecords) {
  std::vector<CommitInfo> commits;
  // The samples cover quotes and backslashes, control characters, multi-byte UTF-8, invalid bytes
  // with a sequence cut short, and a NUL. The s suffix is what keeps the NUL and the text after
  // it.
  for (std::string odd : {"say \"hi\" C:\\dir"s, "tab\tline\nbell\x07 del\x7f"s, "Grüße 日本 😀"s,
                          "bad \xff\xfe and cut \xe2\x82"s, "nul\0byte"s}) {
    // The values are given by position, so they depend on the order of the members in CommitInfo.
    // The flag at the end varies with the length: the 8 bytes of "nul\0byte" give true, the 15 of
    // the first sample false.
    commits.push_back(CommitInfo{
        hash_a,
        "aaaaaaa",
        odd,
        odd,
        odd + "@example.com",
        "2026-01-02",
        {"HEAD -> " + odd},
        {hash_b, hash_c},
        {{odd, std::nullopt, FileStatus::added}, {"new/" + odd, odd, FileStatus::renamed}},
        odd.size() % 2 == 0});
  }
  // The last record has no text, refs, parents or files, which covers empty arrays. The checks at
  // the end pick it out with back(), so it has to stay last.
  commits.push_back(CommitInfo{hash_b, "bbbbbbb", "", "", "", "", {}, {}, {}, false});
  EXPECT_EQ(write_json(commits_to_json(commits)), write_json(Json(commits)));

  std::vector<FileHistoryEntry> entries;
  // The flag is true for the first entry and false for the rest, so both of its values are
  // written.
  for (std::size_t at = 0; at < commits.size(); ++at)
    entries.push_back(FileHistoryEntry{commits[at], at == 0});
  EXPECT_EQ(write_json(file_history_json(entries)), write_json(Json(entries)));

  // The comparisons above would still hold if both writers made the same mistake. Fixed text for
  // the empty record pins the keys, their order and the absence of spaces.
  EXPECT_EQ(write_json(commits_to_json({commits.back()})),
            R"([{"hash":")" + hash_b +
                R"(","short_hash":"bbbbbbb","summary":"","author_name":"","author_email":"",)"
                R"("date":"","refs":[],"parents":[],"files":[],"has_note":false}])");
  // An entry of the file history has the same keys as a commit, in the same object, with its own
  // flag added after them.
  EXPECT_EQ(write_json(file_history_json({entries.back()})),
            R"([{"hash":")" + hash_b +
                R"(","short_hash":"bbbbbbb","summary":"","author_name":"","author_email":"",)"
                R"("date":"","refs":[],"parents":[],"files":[],"has_note":false,)"
                R"("matches_working_tree":false}])");
}

}  // namespace
}  // namespace quarn
