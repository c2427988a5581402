// File history: the record reader on recorded bytes, the batched file
// listing against single runs, and whole histories of real repositories.
#include "git/history/file_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/inspect_fixture.h"

namespace quarn {
namespace {

using namespace std::string_literals;
using test::commit_file;
using test::invoke_command;
using test::make_repo;
using test::run_git_in;

TEST(NormalizeRepoPath, TurnsBackslashesAndTrimsOnlySlashes) {
  // Backslashes become slashes first, so that those at either end are then trimmed like any other
  // slash.
  EXPECT_EQ(normalize_repo_path("\\src\\lib\\"), "src/lib");
  EXPECT_EQ(normalize_repo_path("//a/b//"), "a/b");
  // Blanks may be part of a file's name, so they stay.
  EXPECT_EQ(normalize_repo_path(" a "), " a ");
  EXPECT_EQ(normalize_repo_path("///"), "");
}

TEST(FileHistoryRecords, ReadsEightFieldsPerRecord) {
  std::string hash(40, 'a');
  std::string parent(40, 'b');
  // The fields are parted by \x1f and the record is closed by \x1e. The literals are split after
  // each \x1f because a hex escape takes in every hex digit that follows: the A of Ann would
  // otherwise become part of it. The empty ref and the doubled blank between the parents are there
  // to be skipped.
  std::string output = "\n" + hash + "\x1f" + "aaaaaaa\x1f" + "Ann\x1f" + "ann@x\x1f" +
                       "2026-01-01T00:00:00+00:00\x1f" + "HEAD -> main, , tag: v1\x1f" + parent +
                       "  " + parent + "\x1f" + " subject with blanks \x1e\n";
  // Doubling the text puts newlines between the records, which must not end up in the second hash.
  auto commits = parse_file_history_records(output + output);
  ASSERT_TRUE(commits.has_value()) << commits.error();
  ASSERT_EQ(commits->size(), 2u);
  const CommitInfo& commit = commits->front();
  EXPECT_EQ(commit.hash, hash);
  EXPECT_EQ(commit.author_email, "ann@x");
  EXPECT_EQ(commit.refs, (std::vector<std::string>{"HEAD -> main", "tag: v1"}));
  EXPECT_EQ(commit.parents, (std::vector<std::string>{parent, parent}));
  // Only the whole record is trimmed, so the subject's final blank goes.
  EXPECT_EQ(commit.summary, " subject with blanks");
  // Pieces with nothing but white space are passed over, so this is an empty history and not a
  // malformed record.
  EXPECT_TRUE(parse_file_history_records(" \n\x1e\n")->empty());
}

TEST(FileHistoryRecords, RefusesARecordWithAnotherFieldCount) {
  auto commits = parse_file_history_records(
      "a\x1f"
      "b\x1f"
      "c\x1e");
  ASSERT_FALSE(commits.has_value());
  // The message quotes the refused record without its closing separator.
  EXPECT_EQ(commits.error(),
            "Unexpected Git log entry: a\x1f"
            "b\x1f"
            "c");
  // The subject itself holds a separator, which makes nine fields. The record is refused; the
  // surplus is not joined back to the subject.
  auto extra = parse_file_history_records(
      "1\x1f"
      "2\x1f"
      "3\x1f"
      "4\x1f"
      "5\x1f"
      "6\x1f"
      "7\x1f"
      "sub\x1fject\x1e");
  ASSERT_FALSE(extra.has_value());
  EXPECT_TRUE(extra.error().starts_with("Unexpected Git log entry: 1"));
}

TEST(CommitFileLister, AnswersWhatSingleRunsAnswer) {
  auto repo = make_repo();
  commit_file(repo.path(), "a.txt", "a\n", "root");
  commit_file(repo.path(), "dir/b.txt", "b\n", "b");
  run_git_in(repo.path(), {"mv", "a.txt", "renamed.txt"});
  run_git_in(repo.path(), {"commit", "-q", "-m", "rename"});
  // HEAD~1 is the commit before the rename, so the two branches diverge and the merge makes a
  // commit of its own.
  run_git_in(repo.path(), {"checkout", "-q", "-b", "side", "HEAD~1"});
  commit_file(repo.path(), "side.txt", "s\n", "side");
  run_git_in(repo.path(), {"checkout", "-q", "main"});
  run_git_in(repo.path(), {"merge", "-q", "--no-edit", "side"});
  // An empty commit has no files to list, so its answer must end without taking the next commit's.
  run_git_in(repo.path(), {"commit", "-q", "--allow-empty", "-m", "empty"});

  // One lister serves all the ids in turn, so an answer not read to its end would show up as a
  // wrong list for the next id.
  CommitFileLister lister(repo.path());
  std::string ids = run_git_in(repo.path(), {"rev-list", "--all"});
  std::size_t listed = 0;
  for (std::size_t start = 0; start < ids.size(); start = ids.find('\n', start) + 1) {
    std::string id = ids.substr(start, ids.find('\n', start) - start);
    auto batched = lister.list(id);
    auto single = list_commit_files(repo.path(), id);
    ASSERT_TRUE(batched.has_value()) << batched.error();
    ASSERT_TRUE(single.has_value()) << single.error();
    EXPECT_EQ(Json(*batched), Json(*single)) << id;
    ++listed;
  }
  // root, b, rename, side, the merge and the empty commit make six.
  EXPECT_EQ(listed, 6u);

  // A cancelled walk's lister answers the cancel without starting git again
  // (here git could not even be found).
  CommitFileLister idle(repo.path());
  // With an empty folder as PATH, an attempt to start git would fail with a different message, so
  // the cancel text below shows that none was made.
  test::TempDir no_programs;
  test::ScopedEnv env;
  env.set("PATH", no_programs.path());
  // The first 40 characters of the listing are its first id.
  auto stopped = idle.list(ids.substr(0, 40), []() -> std::expected<void, std::string> {
    return std::unexpected("Search was cancelled."s);
  });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), "Search was cancelled.");
}

