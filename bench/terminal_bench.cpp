// 100 MB printed in a terminal, delivered to an event sink that takes the
// waiting output 100 times a second (as the desktop's event loop would),
// against the same 100 MB read straight from a bare pseudo-terminal. Prints
// the medians of a few runs, their ratio, the events per run and how far
// the resident memory grew while the terminal ran.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/file_descriptor.h"
#include "core/process.h"
#include "core/shell_handle.h"
#include "terminal/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t total_bytes = 100'000'000;
constexpr int runs = 5;

// Reads the figure from a status line such as "VmRSS:   51200 kB": substr(6) drops the label, and
// stol skips the blanks and stops at the unit, giving 51200. Without such a line the answer is 0.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

class TickingSink final : public quarn::ShellHandle {
 public:
  TickingSink() : ticker_([this] { tick_loop(); }) {}
  ~TickingSink() override {
    // The ticker uses the other members, so it must have ended before they are destroyed; the join
    // can take the rest of a tick.
    stop_ = true;
    ticker_.join();
  }
  std::optional<std::string> desktop_unavailable() const override { return std::nullopt; }
  bool has_window(std::string_view) override { return false; }
  std::expected<void, std::string> window_request(std::string_view,
                                                  quarn::WindowOperation) override {
    return {};
  }
  std::expected<void, std::string> set_badge_count(std::optional<std::uint64_t>) override {
    return {};
  }
  // Runs on the caller's thread, unlike deferred events, and only the exit matters here. The flag
  // is set under the mutex so that wait_for_exit cannot miss it between its check and its sleep.
  void emit_event(std::string_view name, const quarn::Json&) override {
    std::lock_guard lock(mutex_);
    if (name == "terminal:exit") exited_ = true;
    if (name == "terminal:exit") done_.notify_all();
  }
  // Only the maker is queued; the payload is built later, on the ticker thread. The name is
  // ignored, so each deferred event must produce a string under "data".
  void emit_event_later(std::string_view, std::function<quarn::Json()> make) override {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(make));
  }
  void reset() {
    std::lock_guard lock(mutex_);
    exited_ = false;
    bytes_ = 0;
    events_ = 0;
    // Starting from the present size keeps an earlier run's peak out of this one.
    peak_kib_ = resident_kib();
  }
  void wait_for_exit() {
    std::unique_lock lock(mutex_);
    // The exit can be reported while deferred events still wait, so both conditions are checked;
    // the tick loop notifies again when it finds the queue empty.
    done_.wait(lock, [&] { return exited_ && waiting_.empty(); });
  }
  std::size_t bytes() const { return bytes_; }
  std::size_t events() const { return events_; }
  long peak_kib() const { return peak_kib_; }

 private:
  void tick_loop() {
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::deque<std::function<quarn::Json()>> batch;
      {
        std::lock_guard lock(mutex_);
        // Swapping takes the whole queue in one short lock, so the terminal can go on queueing
        // while the payloads are built.
        batch.swap(waiting_);
      }
      for (auto& make : batch) {
        quarn::Json payload = make();
        bytes_ += payload["data"].get_ref<const std::string&>().size();
        ++events_;
      }
      // The batch is still alive here, so what its makers hold is part of the measured size.
      long now = resident_kib();
      std::lock_guard lock(mutex_);
      peak_kib_ = std::max(peak_kib_, now);
      if (waiting_.empty()) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<std::function<quarn::Json()>> waiting_;
  bool exited_ = false;
  // Atomic because the tick loop adds to the counters, and the getters read them, without the
  // mutex.
  std::atomic<std::size_t> bytes_ = 0;
  std::atomic<std::size_t> events_ = 0;
  long peak_kib_ = 0;
  std::atomic<bool> stop_ = false;
  // Declared last: members are initialised in order, and the thread uses the others as soon as it
  // starts.
  std::thread ticker_;
};

double bare_pseudo_terminal(const std::string& script) {
  quarn::FileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ::grantpt(master.get());
  ::unlockpt(master.get());
  char name[128];
  ::ptsname_r(master.get(), name, sizeof name);
  quarn::ProcessSpec spec;
  spec.program = script;
  spec.terminal = name;
  spec.stdin_mode = quarn::StdinMode::inherit;
  spec.stdout_mode = quarn::OutputMode::inherit;
  spec.stderr_mode = quarn::OutputMode::inherit;
  // The clock starts before the spawn, so starting the script counts here just as it does in
  // terminal_session.
  auto begun = Clock::now();
  auto child = quarn::ChildProcess::spawn(spec);
  if (!child) std::abort();
  std::vector<char> buffer(quarn::terminal_read_size);
  std::size_t got = 0;
  while (true) {
    ssize_t n = ::read(master.get(), buffer.data(), buffer.size());
    // On Linux the master side reports an error, not end of file, once the last holder of the
    // other side has closed it, so this is the normal end. Waiting for the child before draining
    // would block both on a full buffer.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  (void)child->wait();
  double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  if (got < total_bytes) std::fprintf(stderr, "bare pseudo-terminal read only %zu bytes\n", got);
  return seconds;
}

// The script is handed over through SHELL, as the open call takes no program. Each run has its own
// state, whose teardown falls after the time is taken.
double terminal_session(TickingSink& sink, const std::string& script, const std::string& cwd) {
  quarn::TerminalState state;
  sink.reset();
  ::setenv("SHELL", script.c_str(), 1);
  auto begun = Clock::now();
  auto opened = quarn::open_terminal_session(state, sink, "bench", cwd, 80, 24);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
    std::abort();
  }
  sink.wait_for_exit();
  double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  if (sink.bytes() < total_bytes)
    std::fprintf(stderr, "terminal delivered only %zu bytes\n", sink.bytes());
  return seconds;
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; five give
// index 2, the middle one, while four would give the upper of the middle two.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::string folder = std::filesystem::temp_directory_path() /
                       ("quarn-terminal-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string script = folder + "/print.sh";
  {
    // The inner block closes the stream, so the script is fully written before anything runs it.
    std::ofstream out(script);
    // The output has no newlines, which a terminal would by default expand to two bytes, so the
    // count read can match total_bytes.
    out << "#!/bin/sh\nhead -c " << total_bytes << " /dev/zero | tr '\\0' a\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  TickingSink sink;
  std::vector<double> bare;
  std::vector<double> terminal;
  std::size_t events = 0;
  long growth_kib = 0;
  for (int run = 0; run < runs; ++run) {
    bare.push_back(bare_pseudo_terminal(script));
    long before = resident_kib();
    terminal.push_back(terminal_session(sink, script, folder));
    events = sink.events();
    // Keeps the largest growth of the runs, whereas events holds just the last run's count.
    growth_kib = std::max(growth_kib, sink.peak_kib() - before);
  }
  std::filesystem::remove_all(folder);
  double bare_median = median(bare);
  double terminal_median = median(terminal);
  std::printf(
      "terminal 100 MB: bare pseudo-terminal %.3f s, terminal with 100/s sink %.3f s, "
      "ratio %.2f (goal <= 1.5)\n",
      bare_median, terminal_median, terminal_median / bare_median);
  std::printf(
      "terminal 100 MB: %zu data events in the last run, resident memory grew at most "
      "%.1f MiB (goal < 64)\n",
      events, static_cast<double>(growth_kib) / 1024.0);
  return 0;
}
