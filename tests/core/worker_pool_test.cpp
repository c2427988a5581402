/*
 * Exercises the thread pool and the helpers for work off the calling thread: growth and limits of
 * the pool, waiting for queued jobs, turning exceptions into messages, and answering early when a
 * time limit passes. A Gate holds jobs in place so that a test can count how many run at once.
 * Jobs capture locals of their test by reference, so most tests wait for the pool or let it end
 * before they read results; the work that outlives its time limit owns its shared state instead.
 */
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/concurrency.h"

namespace quarn {
namespace {

// Jobs that wait until a given number of them run at the same time.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  // Jobs inside the gate right now, guarded by the mutex like the other fields; peak keeps the
  // highest value reached.
  int running = 0;
  int peak = 0;
  bool open = false;

  void enter_and_wait() {
    std::unique_lock lock(mutex);
    peak = std::max(peak, ++running);
    // Jobs and the test wait on the same condition variable for different things, so all of them
    // are woken and check for themselves.
    changed.notify_all();
    // Once the gate is open it stays open, so jobs that arrive after release() pass straight
    // through.
    changed.wait(lock, [&] { return open; });
    --running;
  }
  bool wait_for_running(int count) {
    std::unique_lock lock(mutex);
    // The time limit turns a pool with too few threads into a failed check instead of a hang.
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return running >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(WorkerPool, GrowsSoBlockedJobsDoNotQueueBehindEachOther) {
  WorkerPool pool;
  Gate gate;
  for (int i = 0; i < 12; ++i) pool.submit([&] { gate.enter_and_wait(); });
  // None of the 12 jobs can finish before the release, so this count is reached only if each has a
  // thread of its own.
  EXPECT_TRUE(gate.wait_for_running(12));
  gate.release();
  // The gate is declared after the pool and destroyed before it, so no job may still be using it
  // when the test ends.
  pool.wait_idle();
  EXPECT_EQ(gate.peak, 12);
}

TEST(WorkerPool, ThreadLimitQueuesTheRestAndRunsEveryJob) {
  WorkerPool pool(2);
  Gate gate;
  std::atomic<int> finished = 0;
  for (int i = 0; i < 6; ++i)
    pool.submit([&] {
      gate.enter_and_wait();
      ++finished;
    });
  EXPECT_TRUE(gate.wait_for_running(2));
  // Leaves time for a third job to start, which would show if the limit were not kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard lock(gate.mutex);
    EXPECT_EQ(gate.running, 2);
  }
  gate.release();
  pool.wait_idle();
  EXPECT_EQ(finished, 6);
  EXPECT_EQ(gate.peak, 2);
}

TEST(WorkerPool, DestructorWaitsForQueuedJobs) {
  std::atomic<int> finished = 0;
  {
    WorkerPool pool(1);
    // One thread and jobs of 5 ms leave several still queued when the pool is destroyed.
    for (int i = 0; i < 5; ++i)
      pool.submit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++finished;
      });
  }
  EXPECT_EQ(finished, 5);
}

TEST(SideWork, ThrownExceptionBecomesTheCallersMessage) {
  auto answered = start_side_work([]() -> std::expected<int, std::string> { return 3; });
  auto failed = start_side_work([]() -> std::expected<int, std::string> {
    return std::unexpected(std::string("own message"));
  });
  auto thrown = start_side_work(
      []() -> std::expected<int, std::string> { throw std::runtime_error("boom"); });
  // The text "stopped" replaces only a thrown exception; a value or an error that the work
  // returned comes through unchanged.
  EXPECT_EQ(join_side_work(std::move(answered), "stopped").value(), 3);
  EXPECT_EQ(join_side_work(std::move(failed), "stopped").error(), "own message");
  EXPECT_EQ(join_side_work(std::move(thrown), "stopped").error(), "stopped");
}