// Takes args by value so that the path can be added without touching the caller's object. On an
// error it records a failure but doesn't stop the test: the caller goes on with an empty array.
Json history(const test::TestRepo& repo, Json args) {
  args["path"] = repo.path();
  auto answer = invoke_command("list_file_history", args);
  if (!answer) ADD_FAILURE() << answer.error();
  return answer.value_or(Json::array());
}

std::vector<std::string> summaries(const Json& entries) {
  std::vector<std::string> result;
  for (const Json& entry : entries) result.push_back(entry["summary"]);
  return result;
}

TEST(FileHistory, FollowsRenamesAndMarksTheWorkingVersion) {
  auto repo = make_repo();
  commit_file(repo.path(), "old.txt", "one\ntwo\nthree\nfour\n", "create");
  commit_file(repo.path(), "other.txt", "x\n", "unrelated");
  run_git_in(repo.path(), {"mv", "old.txt", "new.txt"});
  // Four of the five lines are the old ones, so git still sees the move as a rename and the
  // history goes on under the old name.
  test::write_file(repo.path(), "new.txt", "one\ntwo\nthree\nfour\nfive\n");
  run_git_in(repo.path(), {"add", "-A"});
  run_git_in(repo.path(), {"commit", "-q", "-m", "move"});

  Json entries = history(repo, {{"file", "new.txt"}, {"requestId", "h1"}});
  EXPECT_EQ(summaries(entries), (std::vector<std::string>{"move", "create"}));
  ASSERT_EQ(entries.size(), 2u);
  // Only the newest version equals the file on disk; the older one lacks the fifth line.
  EXPECT_EQ(entries[0]["matches_working_tree"], true);
  EXPECT_EQ(entries[1]["matches_working_tree"], false);
  EXPECT_EQ(entries[0]["files"][0]["status"], "renamed");
  EXPECT_EQ(entries[0]["files"][0]["old_path"], "old.txt");
  // The mark is the last of an entry's eleven keys, so this check depends on the order in which
  // they are written.
  EXPECT_EQ(entries[0].back(), true);
  EXPECT_EQ(entries[0].size(), 11u);

  test::write_file(repo.path(), "new.txt", "edited\n");
  // Once the file is edited, removed or replaced by a link, the newest version no longer matches.
  // Each case gives false, not an error.
  EXPECT_EQ(history(repo, {{"file", "new.txt"}})[0]["matches_working_tree"], false);
  ::unlink(repo.join("new.txt").c_str());
  EXPECT_EQ(history(repo, {{"file", "new.txt"}})[0]["matches_working_tree"], false);
  ASSERT_EQ(::symlink("other.txt", repo.join("new.txt").c_str()), 0);
  EXPECT_EQ(history(repo, {{"file", "new.txt"}})[0]["matches_working_tree"], false);
}

