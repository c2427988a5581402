#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/concurrency.h"

namespace quarn {
namespace {

// Jobs that wait until a given number of them run at the same time.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int peak = 0;
  bool open = false;

  void enter_and_wait() {
    std::unique_lock lock(mutex);
    peak = std::max(peak, ++running);
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    --running;
  }
  bool wait_for_running(int count) {
    std::unique_lock lock(mutex);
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
  EXPECT_TRUE(gate.wait_for_running(12));
  gate.release();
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
  EXPECT_EQ(join_side_work(std::move(answered), "stopped").value(), 3);
  EXPECT_EQ(join_side_work(std::move(failed), "stopped").error(), "own message");
  EXPECT_EQ(join_side_work(std::move(thrown), "stopped").error(), "stopped");
}

}  // namespace
}  // namespace quarn
