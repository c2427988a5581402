// Code search: the counting and line-finding rules on plain text and diff
// output, then whole searches over real repositories.
#include "git/history/code_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/inspect_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::commit_file;
using test::invoke_command;
using test::make_repo;
using test::make_repo_with_commit;
using test::run_git_in;

// The check for tests that never cancel: it reports success each time it is asked.
std::expected<void, std::string> no_check() { return {}; }

// The search goes on behind each hit, so "aaaa" holds "aa" twice and not three times, and "aaa"
// holds it once. Without case sensitivity A to Z are folded, while the two-byte letters differing
// in case stay distinct, giving 1. An empty query counts 0 and must not match at every position.
TEST(CountOccurrences, CountsWithoutOverlapAndFoldsAsciiOnly) {
  struct Case {
    std::string text;
    std::string query;
    bool case_sensitive;
    std::size_t count;
  } cases[] = {
      {"aaaa", "aa", true, 2},
      {"aaa", "aa", true, 1},
      {"Foo foo FOO", "foo", false, 3},
      {"Foo foo FOO", "foo", true, 1},
      {"\xC3\x84pfel \xC3\xA4pfel", "\xC3\xA4pfel", false, 1},  // no Unicode folding
      {"anything", "", false, 0},
      {"", "x", true, 0},
      {"a\nb a\nb", "a\nb", true, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(count_occurrences(c.text, c.query, c.case_sensitive), c.count) << c.text;
}

TEST(FormatMatchLine, TrimsExpandsTabsAndCutsLongLines) {
  // Blanks and tabs at both ends go, and the inner tab turns into two spaces here.
  EXPECT_EQ(format_match_line("  \tint x;\t// y  "), "int x;  // y");
  EXPECT_EQ(format_match_line(std::string(300, 'x')), std::string(240, 'x') + "...");
  EXPECT_EQ(format_match_line(std::string(240, 'x')), std::string(240, 'x'));
  // Characters, not bytes: 241 two-byte characters keep 240 of them.
  std::string umlauts;
  // The limit is 240 characters. Here that is 480 bytes, so cutting by bytes would keep half as
  // much, and at an odd limit could split a letter.
  for (int i = 0; i < 241; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(format_match_line(umlauts), umlauts.substr(0, 480) + "...");
}

// The needle is the one line used to locate a multi-line query, with the blanks around it and its
// carriage return removed. If every line is blank there is nothing to choose, and the query comes
// back unchanged.
TEST(SearchNeedle, TakesTheFirstNonBlankLine) {
  EXPECT_EQ(search_needle("  foo  "), "foo");
  EXPECT_EQ(search_needle("   \n  first\nsecond"), "first");
  EXPECT_EQ(search_needle("a\r\nb"), "a");
  EXPECT_EQ(search_needle(" \n\t"), " \n\t");
}

TEST(FindAddedLine, ReadsLineNumbersFromHunks) {
  // A hunk header sets the counter to the start of the new side. Added and context lines advance
  // it, removed lines do not. With "+20,3" the lines b, c and foo are 20, 21 and 22. Without a
  // header the count starts at 1, and after an unreadable one it simply goes on: a was 1, so foo
  // is 2.
  struct Case {
    const char* name;
    std::string diff;
    std::string needle;
    std::optional<std::uint32_t> number;
    std::string text;
  } cases[] = {
      {"first hunk", "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,0 +2,2 @@\n+x\n+has foo\n", "foo",
       3, "has foo"},
      {"later hunk", "@@ -1 +1 @@\n+a\n@@ -9,0 +20,3 @@\n+b\n+c\n+foo here\n", "foo", 22,
       "foo here"},
      {"no header yet counts line 1", "+foo\n", "foo", 1, "foo"},
      {"unreadable header keeps the counter", "@@ -1 +1 @@\n+a\n@@ garbage @@\n+foo\n", "foo", 2,
       "foo"},
      {"context lines count", "@@ -1,2 +5,3 @@\n a\n+foo\n", "foo", 6, "foo"},
      {"crlf stripped", "@@ -0,0 +1 @@\r\n+foo\r\n", "foo", 1, "foo"},
      {"not found", "@@ -0,0 +1 @@\n+bar\n-foo\n", "foo", std::nullopt, ""},
      // Inside a hunk "+++" is an added line starting with "++", not a header.
      {"plus-plus content line", "--- a/f\n+++ b/f\n@@ -0,0 +7,2 @@\n+x\n+++foo\n", "foo", 8,
       "++foo"},
      {"minus content does not count", "@@ -3,2 +3,1 @@\n---foo\n+foo\n", "foo", 3, "foo"},
      {"a new file section has headers again",
       "@@ -1 +1 @@\n+a\ndiff --git a/g b/g\n+++ b/foo\n@@ -0,0 +4 @@\n+foo\n", "foo", 4, "foo"},
  };
  for (const Case& c : cases) {
    // The result has two layers: the outer one fails when the check fails, the inner one is empty
    // when no added line holds the needle.
    auto found = find_added_line(c.diff, c.needle, true, no_check);
    ASSERT_TRUE(found.has_value()) << c.name;
    ASSERT_EQ(found->has_value(), c.number.has_value()) << c.name;
    if (!c.number) continue;
    EXPECT_EQ((*found)->number, *c.number) << c.name;
    EXPECT_EQ((*found)->text, c.text) << c.name;
  }
}

TEST(FindAddedLine, StopsWhenTheCheckFails) {
  // The first line would match, yet the error wins, so the check must be asked before a match is
  // returned.
  auto found = find_added_line("+foo\n", "foo", true, []() -> std::expected<void, std::string> {
    return std::unexpected("Search was cancelled.");
  });
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), "Search was cancelled.");
}

TEST(FindLineInText, GivesTheLineOfTheFirstOccurrence) {
  DiffLine line = find_line_in_text("one\ntwo FOO\nthree foo\n", "foo", false);
  EXPECT_EQ(line.number, 2u);
  EXPECT_EQ(line.text, "two FOO");
  line = find_line_in_text("foo", "foo", true);
  EXPECT_EQ(line.number, 1u);
  EXPECT_EQ(line.text, "foo");
  line = find_line_in_text("a\nb c\nd", "c\nd", true);
  EXPECT_EQ(line.number, 2u);
  EXPECT_EQ(line.text, "b c");
}

Json search(const test::TestRepo& repo, Json args) {
  args["path"] = repo.path();
  auto answer = invoke_command("search_code_introductions", args);
  // A failed command is recorded without leaving the helper, and the caller gets an empty array so
  // that its own checks can go on.
  if (!answer) ADD_FAILURE() << answer.error();
  return answer.value_or(Json::array());
}

TEST(CodeSearch, ReportsIntroductionsOldestFirst) {
  auto repo = make_repo();
  std::string root_commit = commit_file(repo.path(), "a.txt", "zero\nneedle one\n", "root");
  std::string grow = commit_file(repo.path(), "a.txt",
                                 "zero\nneedle one\nx\n\tNEEDLE two and needle three\n", "grow");
  // Removing occurrences is no introduction, so this commit must be absent from the result.
  commit_file(repo.path(), "a.txt", "zero\nneedle one\n", "shrink");
  commit_file(repo.path(), "b.txt", "no match\n", "unrelated");

  // The line ending after the query is dropped; otherwise "needle one" would not match.
  Json matches = search(repo, {{"query", "needle\r\n"}});
  ASSERT_EQ(matches.size(), 2u) << matches.dump();
  EXPECT_EQ(matches[0]["commit_hash"], root_commit);
  EXPECT_EQ(matches[0]["summary"], "root");
  EXPECT_EQ(matches[0]["file"], "a.txt");
  EXPECT_EQ(matches[0]["old_file"], nullptr);
  EXPECT_EQ(matches[0]["line_number"], 2);
  EXPECT_EQ(matches[0]["line"], "needle one");
  EXPECT_EQ(matches[0]["matches_added"], 1);
  EXPECT_EQ(matches[1]["commit_hash"], grow);
  EXPECT_EQ(matches[1]["line_number"], 4);
  EXPECT_EQ(matches[1]["line"], "NEEDLE two and needle three");
  EXPECT_EQ(matches[1]["matches_added"], 2);
  EXPECT_EQ(matches[1]["author_email"], "test@quarn.invalid");
  EXPECT_EQ(matches[1]["short_hash"], grow.substr(0, 7));

  Json exact = search(repo, {{"query", "NEEDLE"}, {"caseSensitive", true}});
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0]["commit_hash"], grow);
  // A limit of 0 is raised to 1, so one of the two matches is returned.
  EXPECT_EQ(search(repo, {{"query", "needle"}, {"limit", 0}}).size(), 1u);
}