// Ref names may hold commas: "tag: v1,v2" and "a,b" are one ref each, as in
// the commit list.
TEST(FileHistory, ReadsDecorationsAsTheCommitListDoes) {
  auto repo = make_repo();
  commit_file(repo.path(), "a.txt", "1\n", "one");
  run_git_in(repo.path(), {"branch", "a,b"});
  run_git_in(repo.path(), {"tag", "v1,v2"});
  Json entries = history(repo, {{"file", "a.txt"}});
  auto commits = invoke_command("list_commits", {{"path", repo.path()}});
  ASSERT_TRUE(commits.has_value()) << commits.error();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["refs"], Json::array({"HEAD -> main", "tag: v1,v2", "a,b"}));
  // Both commands must split the same decorations alike, so the history is also held against the
  // commit list itself.
  EXPECT_EQ(entries[0]["refs"], (*commits)[0]["refs"]);
}

TEST(FileHistory, ListsFoldersThatOnlyTheIndexStillHas) {
  auto repo = make_repo();
  commit_file(repo.path(), "lib/a.txt", "a\n", "a");
  commit_file(repo.path(), "lib/b.txt", "b\n", "b");
  commit_file(repo.path(), "top.txt", "t\n", "top");
  // Removed from the disk only: the commits and the index still hold both files, so the name has
  // to be recognised as a folder without looking at the disk.
  std::filesystem::remove_all(repo.join("lib"));
  for (std::string folder : {"lib", "lib/"}) {
    Json entries = history(repo, {{"file", folder}});
    EXPECT_EQ(summaries(entries), (std::vector<std::string>{"b", "a"})) << folder;
    for (const Json& entry : entries) EXPECT_EQ(entry["matches_working_tree"], false);
  }
  // Recognised as the folder, but handed to git as given, where it names
  // nothing.
  EXPECT_EQ(history(repo, {{"file", "\\lib\\"}}), Json::array());
}

TEST(FileHistory, AppliesTheLimitAndListsMergesWithoutFiles) {
  auto repo = test::make_long_history(120);
  // A limit of 0 is raised to 1; it means neither nothing nor no limit.
  EXPECT_EQ(history(repo, {{"file", "f1.txt"}, {"limit", 0}}).size(), 1u);
  // Without a limit the answer stops at 100 of the 120 commits.
  EXPECT_EQ(history(repo, {{"file", "."}}).size(), 100u);
  Json all = history(repo, {{"file", "."}, {"limit", 1000}});
  ASSERT_EQ(all.size(), 120u);
  // The file lists are made several at once; each stays with its commit.
  for (const Json& entry : all) {
    auto single = list_commit_files(repo.path(), entry["hash"].get<std::string>());
    ASSERT_TRUE(single.has_value()) << single.error();
    // The listing made here is written and parsed again, so that both sides are compared as JSON
    // that has been through text.
    EXPECT_EQ(entry["files"], Json::parse(write_json(Json(*single)))) << entry["hash"];
  }

  auto merged = make_repo();
  commit_file(merged.path(), "a.txt", "a\n", "root");
  run_git_in(merged.path(), {"checkout", "-q", "-b", "side"});
  commit_file(merged.path(), "a.txt", "a\nside\n", "side");
  run_git_in(merged.path(), {"checkout", "-q", "main"});
  // The branches change different files, so the merge needs no help.
  commit_file(merged.path(), "b.txt", "b\n", "main");
  run_git_in(merged.path(), {"merge", "-q", "--no-edit", "side"});
  Json entries = history(merged, {{"file", "."}});
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0]["parents"].size(), 2u);
  // The merge is recognised by its two parents and carries an empty array of files; the key is
  // still there.
  EXPECT_EQ(entries[0]["files"], Json::array());
}

