#include "telemetry/process_metrics.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <thread>

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(ProcessMetrics, CpuShareIsPerAvailableCpuAndClamped) {
  struct Case {
    double percent;
    double divisor;
    double share;
  } cases[] = {{150, 400, 0.375}, {400, 400, 1}, {450, 400, 1}, {50, 100, 0.5},
               {100, 100, 1},     {250, 100, 1}, {0, 400, 0},   {-3, 400, 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(process_cpu_share(c.percent, c.divisor), c.share) << c.percent;
  EXPECT_GE(process_cpu_divisor(), 100.0);
  EXPECT_EQ(std::fmod(process_cpu_divisor(), 100.0), 0.0);
}

TEST(ProcessMetrics, ReaderGivesResidentMemoryAndCpuSinceTheLastRefresh) {
  ProcessInfoReader reader(::getpid());
  auto first = reader.refresh();
  ASSERT_TRUE(first.has_value());
  EXPECT_GT(first->resident_bytes, 1024u * 1024u);
  EXPECT_EQ(first->cpu_percent, 0.0f);
  // Spin until the process has used half a second of CPU: the reading is
  // that CPU time over the wall time it took, whatever else the machine
  // runs meanwhile.
  auto cpu_now = [] {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
  };
  const double cpu_start = cpu_now();
  const auto wall_start = std::chrono::steady_clock::now();
  volatile std::uint64_t spins = 0;
  while (cpu_now() - cpu_start < 0.5) spins = spins + 1;
  auto second = reader.refresh();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double expected = (cpu_now() - cpu_start) / wall * 100.0;
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(second->cpu_percent, 0.0f);
  // Clock ticks are 10 ms: within a few ticks of half a second.
  EXPECT_NEAR(second->cpu_percent, expected, 0.1 * expected + 5.0);

  EXPECT_FALSE(ProcessInfoReader(-1).refresh().has_value());
}

TEST(ProcessMetrics, FirstSampleOfEveryStretchIsHeldBack) {
  ProcessMetricsSampler sampler(::getpid(), 100.0);
  EXPECT_FALSE(sampler.wake(false));
  EXPECT_FALSE(sampler.wake(true));
  auto record = sampler.wake(true);
  ASSERT_TRUE(record.has_value());
  EXPECT_GE(record->cpu_share, 0.0);
  EXPECT_LE(record->cpu_share, 1.0);
  EXPECT_GT(record->memory_bytes, 0u);
  EXPECT_TRUE(sampler.wake(true));
  // Off and on again within one interval: a new stretch, one sample unsent.
  EXPECT_FALSE(sampler.wake(false));
  EXPECT_FALSE(sampler.wake(true));
  EXPECT_TRUE(sampler.wake(true));

  ProcessMetricsSampler gone(-1, 100.0);
  EXPECT_FALSE(gone.wake(true));
  EXPECT_FALSE(gone.wake(true));
}

TEST(ProcessMetrics, WorkerSendsOnlyWhileTelemetryIsOn) {
  auto [sender, receiver] = make_telemetry_queue();
  std::atomic<bool> enabled{false};
  std::jthread worker([&sender, &enabled](std::stop_token stop) {
    run_process_metrics_worker(sender, enabled, 10ms, stop);
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(receiver.try_receive().has_value());

  enabled = true;
  std::optional<TelemetryRecord> record;
  for (int wait = 0; wait < 300 && !record; ++wait) {
    std::this_thread::sleep_for(10ms);
    record = receiver.try_receive();
  }
  ASSERT_TRUE(record.has_value());
  EXPECT_GT(std::get<TelemetryMetricsRecord>(*record).memory_bytes, 0u);
  worker.request_stop();
}

}  // namespace
}  // namespace quarn
