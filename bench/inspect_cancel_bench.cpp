// How long a running code search takes to answer after its cancel: the
// search walks every commit of the repository named by INSPECT_BENCH_REPO
// (bench/inspect.sh sets it) for a two-line text, is cancelled after a
// moment, and the time from the cancel to its answer is what is measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "git/history/code_search.h"
#include "git/runner/cancellation.h"

namespace {

void BM_CancelRunningSearch(benchmark::State& state) {
  const char* repo = std::getenv("INSPECT_BENCH_REPO");
  if (repo == nullptr) {
    state.SkipWithError("INSPECT_BENCH_REPO is not set (run bench/inspect.sh)");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    quarn::SearchCancellationState cancellation;
    std::string id = "bench-" + std::to_string(round++);
    auto token = quarn::make_cancel_token(cancellation, id);
    std::chrono::steady_clock::time_point answered;
    std::string error;
    std::thread search([&] {
      auto result = quarn::find_code_introductions(repo, "content of 17\nnever", true, 250, token);
      answered = std::chrono::steady_clock::now();
      if (!result) error = result.error();
    });
    // Long enough for the walk over the commits to be under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto cancelled = std::chrono::steady_clock::now();
    (void)quarn::cancel_request(cancellation, id);
    search.join();
    if (error != "Search was cancelled.") {
      state.SkipWithError(("the search was not cancelled: " + error).c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(answered - cancelled).count());
  }
}
BENCHMARK(BM_CancelRunningSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
