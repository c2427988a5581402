// The sampler of the program's own CPU and memory use. While telemetry is
// on it queues one metrics record per interval; the first sample of every
// stretch of enabled telemetry only sets the starting point of the CPU
// reading and is not sent.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>

#include "telemetry/telemetry_queue.h"

namespace quarn {

struct ProcessSample {
  // Percent of one CPU since the previous refresh; above 100 on several CPUs.
  float cpu_percent = 0;
  std::uint64_t resident_bytes = 0;
};

// Reads one process's CPU time and resident memory from /proc.
class ProcessInfoReader {
 public:
  explicit ProcessInfoReader(pid_t pid);
  // None when the process is gone or its figures cannot be read.
  std::optional<ProcessSample> refresh();

 private:
  pid_t pid_;
  std::optional<std::uint64_t> last_cpu_ticks_;
  std::chrono::steady_clock::time_point last_time_;
};

// 100 times the CPUs the process may run on; 100 when they cannot be counted.
double process_cpu_divisor();
// The share of all those CPUs, held between 0 and 1.
double process_cpu_share(double cpu_percent, double divisor);

// One wake-up of the sampler: a record to send, or none (telemetry off, the
// process not found, or the first sample of a stretch).
class ProcessMetricsSampler {
 public:
  ProcessMetricsSampler(pid_t pid, double divisor) : reader_(pid), divisor_(divisor) {}
  std::optional<TelemetryMetricsRecord> wake(bool telemetry_enabled);

 private:
  ProcessInfoReader reader_;
  double divisor_;
  bool primed_ = false;
};

// Runs until `stop` is requested (never, in the program).
void run_process_metrics_worker(TelemetrySender sender, const std::atomic<bool>& telemetry_enabled,
                                std::chrono::milliseconds interval = std::chrono::seconds(30),
                                std::stop_token stop = {});

}  // namespace quarn