TEST(CodeSearch, RenamesAndMovesAreNotIntroductions) {
  auto repo = make_repo();
  commit_file(repo.path(), "old.txt", "alpha\nbeta needle\ngamma\n", "add");
  run_git_in(repo.path(), {"mv", "old.txt", "new.txt"});
  run_git_in(repo.path(), {"commit", "-q", "-m", "rename"});
  // The moved line may appear as added in the diff, but the file holds the needle once before and
  // once after. Comparing the counts is what keeps this commit out.
  commit_file(repo.path(), "new.txt", "beta needle\nalpha\ngamma\n", "move line");
  Json matches = search(repo, {{"query", "needle"}});
  ASSERT_EQ(matches.size(), 1u) << matches.dump();
  EXPECT_EQ(matches[0]["summary"], "add");
}

TEST(CodeSearch, FindsAddedLinesThatStartWithPlusPlus) {
  auto repo = make_repo();
  commit_file(repo.path(), "c.txt", "int a;\n", "root");
  // In the diff this line reads "+++counter;", which looks like the header naming the new file.
  std::string added = commit_file(repo.path(), "c.txt", "int a;\n++counter;\n", "increment");
  Json matches = search(repo, {{"query", "counter"}});
  ASSERT_EQ(matches.size(), 1u) << matches.dump();
  EXPECT_EQ(matches[0]["commit_hash"], added);
  EXPECT_EQ(matches[0]["line_number"], 2);
  EXPECT_EQ(matches[0]["line"], "++counter;");
}

