// Peak memory of reading large answers from a hosting service: one label
// list answered in a single 63 MB page (under the 64 MiB body limit), and a
// list of five 18 MB pages, which the bound on what one paged command keeps
// refuses. Each case runs in a child process of its own; the counters are
// the child's peak resident memory above what it held before the command
// (MB) and that figure over the answer's size (`ratio`). Goal: the single
// answer at most 6 times its size; the paged list refused once what it
// keeps passes 64 MiB, at most 4 times what it kept.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/command_harness.h"
#include "support/http_stand_in.h"

namespace {

// Labels as Gitea writes them, `bytes` of them in one JSON array.
std::string label_page(std::size_t bytes, std::size_t first_id) {
  std::string page = "[";
  for (std::size_t id = first_id; page.size() < bytes; ++id) {
    if (page.size() > 1) page += ',';
    std::string n = std::to_string(id);
    page += R"({"id":)" + n + R"(,"name":"label )" + n +
            R"( for the release train","color":"e11d21","description":"Work that belongs to )"
            R"(the release train of the quarter, label )" +
            n + R"(","url":"https://gitea.example/api/v1/repos/o/r/labels/)" + n +
            R"(","exclusive":false,"is_archived":false})";
  }
  return page + "]";
}

long resident_kb() {
  std::FILE* status = std::fopen("/proc/self/statm", "r");
  long pages = 0;
  long resident = 0;
  if (status != nullptr) {
    if (std::fscanf(status, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(status);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Runs the label list in a child; its peak resident memory above the start,
// in MB, and whether the command succeeded.
std::pair<double, bool> peak_of_label_list(const std::string& base) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {0, false};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    long before = resident_kb();
    bool ok = false;
    {
      quarn::test::CommandHarness harness;
      auto answer = harness.call("list_integration_labels", {{"provider", "gitea"},
                                                             {"baseUrl", base},
                                                             {"username", ""},
                                                             {"token", "t"},
                                                             {"repository", "o/r"}});
      ok = answer.has_value();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    long grown = usage.ru_maxrss - before;
    char line[64];
    int length = std::snprintf(line, sizeof line, "%ld %d", grown, ok ? 1 : 0);
    if (::write(pipe_fds[1], line, static_cast<std::size_t>(length)) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  char line[64] = {};
  ssize_t got = ::read(pipe_fds[0], line, sizeof line - 1);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  long grown = 0;
  int ok = 0;
  if (got <= 0 || std::sscanf(line, "%ld %d", &grown, &ok) != 2) return {0, false};
  return {static_cast<double>(grown) / 1024.0, ok == 1};
}

void BM_OneLargeAnswer(benchmark::State& state) {
  quarn::test::HttpStandIn server;
  std::string page = label_page(63 * 1000 * 1000, 1);
  const double answer_mb = static_cast<double>(page.size()) / (1024.0 * 1024.0);
  server.answer("GET", "/api/v1/repos/o/r/labels", {200, std::move(page)});
  for (auto _ : state) {
    auto [peak, ok] = peak_of_label_list(server.url());
    if (!ok) state.SkipWithError("the label list failed");
    state.counters["peak_mb"] = peak;
    state.counters["ratio"] = peak / answer_mb;
  }
}
BENCHMARK(BM_OneLargeAnswer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FivePagesOfEighteenMegabytes(benchmark::State& state) {
  quarn::test::HttpStandIn server;
  double answer_mb = 0;
  for (int page = 1; page <= 5; ++page) {
    std::string body = label_page(18 * 1000 * 1000, static_cast<std::size_t>(page) * 1'000'000);
    answer_mb += static_cast<double>(body.size()) / (1024.0 * 1024.0);
    std::vector<std::pair<std::string, std::string>> headers;
    if (page < 5) headers.emplace_back("Link", "<next>; rel=\"next\"");
    server.answer("GET",
                  "/api/v1/repos/o/r/labels?per_page=100&limit=100&page=" + std::to_string(page),
                  {200, std::move(body), headers});
  }
  for (auto _ : state) {
    auto [peak, ok] = peak_of_label_list(server.url());
    if (ok) state.SkipWithError("the list past the bound was not refused");
    state.counters["peak_mb"] = peak;
    state.counters["ratio"] = peak / answer_mb;
  }
}
BENCHMARK(BM_FivePagesOfEighteenMegabytes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
