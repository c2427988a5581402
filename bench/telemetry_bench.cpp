// What telemetry costs a command: get_status on a small repository through
// the dispatcher, each call followed by emit_frontend_span as the interface
// sends it, with telemetry on against the same loop with it off. The
// collector is a local stand-in in a child process (so its own work is not
// counted against the program) that either answers at once or stalls past
// the export time-out. Blocks of calls alternate (off first in one round, on
// first in the next); the figure is the median of the round-by-round
// ratios. Rounds: QUARN_BENCH_ROUNDS (default 11).
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/command_table.h"
#include "core/dispatcher.h"
#include "core/files.h"
#include "core/worker_pool.h"
#include "git/runner/runner.h"
#include "no_shell.h"
#include "rounds.h"
#include "telemetry/otlp_export.h"
#include "telemetry/telemetry.h"

namespace {

using quarn::bench::median;

using quarn::Json;
using namespace std::chrono_literals;

// Measures the slowdown telemetry adds to a pair of commands, first against a collector that
// answers promptly and then against one that holds its requests. A forked child serves the
// collector; the parent installs the sender, starts the export worker and drives commands through
// the dispatcher in timed blocks. The order matters: fork before any thread starts, install the
// sender before the commands run, and read the counters of the first phase before switching the
// collector to stalling.
constexpr int calls_per_block = 20;

class Commands {
 public:
  // Makes the callback-based dispatcher synchronous: the wait on the future also keeps the promise
  // alive until the callback has stored its answer. A failed command throws, so a block never
  // counts a failing call as a quick one.
  void call(const std::string& name, const Json& args) {
    std::promise<quarn::Answer> answered;
    auto answer = answered.get_future();
    dispatcher_.handle_ipc_invoke({name, args, false, [&answered](quarn::Answer result) {
                                     answered.set_value(std::move(result));
                                   }});
    auto result = answer.get();
    if (!result) throw std::runtime_error(name + " failed: " + result.error());
  }

 private:
  quarn::AppState state_;
  quarn::bench::NoShell shell_;
  quarn::WorkerPool pool_;
  // Must stay the last member: its initialiser uses the three above, and reverse destruction order
  // ends it before them.
  quarn::Dispatcher dispatcher_{state_, shell_, pool_, quarn::command_table()};
};

// An OTLP collector that answers 200 at once, or holds every request until
// well past the exporter's time-out. POST /control/stall and
// /control/answer switch it; /control/count gives the records posted.
class Collector {
 public:
  Collector() {
    server_.Post("/control/stall",
                 [this](const httplib::Request&, httplib::Response&) { set_stalled(true); });
    server_.Post("/control/answer",
                 [this](const httplib::Request&, httplib::Response&) { set_stalled(false); });
    server_.Post("/control/count", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.set_content(std::to_string(requests_), "text/plain");
    });
    server_.Post(R"(/v1/.*)", [this](const httplib::Request&, httplib::Response& response) {
      // A unique_lock is needed because wait_for releases the mutex while it waits; otherwise one
      // held request would block the control handlers, including the one that ends the stall.
      std::unique_lock lock(mutex_);
      // Counted before the wait, so a request being held is already included.
      ++requests_;
      // The wait ends after 8 seconds or as soon as the stall is lifted, whichever comes first;
      // the predicate guards against spurious wake-ups.
      if (stalled_) changed_.wait_for(lock, 8s, [this] { return !stalled_; });
      response.set_content("{}", "application/json");
    });
    // Binding here, apart from listening, lets the child report its port before serve() blocks.
    port_ = server_.bind_to_any_port("127.0.0.1");
  }
  int port() const { return port_; }
  void serve() { server_.listen_after_bind(); }

 private:
  void set_stalled(bool stalled) {
    {
      std::lock_guard lock(mutex_);
      stalled_ = stalled;
    }
    // Wakes the held requests so that they see the new flag; notifying after the lock is released
    // spares them from waking straight into a locked mutex.
    changed_.notify_all();
  }

