// The Azure DevOps review list asks every project of the organisation for its
// pull requests, on up to eight threads. Against a stand-in whose project
// answers take 300 ms (one 600 ms), the whole listing is timed beside the
// same requests made one at a time: the repository request plus the slowest
// project (8 projects), or the slowest chunk of three projects run in order
// (17 projects). The counter `ratio` is listing / that sum; the goal is at
// most 1.2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "integrations/repository_listing.h"
#include "integrations/requests.h"
#include "integrations/reviews/review_listing.h"
#include "integrations/services/azure_devops/azure_devops.h"
#include "support/http_stand_in.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string project(std::size_t i) { return "P" + std::to_string(100 + i); }

// An organisation of `count` projects with one repository each; every
// project answers one pull request after `delay` (the first after `first`).
struct Organisation {
  quarn::test::HttpStandIn server;
  std::vector<quarn::IntegrationRepository> repositories;

  Organisation(std::size_t count, std::chrono::milliseconds delay,
               std::chrono::milliseconds first) {
    quarn::Json value = quarn::Json::array();
    for (std::size_t i = 0; i < count; ++i) {
      value.push_back(
          {{"id", "R" + project(i)}, {"name", "repo"}, {"project", {{"name", project(i)}}}});
      quarn::Json pulls{{"value", quarn::Json::array({{{"pullRequestId", i + 1},
                                                       {"repository", {{"id", "R" + project(i)}}},
                                                       {"status", "active"}}})}};
      server.answer(
          "GET", "/org/" + project(i) + "/_apis/git/pullrequests",
          {200, quarn::write_json(pulls), {}, "application/json", i == 0 ? first : delay});
    }
    server.answer("GET", "/org/_apis/git/repositories",
                  {200, quarn::write_json(quarn::Json{{"value", value}})});
  }
  std::string base() const { return server.url("/org"); }
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void run(benchmark::State& state, std::size_t count, std::chrono::milliseconds first) {
  Organisation organisation(count, 300ms, first);
  auto client = *quarn::build_integration_client();
  std::string base = organisation.base();
  double ratio_sum = 0;
  for (auto _ : state) {
    // One at a time: the repository request, then the slowest chunk in order.
    auto serial_start = Clock::now();
    auto repositories = quarn::list_azure_repositories(client, base, "me", "pat");
    if (!repositories) {
      state.SkipWithError(repositories.error().c_str());
      return;
    }
    auto chunks = quarn::azure_project_chunks(quarn::azure_projects(*repositories));
    quarn::AzureReviewScope scope{client, base, "me", "pat", "active", *repositories};
    (void)quarn::azure_project_worker(scope, chunks.front());  // holds the slowest project
    double serial = seconds_since(serial_start);

    auto start = Clock::now();
    auto listed = quarn::list_azure_review_requests(client, base, "me", "pat", "open");
    double listing = seconds_since(start);
    if (!listed || listed->size() != count) {
      state.SkipWithError("the listing did not answer every project");
      return;
    }
    state.SetIterationTime(listing);
    ratio_sum += listing / serial;
  }
  state.counters["ratio"] = ratio_sum / static_cast<double>(state.iterations());
}

void BM_AzureReviewList8Projects(benchmark::State& state) { run(state, 8, 600ms); }
void BM_AzureReviewList17Projects(benchmark::State& state) { run(state, 17, 300ms); }

BENCHMARK(BM_AzureReviewList8Projects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_AzureReviewList17Projects)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
