#include "telemetry/process_metrics.h"

#include <gtest/gtest.h>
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
  // Half a second of spinning is close to 100 % of one CPU.
  auto until = std::chrono::steady_clock::now() + 500ms;
  volatile std::uint64_t spins = 0;
  while (std::chrono::steady_clock::now() < until) spins = spins + 1;
  auto second = reader.refresh();
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(second->cpu_percent, 40.0f);
  EXPECT_LT(second->cpu_percent, 150.0f);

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