TEST(BlockingWork, BreakdownBecomesTheCommandsMessage) {
  struct Case {
    const char* name;
    std::string_view context;
    std::function<CommandResult()> body;
    CommandResult expected;
  };
  const Case cases[] = {
      {"answer_passes_through", "Could not load", [] { return CommandResult(Json(3)); }, Json(3)},
      {"own_error_is_not_wrapped", "Could not load",
       [] { return CommandResult(std::unexpected(std::string("own"))); },
       std::unexpected(std::string("own"))},
      {"exception_gets_the_context", "Could not load",
       []() -> CommandResult { throw std::runtime_error("boom"); },
       std::unexpected(std::string("Could not load: boom"))},
      {"empty_context_answers_the_description_alone", "",
       []() -> CommandResult { throw std::runtime_error("boom"); },
       std::unexpected(std::string("boom"))},
      {"non_standard_exception_is_described", "Could not load", []() -> CommandResult { throw 7; },
       std::unexpected(std::string("Could not load: the worker task stopped unexpectedly"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both entry points must give the same result. The 10 s limit is far beyond what these bodies
    // need, so "late" should not appear.
    EXPECT_EQ(run_blocking_work(c.context, c.body), c.expected);
    EXPECT_EQ(run_blocking_work_within(std::chrono::seconds(10), "late", c.context, c.body),
              c.expected);
  }
}

TEST(BlockingWork, OuterLimitAnswersAtOnceWhileTheBodyRunsOn) {
  // The body goes on only once the answer is out, so an answer that waited
  // for the body shows as a body that never saw it.
  std::promise<void> answered;
  std::shared_future<void> answer_out = answered.get_future().share();
  // The body is still running after the call returns, so it holds the promise through a shared
  // pointer and the future by value, not by reference.
  auto finished = std::make_shared<std::promise<bool>>();
  auto body_done = finished->get_future();
  CommandResult answer = run_blocking_work_within(
      std::chrono::milliseconds(50), "too slow", "Could not load",
      [finished, answer_out]() -> CommandResult {
        // True if the answer got out within 10 s. Had the caller waited for the body, this wait
        // would run out and store false.
        finished->set_value(answer_out.wait_for(std::chrono::seconds(10)) ==
                            std::future_status::ready);
        return Json(1);
      });
  answered.set_value();
  EXPECT_EQ(answer, CommandResult(std::unexpected(std::string("too slow"))));
  // The body was not cut short: it still ends on its own.
  ASSERT_EQ(body_done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(body_done.get()) << "the answer waited for the body";
}

// What a worker's thread-local state frees at its end (a libcurl handle, TLS
// state) is freed before the pool is gone, never while the process exits.
std::atomic<int> thread_states_freed = 0;
struct SlowThreadState {
  // The pause makes the cleanup slow enough that a pool which does not wait for its threads would
  // be gone before the count goes up.
  ~SlowThreadState() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++thread_states_freed;
  }
};

TEST(WorkerPool, EveryWorkerHasEndedWhenThePoolIsGone) {
  // The counter is global, so an earlier run of this test in the same process would leave it above
  // zero.
  thread_states_freed = 0;
  // A worker that is free again may take a later job, so the states to free
  // are one per thread that ran a job, not one per job.
  std::set<std::thread::id> threads;
  {
    WorkerPool pool;
    std::atomic<int> ran = 0;
    std::mutex guard;
    for (int i = 0; i < 4; ++i) {
      pool.submit([&] {
        // Built when a thread runs its first job and destroyed when that thread ends, so a reused
        // worker adds one state only.
        thread_local SlowThreadState state;
        (void)state;
        {
          std::lock_guard lock(guard);
          threads.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++ran;
      });
    }
    // ran and guard are destroyed before the pool, so the jobs must be done with them by the end
    // of the block.
    pool.wait_idle();
    EXPECT_EQ(ran, 4);
  }
  EXPECT_GE(threads.size(), 1U);
  EXPECT_EQ(thread_states_freed, static_cast<int>(threads.size()));
}

TEST(SideBySide, RunsEveryIndexAFewAtATime) {
  // More than two full rounds plus a remainder, so indexes have to wait for a free place and the
  // count does not divide evenly.
  const std::size_t count = side_by_side_limit * 2 + 3;
  std::vector<std::atomic<int>> calls(count);
  std::atomic<std::size_t> running = 0;
  std::atomic<std::size_t> peak = 0;
  run_side_by_side(count, [&](std::size_t index) {
    std::size_t now = ++running;
    std::size_t seen = peak.load();
    // Raises peak without losing a higher value from another thread. With now 3 and seen 2, if
    // another thread has stored 4 the exchange fails, loads 4 into seen, and the loop stops.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ++calls[index];
    --running;
  });
  // The counts are read with no further waiting, so run_side_by_side must not return before its
  // last call has ended.
  for (std::size_t index = 0; index < count; ++index) EXPECT_EQ(calls[index], 1) << index;
  EXPECT_LE(peak, side_by_side_limit);
}

}  // namespace
}  // namespace quarn