TEST(CodeSearch, MultiLineQueriesCountTheWholeText) {
  auto repo = make_repo();
  commit_file(repo.path(), "m.txt", "first\nsecond\n", "root");
  // The count rises from one to two. The next commit breaks the first pair and lowers it to one
  // again, so it is not reported.
  std::string joined = commit_file(repo.path(), "m.txt", "first\nsecond\nfirst\nsecond\n", "dup");
  commit_file(repo.path(), "m.txt", "first\nother\nfirst\nsecond\n", "edit");
  Json matches = search(repo, {{"query", "\n\nfirst\nsecond\n"}});
  ASSERT_EQ(matches.size(), 2u) << matches.dump();
  EXPECT_EQ(matches[1]["commit_hash"], joined);
  EXPECT_EQ(matches[1]["line_number"], 3);
  EXPECT_EQ(matches[1]["line"], "first");
}

TEST(CodeSearch, SkipsBinaryAndDeletedFiles) {
  auto repo = make_repo();
  // The explicit length keeps the NUL byte, which a plain C string would end at. That byte makes
  // git treat the file as binary, although the needle is in it twice.
  commit_file(repo.path(), "bin.dat", std::string("needle\0", 7) + "needle", "binary");
  commit_file(repo.path(), "keep.txt", "nothing\n", "text");
  run_git_in(repo.path(), {"rm", "-q", "bin.dat"});
  run_git_in(repo.path(), {"commit", "-q", "-m", "remove"});
  EXPECT_TRUE(search(repo, {{"query", "needle"}}).empty());
}

