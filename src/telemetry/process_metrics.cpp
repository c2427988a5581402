/*
 * Measures a process's CPU use and resident memory from /proc and passes them on as telemetry
 * records at a fixed interval. The worker loop wakes the sampler, which decides whether a reading
 * counts and takes it from the reader. The reader keeps the tick count and time of its last
 * successful refresh, so each CPU figure is an average over the time since then.
 */
#include "telemetry/process_metrics.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/files.h"

namespace quarn {
namespace {

// utime plus stime, in clock ticks, from /proc/<pid>/stat. The command name
// in parentheses may hold blanks and parentheses itself, so the fields are
// counted from the last ')'.
std::optional<std::uint64_t> cpu_ticks_of(const std::string& stat) {
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::size_t at = close + 1;
  std::uint64_t total = 0;
  // Fields after the name start at the state, field 3; utime and stime are 14 and 15.
  for (int field = 3; field <= 15; ++field) {
    while (at < stat.size() && stat[at] == ' ') ++at;
    std::size_t end = stat.find(' ', at);
    if (end == std::string::npos) end = stat.size();
    // With utime 250 and stime 50 the total is 300. A line that ends early leaves an empty
    // substring here, on which stoull throws, so the result is nullopt rather than a partial sum.
    if (field >= 14) {
      try {
        total += std::stoull(stat.substr(at, end - at));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    at = end;
  }
  return total;
}

std::optional<std::uint64_t> resident_pages_of(const std::string& statm) {
  std::size_t space = statm.find(' ');
  if (space == std::string::npos) return std::nullopt;
  try {
    // stoull stops at the first non-digit, so "5000 1200 300" gives 1200.
    return std::stoull(statm.substr(space + 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

ProcessInfoReader::ProcessInfoReader(pid_t pid) : pid_(pid) {}

std::optional<ProcessSample> ProcessInfoReader::refresh() {
  const std::string folder = "/proc/" + std::to_string(pid_) + "/";
  auto stat = read_whole_file(folder + "stat");
  auto statm = read_whole_file(folder + "statm");
  if (!stat || !statm) return std::nullopt;
  auto ticks = cpu_ticks_of(*stat);
  auto pages = resident_pages_of(*statm);
  if (!ticks || !pages) return std::nullopt;

  auto now = std::chrono::steady_clock::now();
  ProcessSample sample;
  sample.resident_bytes = *pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // Keeps the division from a zero interval and the unsigned subtraction from wrapping.
  if (last_cpu_ticks_ && now > last_time_ && *ticks >= *last_cpu_ticks_) {
    double cpu_seconds = static_cast<double>(*ticks - *last_cpu_ticks_) /
                         static_cast<double>(::sysconf(_SC_CLK_TCK));
    double wall_seconds = std::chrono::duration<double>(now - last_time_).count();
    // Percent of one CPU: 150 ticks at 100 per second over one second give 150.
    sample.cpu_percent = static_cast<float>(cpu_seconds / wall_seconds * 100.0);
  }
  // Reached only when both files were read and parsed; after a failed refresh the next figure
  // spans the longer gap.
  last_cpu_ticks_ = *ticks;
  last_time_ = now;
  return sample;
}

// 100 for each CPU the caller may run on: with four, a reading of 150 becomes a share of 0.375.
double process_cpu_divisor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 100.0;
  int count = CPU_COUNT(&set);
  return count > 0 ? 100.0 * count : 100.0;
}

double process_cpu_share(double cpu_percent, double divisor) {
  return std::clamp(cpu_percent / divisor, 0.0, 1.0);
}

std::optional<TelemetryMetricsRecord> ProcessMetricsSampler::wake(bool telemetry_enabled) {
  if (!telemetry_enabled) {
    // Makes the first sample after re-enabling a discarded one, since it would average in the
    // disabled time.
    primed_ = false;
    return std::nullopt;
  }
  auto sample = reader_.refresh();
  if (!sample) return std::nullopt;
  // The CPU reading covers the time since the previous refresh, which may
  // lie before the stretch began; the first sample only sets its start.
  if (!primed_) {
    primed_ = true;
    return std::nullopt;
  }
  return TelemetryMetricsRecord{process_cpu_share(sample->cpu_percent, divisor_),
                                sample->resident_bytes};
}

void run_process_metrics_worker(TelemetrySender sender, const std::atomic<bool>& telemetry_enabled,
                                std::chrono::milliseconds interval, std::stop_token stop) {
  ProcessMetricsSampler sampler(::getpid(), process_cpu_divisor());
  std::mutex mutex;
  std::condition_variable_any woken;
  while (true) {
    {
      std::unique_lock lock(mutex);
      // The predicate is never true, so a spurious wakeup doesn't shorten the interval; only a
      // stop request ends the wait early.
      if (woken.wait_for(lock, stop, interval, [] { return false; }) || stop.stop_requested())
        return;
    }
    if (auto record = sampler.wake(telemetry_enabled.load(std::memory_order_relaxed)))
      sender.try_send(*record);
  }
}

}  // namespace quarn
