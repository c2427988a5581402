#include "git/runner/long_runs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include "support/git_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::ScopedEnv;
using test::StandInProgram;
using test::TempDir;

// Cancellable runs in a private TMPDIR, so leftovers are visible.
class CancellableRun : public ::testing::Test {
 protected:
  // The private directory keeps files of other processes out of the count. tmp_ is declared before
  // env_, so it is destroyed after it.
  CancellableRun() { env_.set("TMPDIR", tmp_.path()); }
  // The runner's output files left behind.
  std::vector<std::string> output_files() const {
    return test::names_starting_with(tmp_.path(), "pelvark_search_");
  }
  TempDir tmp_;
  ScopedEnv env_;
  SearchCancellationState state_;
};

TEST_F(CancellableRun, WithoutTokenItIsAPlainRunWithTheCallersContext) {
  auto repo = test::make_repo_with_commit();
  auto ok = run_git_cancellable(repo.path(), {"log", "--format=%s"}, std::nullopt);
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(*ok, "initial\n");
  // The fourth argument takes the place of the usual "Git command failed" at the head of the
  // message.
  auto failed = run_git_cancellable(repo.path(), {"log", "no-such-rev"}, std::nullopt, "Search");
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("Search: fatal: ambiguous argument 'no-such-rev'"))
      << failed.error();
  EXPECT_TRUE(output_files().empty());
}

TEST_F(CancellableRun, OutputGoesToPrivateNumberedFilesThatAreRemoved) {
  StandInProgram git(
      "git",
      "cd \"$TMPDIR\" && for f in pelvark_search_*; do printf '%s %s\\n' \"$f\" \"$(stat -c %a "
      "\"$f\")\"; "
      "done\n",
      {.first_on_path = true});
  auto first = run_git_cancellable("/", {}, std::nullopt);
  auto second = run_git_cancellable("/", {}, std::nullopt);
  ASSERT_TRUE(first.has_value() && second.has_value());
  // The first name must carry this process's id, and \1 demands the same run number in both names,
  // as in _7.err and _7.out. Mode 600 means only the owner can read or write them.
  std::regex listing("pelvark_search_" + std::to_string(::getpid()) +
                     "_([0-9]+)\\.err 600\npelvark_search_[0-9]+_\\1\\.out 600\n");
  std::smatch first_match;
  std::smatch second_match;
  ASSERT_TRUE(std::regex_match(*first, first_match, listing)) << *first;
  ASSERT_TRUE(std::regex_match(*second, second_match, listing)) << *second;
  // Runs in one process share its id, so only the number keeps their files apart.
  EXPECT_NE(first_match[1], second_match[1]);
  EXPECT_TRUE(output_files().empty());
}

TEST_F(CancellableRun, AnEmptyTmpdirMeansTheSystemDirectory) {
  env_.set("TMPDIR", "");
  // Descriptor 1 of the shell is the output file itself, so the link in /proc reveals where it was
  // created.
  StandInProgram git("git", "printf '%s' \"$(readlink /proc/$$/fd/1)\"\n", {.first_on_path = true});
  auto output = run_git_cancellable("/", {}, std::nullopt);
  ASSERT_TRUE(output.has_value());
  EXPECT_TRUE(output->starts_with("/tmp/pelvark_search_")) << *output;
}

TEST_F(CancellableRun, AlreadyCancelledStartsNothing) {
  ScopedEnv no_git;
  // No git can be found on this PATH. Had the run tried to start one, the error would be the start
  // failure, not the cancellation.
  no_git.set("PATH", tmp_.path());
  ASSERT_TRUE(cancel_request(state_, "req"));
  auto output = run_git_cancellable("/", {"status"}, make_cancel_token(state_, std::string("req")));
  EXPECT_EQ(output.error(), "Search was cancelled.");
  EXPECT_TRUE(output_files().empty());
}

TEST_F(CancellableRun, CancellingKillsALongRunAndLeavesNoFiles) {
  // exec turns the shell into the sleep, so the process that gets killed is the one that would
  // last. The text printed before it must not come back as a result.
  StandInProgram git("git", "echo partial; exec sleep 60\n", {.first_on_path = true});
  auto token = make_cancel_token(state_, std::string("long"));
  std::expected<std::string, std::string> output;
  auto started = std::chrono::steady_clock::now();
  // The thread writes output, so it is read only after the join.
  std::thread run([&] { output = run_git_cancellable("/", {}, token); });
  // Wait until git has started (its output file exists), then cancel.
  while (output_files().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(cancel_request(state_, "long"));
  run.join();
  // The stand-in would sleep for a minute; only the kill ends it this soon.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(output.error(), "Search was cancelled.");
  EXPECT_TRUE(output_files().empty());
}

TEST_F(CancellableRun, StartFailureRemovesTheFiles) {
  ScopedEnv no_git;
  no_git.set("PATH", tmp_.path() + "/missing");
  auto output = run_git_cancellable("/", {"status"}, std::nullopt);
  EXPECT_EQ(output.error(),
            "Could not start Git. Is Git installed? No such file or directory (os error 2)");
  EXPECT_TRUE(output_files().empty());
}

TEST_F(CancellableRun, MissingTemporaryDirectory) {
  env_.set("TMPDIR", tmp_.join("missing"));
  auto output = run_git_cancellable("/", {"status"}, std::nullopt);
  // The system text is the same as for a missing git; only the leading words tell the two failures
  // apart.
  EXPECT_EQ(output.error(),
            "Could not create Git output file: No such file or directory (os error 2)");
}

TEST(PathChunks, SplitsByCountedBytes) {
  // Each path counts its length plus one, here 10. A chunk holds up to 8000, so 800 paths fit, and
  // 3000 split into three full chunks and a rest of 600.
  std::vector<std::string> paths(3000, "123456789");
  std::vector<std::size_t> sizes;
  for (auto batch : split_path_chunks(paths)) sizes.push_back(batch.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{800, 800, 800, 600}));

  // "a" counts 2 and cannot share a chunk with the 9001 that follows. A path over the limit by
  // itself is still passed on, in a chunk of its own, not dropped or refused.
  std::vector<std::string> mixed{"a", std::string(9000, 'x'), "b", std::string(7998, 'y')};
  sizes.clear();
  for (auto batch : split_path_chunks(mixed)) sizes.push_back(batch.size());
  // 9000 alone; "b" (2) + 7998 + 1 = 8001 is over the limit.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 1, 1}));
  // 2 + 7998 is exactly 8000, so the limit itself still fits.
  std::vector<std::string> exact{"b", std::string(7997, 'y')};
  EXPECT_EQ(split_path_chunks(exact).size(), 1U);
  EXPECT_TRUE(split_path_chunks({}).empty());
}

