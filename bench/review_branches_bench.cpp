// Loading a hosted repository's branches reads pages of 100 names until a
// short page, at most 1000 pages. Against a Gitea stand-in on 127.0.0.1 the
// whole load is timed for 10 and 100 full pages (plus the short last one),
// so the cost a page adds (request, JSON reading, the ordered set) shows in
// the counter `ms_per_page`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "integrations/reviews/review_creation.h"
#include "support/http_stand_in.h"

namespace {

void load(benchmark::State& state) {
  auto pages = static_cast<int>(state.range(0));
  quarn::test::HttpStandIn server;
  server.answer("GET", "/api/v1/repos/o/r", {200, R"({"default_branch":"main"})"});
  for (int page = 1; page <= pages + 1; ++page) {
    quarn::Json names = quarn::Json::array();
    int count = page <= pages ? 100 : 7;
    for (int i = 0; i < count; ++i)
      names.push_back({{"name", "topic/" + std::to_string(page * 1000 + i)},
                       {"commit", {{"id", std::string(40, 'a')}}}});
    server.answer("GET", "/api/v1/repos/o/r/branches?page=" + std::to_string(page) + "&limit=100",
                  {200, quarn::write_json(names)});
  }
  quarn::IntegrationRepository repository;
  repository.full_name = "o/r";
  quarn::HostedRepositoryArgs args{"gitea", server.url(), "", "tok", repository};
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto list = quarn::load_repository_branches(args, {});
    if (!list || list->branches.size() != static_cast<std::size_t>(pages * 100 + 7)) {
      state.SkipWithError(list ? "branches missing" : list.error().c_str());
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(list);
  }
  // The repository request and every page, the short last one included.
  double requests = static_cast<double>(pages + 2) * static_cast<double>(state.iterations());
  state.counters["ms_per_page"] = seconds * 1000.0 / requests;
}

}  // namespace

BENCHMARK(load)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
