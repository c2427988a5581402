/*
 * Runs the dispatcher on a small command table and checks which names it takes, on which thread
 * each mode answers, and how errors and exceptions come back. The fixture builds one Dispatcher
 * from the state, a fake shell, a worker pool and the table; each call enters through invoke, and
 * its answer lands in Answers from whichever thread ran the command. The tests read the received
 * list without its lock, so those that start task commands first wait for the expected number of
 * answers.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "core/worker_pool.h"
#include "support/fake_shell.h"

namespace quarn {
namespace {

// The thread hash lets a test tell where the command ran. A count that does not read as u32 leaves
// through QUARN_TRY with the reader's message, so this one command serves both the value and the
// argument error tests.
CommandResult echo_count(CommandContext& call) {
  QUARN_TRY(auto count, read_arg<std::uint32_t>(call, "count"));
  return Json{{"count", count},
              {"thread", std::hash<std::thread::id>{}(std::this_thread::get_id())}};
}

// Quote, newline and backslash in the text would reveal escaping or trimming on the way to the
// answer.
CommandResult fails(CommandContext&) { return std::unexpected(std::string("Could not \"x\"\n\\")); }

CommandResult throws(CommandContext&) { throw std::runtime_error("boom"); }

constexpr std::array test_table{
    CommandEntry{"commit", CommandMode::task, echo_count},
    CommandEntry{"commit_inline", CommandMode::inline_call, echo_count},
    CommandEntry{"fails", CommandMode::task, fails},
    CommandEntry{"throws", CommandMode::task, throws},
    CommandEntry{"throws_inline", CommandMode::inline_call, throws},
};

// Collects answers from any thread and waits for a number of them.
struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Answer> received;

  Responder responder() {
    return [this](Answer answer) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(answer));
      changed.notify_all();
    };
  }
  // Answers that came before the wait count too, as the predicate is tested first. More than count
  // also passes. On a timeout the ASSERT leaves this helper only; the calling test goes on.
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return received.size() >= count; }));
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  AppState state;
  test::FakeShell shell;
  WorkerPool pool;
  // Initialised from the members above, so it must stay declared after them.
  Dispatcher dispatcher{state, shell, pool, test_table};
  Answers answers;

  bool invoke(const std::string& name, Json args = Json::object()) {
    return dispatcher.handle_ipc_invoke(Call{name, std::move(args), false, answers.responder()});
  }
};

TEST_F(DispatcherTest, MatchesOnlyTheExactName) {
  for (const char* name : {"Commit", "commit ", " commit", "comm", "commit_", ""}) {
    EXPECT_FALSE(invoke(name)) << '"' << name << '"';
  }
  // Lets a wrongly queued task finish first, so that a late answer cannot escape the emptiness
  // check.
  pool.wait_idle();
  EXPECT_TRUE(answers.received.empty()) << "an unmatched call must be left for the shell to reject";
  EXPECT_EQ(command_not_found_message("Commit"), "Command Commit not found");
  EXPECT_TRUE(invoke("commit", Json::object({{"count", 1}})));
  answers.wait_for(1);
}

TEST_F(DispatcherTest, InlineCommandsAnswerOnTheCallingThreadBeforeReturning) {
  ASSERT_TRUE(invoke("commit_inline", Json::object({{"count", 3}})));
  // No wait here: the answer must already be present when invoke returns.
  ASSERT_EQ(answers.received.size(), 1u);
  Json value = Json::parse(*answers.received[0]);
  EXPECT_EQ(value["count"], 3);
  EXPECT_EQ(value["thread"], std::hash<std::thread::id>{}(std::this_thread::get_id()));

  ASSERT_TRUE(invoke("commit_inline", Json::object()));
  ASSERT_EQ(answers.received.size(), 2u);
  EXPECT_EQ(answers.received[1].error(),
            "invalid args `count` for command `commit_inline`: command commit_inline missing "
            "required key count");
}

TEST_F(DispatcherTest, TasksAnswerFromTheirWorkerWithErrorsUnchanged) {
  ASSERT_TRUE(invoke("commit", Json::object({{"count", -1}})));
  ASSERT_TRUE(invoke("fails"));
  answers.wait_for(2);
  std::vector<std::string> errors;
  for (auto& answer : answers.received) errors.push_back(answer.error());
  // The two workers may finish in either order; sorted, the capital C comes before the i.
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors[0], "Could not \"x\"\n\\");
  EXPECT_EQ(errors[1],
            "invalid args `count` for command `commit`: invalid value: integer `-1`, expected u32");
}

TEST_F(DispatcherTest, ManyConcurrentCallsAreEachAnsweredOnce) {
  constexpr int calls = 200;
  for (int i = 0; i < calls; ++i) ASSERT_TRUE(invoke("commit", Json::object({{"count", i}})));
  answers.wait_for(calls);
  // wait_for returns at the 200th answer, so a surplus one would only show after the pool is idle.
  pool.wait_idle();
  std::vector<int> counts;
  for (auto& answer : answers.received) counts.push_back(Json::parse(*answer)["count"].get<int>());
  std::sort(counts.begin(), counts.end());
  ASSERT_EQ(counts.size(), static_cast<std::size_t>(calls));
  // Sorted counts must equal their index, 0 to 199; a lost or doubled answer breaks the match.
  for (int i = 0; i < calls; ++i) EXPECT_EQ(counts[i], i);
}

TEST_F(DispatcherTest, AThrowingCommandAnswersWithAMessageAndOthersGoOn) {
  ASSERT_TRUE(invoke("throws"));
  ASSERT_TRUE(invoke("throws_inline"));
  ASSERT_TRUE(invoke("commit", Json::object({{"count", 7}})));
  answers.wait_for(3);
  int failures = 0;
  for (auto& answer : answers.received) {
    if (!answer) {
      ++failures;
      EXPECT_NE(answer.error().find("failed unexpectedly: boom"), std::string::npos);
    }
  }
  EXPECT_EQ(failures, 2);
}

}  // namespace
}  // namespace quarn