TEST(FileHistory, AnswersErrorsAndEmptyHistories) {
  auto empty = make_repo();
  test::TempDir trace_dir;
  const std::string trace = trace_dir.join("trace");
  {
    test::ScopedEnv env;
    // Given an absolute path, GIT_TRACE makes git append each command it runs to that file. The
    // block ends the tracing before the file is read.
    env.set("GIT_TRACE", trace);
    auto none = read_file_history(empty.path(), "missing.txt", std::nullopt, std::nullopt);
    ASSERT_TRUE(none.has_value()) << none.error();
    EXPECT_TRUE(none->empty());
  }
  // Without a commit git's log is never started.
  EXPECT_EQ(test::read_file(trace).find(" log "), std::string::npos);
  auto repo = test::make_repo_with_commit();
  auto refused = invoke_command("list_file_history", {{"path", repo.path()}, {"file", ""}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "File list contains an empty path.");
  // A single blank is a valid path that matches nothing, unlike the empty path refused above.
  EXPECT_EQ(history(repo, {{"file", " "}}), Json::array());
  // A pattern character is a literal path, never a pattern.
  commit_file(repo.path(), "[ab].txt", "x\n", "bracket");
  // As a pattern, [ab].txt would match a.txt, and this commit would then appear in the history
  // below.
  commit_file(repo.path(), "a.txt", "y\n", "plain a");
  EXPECT_EQ(summaries(history(repo, {{"file", "[ab].txt"}})),
            (std::vector<std::string>{"bracket"}));
}

TEST(FileHistory, StopsForACancelledRequest) {
  auto repo = test::make_repo_with_commit();
  SearchCancellationState state;
  // The cancel comes before its job has a token, so the state has to remember the id until one is
  // made for it.
  ASSERT_TRUE(cancel_request(state, "h2").has_value());
  // The id is trimmed before it is looked up, so " h2 " finds the cancel sent for "h2".
  auto token = make_cancel_token(state, std::string(" h2 "));
  auto result = read_file_history(repo.path(), "README.md", std::nullopt, token);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Search was cancelled.");
}

// A request cancelled while its commits' files are still being listed (the
// global search switching files fast) answers the cancel or the whole
// history, and the listings it left behind are given back whole. GCC 12
// once compiled the pool's store of a cancelled listing so that it freed
// the buffer the pool still held, and the program died a few switches later.
TEST(FileHistory, CancellingWhileTheFilesAreListedAnswersCleanly) {
  auto repo = test::make_long_history(300);
  SearchCancellationState state;
  int cancelled = 0;
  for (int round = 0; round < 40; ++round) {
    // Each round has its own id, so a cancel that came too late for one round can't stop the next.
    const std::string id = "switch " + std::to_string(round);
    auto token = make_cancel_token(state, id);
    // The job runs on its own thread and borrows repo and token by reference. That holds because
    // get() waits for it before they go out of scope, and if the assertion below leaves early, the
    // future's destructor waits as well.
    auto running = std::async(std::launch::async,
                              [&] { return read_file_history(repo.path(), ".", 1000u, token); });
    // The delay runs through 0, 4, 8 and so on up to 28 milliseconds, then starts over: round 11
    // waits 3 * 4 = 12. This spreads the cancels over different stages of the work.
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 8 * 4));
    ASSERT_TRUE(cancel_request(state, id).has_value());
    auto result = running.get();
    // A job that finished before its cancel must give all 300 commits; a shortened list would be
    // an error.
    if (result) {
      EXPECT_EQ(result->size(), 300u);
    } else {
      EXPECT_EQ(result.error(), "Search was cancelled.");
      ++cancelled;
    }
  }
  // If every job had finished first, the rounds would have tested nothing.
  EXPECT_GT(cancelled, 0);
}

TEST(FileHistory, ACancelSentEarlyStopsTheNextJobWithThatIdOnce) {
  auto repo = test::make_repo_with_commit();
  // One harness serves all the calls, since a cancel has to be remembered from one command to the
  // next.
  test::CommandHarness harness;
  // Either cancel command serves either job; ids are trimmed.
  ASSERT_EQ(harness.call("cancel_code_search", {{"searchId", "  job 7  "}}).value(), "null");
  Json args{{"path", repo.path()}, {"file", "README.md"}, {"requestId", "job 7"}};
  auto first = harness.call("list_file_history", args);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), "Search was cancelled.");
  // The first call used up the cancel, so the same id works again.
  auto second = harness.call("list_file_history", args);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(Json::parse(*second).size(), 1u);

  // Ids are compared with their case: "Job 7" leaves "job 7" alone. The cancel stays waiting until
  // the search with exactly that id arrives, although the command that sent it belongs to file
  // history.
  ASSERT_EQ(harness.call("cancel_file_history", {{"requestId", "Job 7"}}).value(), "null");
  EXPECT_TRUE(harness.call("list_file_history", args).has_value());
  auto search = harness.call("search_code_introductions",
                             {{"path", repo.path()}, {"query", "x"}, {"searchId", "Job 7"}});
  ASSERT_FALSE(search.has_value());
  EXPECT_EQ(search.error(), "Search was cancelled.");
}

}  // namespace
}  // namespace quarn
