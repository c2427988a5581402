// The reflog reader on recorded git output.
#include "git/history/reflog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "git/runner/runner.h"
#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using namespace std::string_literals;

const std::string hash_a(40, 'a');

// One record as six NUL-terminated fields: hash, short hash, date, selector, author, action. The
// author comes before the action here, unlike in the parameters. The NULs are added as single
// characters because a plain string literal would end at the first one.
std::string entry(const std::string& hash, const std::string& action,
                  const std::string& author = "Ann") {
  return hash + '\0' + "aaaaaaa" + '\0' + "2026-01-02T03:04:05+00:00" + '\0' +
         "HEAD@{2026-01-02T03:04:05+00:00}" + '\0' + author + '\0' + action + '\0';
}

TEST(Reflog, ReadsEntriesInOrder) {
  auto entries = parse_reflog(entry(hash_a, "commit: second") + entry(hash_a, "reset: moving"));
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ(write_json(Json((*entries)[0])),
            R"({"hash":")" + hash_a +
                R"(","short_hash":"aaaaaaa","selector":"HEAD@{2026-01-02T03:04:05+00:00}",)"
                R"("action":"commit: second","author_name":"Ann",)"
                R"("date":"2026-01-02T03:04:05+00:00"})");
  EXPECT_EQ((*entries)[1].action, "reset: moving");
}

// Subjects and names may hold the bytes 0x1E and 0x1F, and spaces at their
// ends belong to them.
TEST(Reflog, FreeTextKeepsEveryByte) {
  // The literals are split because b and c are hex digits and would otherwise be taken into the
  // escape before them.
  std::string action =
      " commit: a\x1f"
      "b\x1e"
      "c ";
  std::string author = "\x1f Odd \x1e";
  // An empty action is still a field: skipping empty tokens would leave the second entry one field
  // short.
  auto entries = parse_reflog(entry(hash_a, action, author) + entry(hash_a, ""));
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].action, action);
  EXPECT_EQ((*entries)[0].author_name, author);
  EXPECT_EQ((*entries)[1].action, "");
}

TEST(Reflog, TrimsLineBreaksAroundFixedFieldsAndAcceptsSha256) {
  std::string long_hash(64, 'e');
  // The blanks before the first hash are trimmed away, and the line break after the last NUL is a
  // blank rest, not the start of another entry.
  auto entries = parse_reflog("\n " + entry(long_hash, "x") + "\n");
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].hash, long_hash);
}

TEST(Reflog, BlankOutputIsAnEmptyList) {
  // The s suffix keeps the literal's full length, so the last text really holds a NUL followed by
  // blanks.
  for (std::string blank : {""s, "\n"s, "\0 \r\n"s}) {
    auto entries = parse_reflog(blank);
    ASSERT_TRUE(entries.has_value());
    EXPECT_TRUE(entries->empty());
  }
}

TEST(Reflog, RefusesTheWholeListOnABrokenEntry) {
  std::string good = entry(hash_a, "ok");
  // Three ways to fail beside a good entry: two of six fields, a hash that is not hex, and
  // signature text that ends up in the first hash token. No partial list comes back.
  for (std::string broken : {good + hash_a + "\0short\0"s, good + entry("not-a-hash", "x"),
                             "gpg: Good signature\n"s + good}) {
    auto entries = parse_reflog(broken);
    ASSERT_FALSE(entries.has_value());
    EXPECT_EQ(entries.error(), "Git returned an unexpected reflog record.");
  }
}

// --- On real repositories ---

using test::commit_file;
using test::make_repo;
using test::rev_parse;
using test::run_git_in;

// On failure this records the error and returns an empty list, so the test goes on to its own
// checks instead of reading a missing value.
std::vector<ReflogEntry> read_reflog(const std::string& path,
                                     std::optional<std::uint32_t> limit = {}) {
  auto entries = list_reflog(path, limit);
  EXPECT_TRUE(entries.has_value()) << entries.error();
  return entries.value_or(std::vector<ReflogEntry>{});
}

TEST(ListReflog, ListsHeadMovementsNewestFirst) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  std::string first = commit_file(path, "a.txt", "a\n", "first");
  std::string second = commit_file(path, "b.txt", "b\n", "second");
  run_git_in(path, {"reset", "-q", "--hard", "HEAD~1"});

  std::vector<ReflogEntry> entries = read_reflog(path);
  ASSERT_EQ(entries.size(), 3u);
  // The reset moved HEAD back to the first commit, so the newest entry names the older commit.
  EXPECT_EQ(entries[0].hash, first);
  EXPECT_EQ(entries[0].short_hash, first.substr(0, entries[0].short_hash.size()));
  EXPECT_EQ(entries[0].action, "reset: moving to HEAD~1");
  EXPECT_EQ(entries[0].author_name, "Quarn Test");
  // Numbered selectors, unique even for moves within one second.
  EXPECT_EQ(entries[0].selector, "HEAD@{0}");
  EXPECT_EQ(entries[2].selector, "HEAD@{2}");
  // The date is the author date of the commit, not the time of the move. An ISO date with a
  // numeric offset has 25 characters, so substr cuts the line break.
  EXPECT_EQ(entries[0].date, run_git_in(path, {"log", "-1", "--format=%aI", first}).substr(0, 25));
  EXPECT_EQ(entries[1].hash, second);
  EXPECT_EQ(entries[1].action, "commit: second");
  EXPECT_EQ(entries[2].action, "commit (initial): first");
}