  httplib::Server server_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stalled_ = false;
  int requests_ = 0;
};

// Starts the collector in a child that ends with this process.
struct CollectorProcess {
  // The value -1 means no child was started. The error path in main tests for a positive pid
  // before signalling, since kill with -1 addresses every process the caller may signal.
  pid_t pid = -1;
  int port = 0;
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  std::string control(const std::string& what) const {
    httplib::Client client("127.0.0.1", port);
    auto answer = client.Post("/control/" + what);
    if (!answer) throw std::runtime_error("the collector does not answer");
    return answer->body;
  }
};

// Forks the collector and learns its port through a pipe, because the system picks the port in the
// child. The child stays in serve() and does not return into the benchmark.
CollectorProcess start_collector() {
  int ports[2];
  if (::pipe(ports) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    Collector collector;
    int port = collector.port();
    (void)!::write(ports[1], &port, sizeof port);
    collector.serve();
    ::_exit(0);
  }
  ::close(ports[1]);
  int port = 0;
  // Blocks until the child has written its port. The parent has closed its own write end by now,
  // so a child that dies early makes read return 0 and leads to the exception instead of an
  // endless wait.
  if (::read(ports[0], &port, sizeof port) != sizeof port || port <= 0)
    throw std::runtime_error("the collector did not start");
  ::close(ports[0]);
  return {pid, port};
}

void git_or_throw(const std::string& dir, const std::vector<std::string>& args) {
  auto output = quarn::run_git_output(dir, args);
  if (!output || !output->success()) throw std::runtime_error("git " + args.front() + " failed");
}

// Leaves a repository with 20 committed files, one of them then modified and one untracked file
// beside them, so get_status has two changes to report. The process id in the name keeps
// concurrent runs apart, and a leftover directory of that name is removed first.
std::string make_repository() {
  std::string dir = (std::filesystem::temp_directory_path() /
                     ("quarn-telemetry-bench-" + std::to_string(::getpid())))
                        .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  git_or_throw(dir, {"init", "-q", "-b", "main"});
  for (int i = 0; i < 20; ++i)
    (void)quarn::write_whole_file(dir + "/file" + std::to_string(i) + ".txt", "line\n");
  git_or_throw(dir, {"add", "-A"});
  git_or_throw(dir, {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "commit", "-q",
                     "-m", "start"});
  (void)quarn::write_whole_file(dir + "/file3.txt", "changed\n");
  (void)quarn::write_whole_file(dir + "/new.txt", "new\n");
  return dir;
}

// Returns the milliseconds taken by 20 pairs of calls. The telemetry switch is set before the
// clock starts, so its cost is left out. The span number is passed by reference and keeps rising
// across blocks, which gives each span its own ids.
double run_block(Commands& commands, const Json& status_args, bool telemetry_on,
                 std::uint64_t& span_number) {
  commands.call("set_telemetry_enabled", Json{{"enabled", telemetry_on}});
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls_per_block; ++i) {
    // The span needs a wall-clock start as milliseconds since the epoch, while the block itself is
    // timed with the steady clock, which clock adjustments do not move.
    auto begun = std::chrono::system_clock::now();
    commands.call("get_status", status_args);
    char ids[64];
    // Writes 32 hexadecimal digits, padded with zeros. The whole string is the trace id and its
    // last 16 digits are the span id; span 26 gives 30 zeros and 1a, then 14 zeros and 1a.
    std::snprintf(ids, sizeof ids, "%032llx", static_cast<unsigned long long>(++span_number));
    auto started_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(begun.time_since_epoch()).count();
    // Sent with telemetry off as well, so both kinds of block issue the same commands and the
    // ratio shows what the switch changes.
    commands.call("emit_frontend_span", Json{{"span",
                                              {{"name", "get_status"},
                                               {"traceId", ids},
                                               {"spanId", std::string(ids + 16)},
                                               {"startedAtMs", started_ms},
                                               {"durationMs", 1.25},
                                               {"success", true}}}});
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Applies to each collector phase separately: the default gives 11 rounds of two blocks, or 440
// timed pairs of calls a phase.
int rounds() { return quarn::bench::bench_rounds(11); }

struct Figures {
  double off_ms = 0;
  double on_ms = 0;
  double ratio = 0;
};

Figures measure(Commands& commands, const Json& status_args, std::uint64_t& span_number) {
  std::vector<double> off, on, ratios;
  // One untimed round warms git's index and the page cache.
  run_block(commands, status_args, false, span_number);
  for (int round = 0; round < rounds(); ++round) {
    double off_ms = 0;
    double on_ms = 0;
    // Swapping the order in alternate rounds keeps a steady drift, such as a warming machine, from
    // always favouring the same side.
    if (round % 2 == 0) {
      off_ms = run_block(commands, status_args, false, span_number);
      on_ms = run_block(commands, status_args, true, span_number);
    } else {
      on_ms = run_block(commands, status_args, true, span_number);
      off_ms = run_block(commands, status_args, false, span_number);
    }
    off.push_back(off_ms);
    on.push_back(on_ms);
    // Dividing within a round compares blocks run close together, so a slow spell hits both: 50 ms
    // off and 51 ms on give 1.02.
    ratios.push_back(on_ms / off_ms);
  }
  // The third figure is the median of the round ratios, which need not equal the quotient of the
  // two medians before it.
  return {median(off), median(on), median(ratios)};
}

}  // namespace