TEST(CodeSearch, NeverStartsAnExternalDiffTool) {
  auto repo = make_repo();
  commit_file(repo.path(), "a.txt", "x\n", "root");
  commit_file(repo.path(), "a.txt", "x\nneedle\n", "add");
  std::string marker = repo.join("ext-diff-ran");
  // The script leaves a file behind when it runs, so the absence of that file proves that git did
  // not call it. It has to be made executable below, or it could not run in any case and the test
  // would prove nothing.
  test::write_file(repo.path(), "ext.sh", "#!/bin/sh\ntouch '" + marker + "'\n");
  run_git_in(repo.path(), {"config", "diff.external", repo.join("ext.sh")});
  // Forced colours would put escape codes around the diff lines, and the added line could no
  // longer be found by its leading plus sign.
  run_git_in(repo.path(), {"config", "color.diff", "always"});
  ::chmod(repo.join("ext.sh").c_str(), 0755);
  Json matches = search(repo, {{"query", "needle"}});
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0]["line_number"], 2);
  EXPECT_FALSE(test::path_exists(marker));
}

TEST(CodeSearch, FallsBackToTheIdWhenDetailsCannotBeRead) {
  auto repo = make_repo();
  // A 0x1F in the subject breaks the details record.
  std::string id = commit_file(repo.path(), "a.txt", "needle\n", "odd\x1fsubject");
  Json matches = search(repo, {{"query", "needle"}});
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0]["commit_hash"], id);
  // The match is kept; the short hash is cut from the full id, and the other details stay empty.
  EXPECT_EQ(matches[0]["short_hash"], id.substr(0, 7));
  EXPECT_EQ(matches[0]["summary"], "");
  EXPECT_EQ(matches[0]["author_name"], "");
  EXPECT_EQ(matches[0]["date"], "");
}

TEST(CodeSearch, AnswersErrorsAndEmptyResults) {
  auto empty = make_repo();
  // A repository without commits has nothing to find, which is an empty list and not an error.
  auto none = invoke_command("search_code_introductions", {{"path", empty.path()}, {"query", "x"}});
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_EQ(*none, Json::array());

  auto repo = make_repo_with_commit();
  auto blank =
      invoke_command("search_code_introductions", {{"path", repo.path()}, {"query", "\r\n \n\t"}});
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error(), "Search text must not be empty.");
}

TEST(CodeSearch, StopsAtOnceForACancelledId) {
  auto repo = make_repo();
  commit_file(repo.path(), "a.txt", "needle\n", "root");
  SearchCancellationState state;
  // The cancel comes before the search has a token, and the state must remember it. Blanks around
  // the id are ignored, but the later "JOB-1" shows that upper and lower case are different ids.
  ASSERT_TRUE(cancel_request(state, "  job-1 ").has_value());
  auto token = make_cancel_token(state, std::string("job-1"));
  auto result = find_code_introductions(repo.path(), "needle", false, 250, token);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Search was cancelled.");
  // Another id is not affected.
  auto other = make_cancel_token(state, std::string("JOB-1"));
  EXPECT_TRUE(find_code_introductions(repo.path(), "needle", false, 250, other).has_value());
}

// Whether this process has a git child whose command line holds `word`.
bool has_git_child_with(std::string_view word) {
  // On Linux each process has a directory here. Processes can end while the loop runs, so an entry
  // whose stat file cannot be read is passed over.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself contain blanks or a closing
    // parenthesis, so the fields after it are found from the last one.
    std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    // Skipping the parenthesis and the blank after it leaves the state letter first and the
    // parent's process id second.
    std::istringstream fields(line.substr(close + 2));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    if (parent != ::getpid()) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    // The arguments are separated by NUL bytes, so the whole file is read into one string and
    // searched across them.
    std::string arguments((std::istreambuf_iterator<char>(cmdline)), {});
    if (arguments.find(word) != std::string::npos) return true;
  }
  return false;
}

// The git found on PATH before any stand-in is put in front of it.
std::string real_git() {
  std::string_view path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  while (true) {
    // When no colon is left, the position is npos and the cut takes the whole rest, so the last
    // directory is tried before the loop gives up and returns the bare name.
    std::size_t colon = path.find(':');
    std::filesystem::path candidate = std::filesystem::path(path.substr(0, colon)) / "git";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string_view::npos) return "git";
    path.remove_prefix(colon + 1);
  }
}