// The reflog file is written directly so a thousand entries cost nothing.
TEST(ListReflog, LimitFollowsItsBounds) {
  test::TestRepo repo = make_repo();
  std::string commit = commit_file(repo.path(), "a.txt", "a\n", "first");
  std::string lines;
  for (int number = 0; number < 1100; ++number) {
    // A reflog line is old id, new id, name, time, zone, a tab and the message. Both ids name a
    // real commit, so git can read its author and date. New moves go at the end of the file, so
    // move 1099 is the newest.
    lines += commit + " " + commit + " T <t@x> " + std::to_string(1'600'000'000 + number) +
             " +0000\tmove " + std::to_string(number) + "\n";
  }
  test::write_file(repo.path(), ".git/logs/HEAD", lines);
  // No limit means 250, 0 is raised to 1 and 5000 is cut to 1000; the 1100 lines written exceed
  // that maximum, so the cap and not the file decides.
  struct Case {
    std::optional<std::uint32_t> limit;
    std::size_t count;
  } cases[] = {{std::nullopt, 250}, {0, 1}, {7, 7}, {5000, 1000}};
  for (const Case& c : cases) {
    std::vector<ReflogEntry> entries = read_reflog(repo.path(), c.limit);
    ASSERT_EQ(entries.size(), c.count);
    EXPECT_EQ(entries.front().action, "move 1099");
  }
}

TEST(ListReflog, SeparatorBytesAndSignaturesDoNotBreakEntries) {
  test::TestRepo repo = make_repo();
  const std::string& path = repo.path();
  std::string first = commit_file(path, "a.txt", "a\n", "first");
  std::string signed_id = test::write_signed_commit(path, "S\x1f");
  run_git_in(path, {"update-ref", "-m", "odd \x1f move \x1e here", "HEAD", signed_id});
  // With this setting git log prints signature checks between the records unless the caller turns
  // them off; that text would break the first field of an entry.
  run_git_in(path, {"config", "log.showSignature", "true"});

  std::vector<ReflogEntry> entries = read_reflog(path);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].hash, signed_id);
  EXPECT_EQ(entries[0].action, "odd \x1f move \x1e here");
  EXPECT_EQ(entries[0].author_name, "S\x1f");
  EXPECT_EQ(entries[1].hash, first);
}

TEST(ListReflog, EmptyReflogAndSha256) {
  test::TestRepo repo = make_repo();
  // Turns the reflog off before the first commit: HEAD then points to a commit but has no recorded
  // moves, which is an empty list and not an error.
  run_git_in(repo.path(), {"config", "core.logAllRefUpdates", "false"});
  commit_file(repo.path(), "a.txt", "a\n", "first");
  EXPECT_TRUE(read_reflog(repo.path()).empty());

  test::TempDir dir;
  run_git_in(dir.path(), {"init", "-q", "--object-format=sha256", "-b", "main", "."});
  std::string commit = commit_file(dir.path(), "a.txt", "a\n", "first");
  std::vector<ReflogEntry> entries = read_reflog(dir.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].hash, commit);
  EXPECT_EQ(entries[0].hash.size(), 64u);
}

TEST(ListReflog, AnswersThroughTheCommandWithItsErrors) {
  test::TestRepo repo = make_repo();
  commit_file(repo.path(), "a.txt", "a\n", "first");
  std::string repo_json = Json(repo.path()).dump();
  test::InvokeResult ok =
      test::run_quarn_invoke("list_reflog", R"({"path":)" + repo_json + R"(,"limit":null})");
  ASSERT_EQ(ok.exit_code, 0) << ok.err;
  Json entries = Json::parse(ok.out);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["action"], "commit (initial): first");

  test::TempDir outside;
  // A repository without commits is an error, unlike the disabled reflog above, because git cannot
  // resolve HEAD.
  test::TestRepo unborn = make_repo();
  struct Case {
    std::string args;
    std::string message_start;
  } cases[] = {
      {R"({"path":)" + repo_json + R"(,"limit":1.5})",
       "invalid args `limit` for command `list_reflog`: invalid type: floating point `1.5`, "
       "expected u32"},
      {R"({"path":)" + Json(outside.path()).dump() + "}", "Not a Git repository or unreachable: "},
      {R"({"path":)" + Json(unborn.path()).dump() + "}", "Git command failed: fatal: "},
  };
  for (const Case& c : cases) {
    test::InvokeResult failed = test::run_quarn_invoke("list_reflog", c.args);
    EXPECT_EQ(failed.exit_code, 1) << c.args;
    EXPECT_EQ(failed.err.substr(0, c.message_start.size()), c.message_start) << failed.err;
  }
}

}  // namespace
}  // namespace quarn