TEST(PathChunks, ArgumentsOfEachChunk) {
  // Parentheses enclose one run and brackets one argument, so the joined output shows where each
  // chunk begins and that the outputs follow in order.
  StandInProgram git("git",
                     "printf '('; for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf ')'\n",
                     {.first_on_path = true});
  // "-rf" counts 4, the long path 7997: together over the limit.
  std::vector<std::string> paths{"-rf", std::string(7996, 'p'), "c"};
  // "c" counts 2 and joins the long path at 7999. The fixed arguments are repeated in each run,
  // and "--" keeps "-rf" a path instead of an option.
  auto output = run_git_in_path_chunks("/r", {"add", "-A"}, paths);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output,
            "([-C][/r][--literal-pathspecs][add][-A][--][-rf])([-C][/r][--literal-"
            "pathspecs][add][-A][--][" +
                std::string(7996, 'p') + "][c])");
  // An empty list has no chunks, yet git still runs once, without "--" and without paths.
  EXPECT_EQ(run_git_in_path_chunks("/r", {"status"}, {}).value(),
            "([-C][/r][--literal-pathspecs][status])");
}

TEST(PathChunks, AFailingChunkStopsTheRest) {
  TempDir log;
  // Each run appends one line to the log, so the number of lines is the number of runs, including
  // the one that fails.
  StandInProgram git(
      "git",
      "echo \"$*\" >> '" + log.join("runs") +
          "'\ncase \"$*\" in *second*) echo 'fatal: batch two' >&2; exit 1;; esac\necho ok\n",
      {.first_on_path = true});
  // Batches: the a's; "second" with the b's; the c's.
  std::vector<std::string> paths{std::string(7995, 'a'), "second", std::string(7000, 'b'),
                                 std::string(7000, 'c')};
  // The a's count 7996 and "second" 7, together 8003, so a new batch starts. It reaches 7008 with
  // the b's, and the c's no longer fit.
  auto output = run_git_in_path_chunks("/r", {"add"}, paths);
  // The first batch had succeeded and printed "ok", but the caller gets only the error of the
  // batch that failed.
  EXPECT_EQ(output.error(), "Git command failed: fatal: batch two");
  auto runs = test::read_file(log.join("runs"));
  EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 2);
}

TEST(PathChunks, PathsAreLiteralNotPatterns) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "[draft].md", "draft\n");
  test::write_file(repo.path(), "d.md", "d\n");
  test::write_file(repo.path(), "*", "star\n");
  test::write_file(repo.path(), "x.txt", "x\n");
  // Read as patterns, "[draft].md" would match d.md and "*" would match every file here. d.md and
  // x.txt exist to show up in the index if that happens.
  ASSERT_TRUE(run_git_in_path_chunks(repo.path(), {"add"}, {"[draft].md", "*"}));
  EXPECT_EQ(test::run_git_in(repo.path(), {"diff", "--cached", "--name-only"}), "*\n[draft].md\n");
}

TEST(JoinGitWorker, ResultsAndCrashes) {
  // A worker's value or error passes through the join unchanged.
  auto value = std::async(std::launch::async, [] { return std::expected<int, std::string>(7); });
  EXPECT_EQ(join_git_worker<int>("branch", std::move(value)).value(), 7);
  auto error = std::async(std::launch::async, [] {
    return std::expected<int, std::string>(std::unexpected("Git command failed: x"));
  });
  EXPECT_EQ(join_git_worker<int>("tag", std::move(error)).error(), "Git command failed: x");
  auto crash = std::async(std::launch::async, []() -> std::expected<int, std::string> {
    throw std::runtime_error("boom");
  });
  // An exception in the worker does not escape from the join. It becomes an error that names the
  // worker, and its own text, "boom", is left out.
  EXPECT_EQ(join_git_worker<int>("stash", std::move(crash)).error(),
            "The stash Git worker stopped unexpectedly.");
}

}  // namespace
}  // namespace quarn