int main() {
  // Before any thread exists, so the child starts clean.
  CollectorProcess collector;
  try {
    collector = start_collector();
    auto [sender, receiver] = quarn::make_telemetry_queue();
    // This copy is taken before the original is moved away, and it is what reads the drop count
    // later.
    quarn::TelemetrySender counter = sender;
    quarn::process_telemetry().install_sender(std::move(sender));
    std::thread(quarn::run_telemetry_worker, std::move(receiver),
                quarn::OtlpEndpoints{collector.url("/v1/logs"), collector.url("/v1/traces"),
                                     collector.url("/v1/metrics")},
                quarn::build_otlp_client())
        .detach();

    std::string repo = make_repository();
    Json status_args{{"path", repo}};
    Commands commands;
    std::uint64_t span_number = 0;

    Figures fast = measure(commands, status_args, span_number);
    // The count and the drops are read before the stall begins, so they describe the first phase
    // alone.
    std::string fast_requests = collector.control("count");
    std::uint64_t fast_dropped = counter.dropped();
    collector.control("stall");
    Figures stalled = measure(commands, status_args, span_number);
    // The drop counter runs over both phases, so the earlier value is subtracted: 3 before and 10
    // now means 7 dropped while stalling.
    std::uint64_t stalled_dropped = counter.dropped() - fast_dropped;
    commands.call("set_telemetry_enabled", Json{{"enabled", false}});
    // Lifts the stall, so requests still held are answered without sitting out their full wait.
    collector.control("answer");

    std::printf(
        "telemetry bench: get_status + emit_frontend_span, %d calls a block, %d rounds\n"
        "  collector answering at once: off %.2f ms, on %.2f ms, on/off = %.3f "
        "(%s records posted, %llu dropped)\n"
        "  collector stalling:          off %.2f ms, on %.2f ms, on/off = %.3f "
        "(%llu dropped at the full queue)\n"
        "  goal: on/off at most 1.01 for both\n",
        calls_per_block, rounds(), fast.off_ms, fast.on_ms, fast.ratio, fast_requests.c_str(),
        static_cast<unsigned long long>(fast_dropped), stalled.off_ms, stalled.on_ms, stalled.ratio,
        static_cast<unsigned long long>(stalled_dropped));
    std::filesystem::remove_all(repo);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "telemetry bench: %s\n", error.what());
    if (collector.pid > 0) ::kill(collector.pid, SIGKILL);
    return 1;
  }
  ::kill(collector.pid, SIGTERM);
  ::waitpid(collector.pid, nullptr, 0);
  return 0;
}