TEST(CodeSearch, ACancelStopsARunningSearch) {
  auto repo = test::make_long_history(50);
  // A file listing that never answers: the search is sure to be waiting on
  // git when the cancel comes, however fast the machine.
  test::StandInProgram git("git",
                           "case \" $* \" in *\" diff-tree \"*) exec sleep 300;; esac\nexec '" +
                               real_git() + "' \"$@\"\n",
                           {.first_on_path = true});
  SearchCancellationState state;
  auto token = make_cancel_token(state, std::string("long"));
  // The flag is shared between the threads, so it is atomic. The result is a plain variable and is
  // read after the join, when the worker can no longer write to it.
  std::atomic<bool> done = false;
  std::expected<std::vector<SearchMatch>, std::string> result;
  std::thread worker([&] {
    result = find_code_introductions(repo.path(), "no such\ntext", true, 250, token);
    done = true;
  });
  // Waiting for the child makes sure the cancel hits a search in progress. The flag ends the wait
  // if the search returns early, so the test fails instead of hanging.
  while (!done && !has_git_child_with("sleep"))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(cancel_request(state, "long").has_value());
  worker.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Search was cancelled.");
  // The stalled child went with the search.
  EXPECT_FALSE(has_git_child_with("sleep"));
}

// Lines of the query that also stand apart elsewhere, in a history long
// enough to be listed in several slices.
TEST(CodeSearch, MultiLineQueriesInLongHistories) {
  auto repo = make_repo();
  std::string stream;
  // Appends one commit to a fast-import stream, which is far quicker than sixty separate commits.
  // Each data block is preceded by its exact length in bytes. The message is the number itself, so
  // a match's summary tells which commit it is.
  auto commit = [&](int number, const std::string& file, const std::string& content) {
    stream += "commit refs/heads/main\nmark :" + std::to_string(number) +
              "\ncommitter T <t@example.com> " + std::to_string(1600000000 + number) +
              " +0000\ndata " + std::to_string(std::to_string(number).size()) + "\n" +
              std::to_string(number) + "\n";
    // The first commit has no parent; each later one names the mark before it, which gives one
    // straight line.
    if (number > 1) stream += "from :" + std::to_string(number - 1) + "\n";
    stream += "M 100644 inline " + file + "\ndata " + std::to_string(content.size()) + "\n" +
              content + "\n";
  };
  // Most commits put a number after "alpha", so both words are there but never as adjacent lines.
  // Commit 3 separates them with "gamma" and commit 30 reverses them. This leaves 20 and 45 as the
  // ones that introduce the text.
  for (int number = 1; number <= 60; ++number) {
    if (number == 3) {
      commit(number, "a.txt", "alpha\ngamma\nbeta\n");
    } else if (number == 20) {
      // The query uses bare newlines, so it must also match a file whose lines end in a carriage
      // return and a newline.
      commit(number, "crlf.txt", "x\r\nalpha\r\nbeta\r\n");
    } else if (number == 30) {
      commit(number, "a.txt", "beta\nalpha\n");
    } else if (number == 45) {
      // Only "beta" is added, yet it completes the text after "alpha".
      commit(number, "a.txt", "beta\nalpha\nbeta\n");
    } else {
      commit(number, "f" + std::to_string(number % 4) + ".txt",
             "alpha " + std::to_string(number) + "\nbeta\n");
    }
  }
  test::fast_import(repo.path(), stream);
  // The import moves the branch but leaves the index and the working tree alone; the reset brings
  // them in line.
  run_git_in(repo.path(), {"reset", "-q", "--hard", "main"});

  Json matches = search(repo, {{"query", "alpha\nbeta"}});
  ASSERT_EQ(matches.size(), 2u) << matches.dump();
  EXPECT_EQ(matches[0]["summary"], "20");
  EXPECT_EQ(matches[0]["file"], "crlf.txt");
  EXPECT_EQ(matches[0]["line_number"], 2);
  EXPECT_EQ(matches[0]["line"], "alpha");
  EXPECT_EQ(matches[1]["summary"], "45");
  EXPECT_EQ(matches[1]["file"], "a.txt");
  EXPECT_EQ(matches[1]["line_number"], 2);
  EXPECT_EQ(matches[1]["matches_added"], 1);
}

}  // namespace
}  // namespace quarn
