// Importing the largest board the program accepts: an Azure team board of
// 2,000 work items over four split columns (3 requests plus 10 detail
// batches of 200). The import is timed beside the same requests sent and
// parsed without any board logic; the counter `ratio` is import / requests,
// so it shows what ordering, matching and building the columns add to the
// network and JSON time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "integrations/boards/board_import.h"
#include "support/http_stand_in.h"

namespace {

using Clock = std::chrono::steady_clock;
using quarn::Json;

// Must stay a multiple of 200: the batch loop below fills each batch up to `first + 200` without
// checking this bound. With 2,100 cards the last batch would run from 2,001 to 2,200, and `cards -
// id`, being unsigned, would wrap for the ids past the end.
constexpr std::size_t cards = 2000;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct AzureBoard {
  quarn::test::HttpStandIn server;
  std::vector<std::string> targets;  // every GET, for the raw requests

  AzureBoard() {
    const char* columns[] = {"New", "Active", "Resolved", "Closed"};
    // The two reference names tie the board to its cards: each card below carries its column name
    // and its done flag under these same keys.
    Json definition{{"name", "Stories"},
                    {"fields",
                     {{"columnField", {{"referenceName", "WEF_X.Column"}}},
                      {"doneField", {{"referenceName", "WEF_X.Done"}}}}},
                    {"columns", Json::array()}};
    for (const char* name : columns)
      definition["columns"].push_back(
          {{"id", name}, {"name", name}, {"isSplit", true}, {"stateMappings", {{"Bug", name}}}});
    add("/org/Web/T/_apis/work/boards/Stories?api-version=7.1", write(definition));
    add("/org/Web/T/_apis/work/teamsettings/teamfieldvalues?api-version=7.1",
        R"({"field":{"referenceName":"System.AreaPath"},"values":[{"value":"Web","includeChildren":true}]})");
    Json ids = Json::array();
    for (std::size_t id = 1; id <= cards; ++id) ids.push_back({{"id", id}});
    server.answer("POST", "/org/Web/_apis/wit/wiql", {200, write(Json{{"workItems", ids}})});
    // Ten batches, their ids joined with an encoded comma: the first target ends in
    // `ids=1%2C2%2C...%2C200`.
    for (std::size_t first = 1; first <= cards; first += 200) {
      Json value = Json::array();
      std::string joined;
      for (std::size_t id = first; id < first + 200; ++id) {
        joined += (id > first ? "%2C" : "") + std::to_string(id);
        // Cards spread evenly, 500 to a column: id 5 gives 5 % 4 = 1, so Active. Ranks fall as ids
        // rise, from 1999 / 7 = 285.6 for id 1 to 0 for id 2,000, so the rank order is the reverse
        // of the order in the query's answer.
        value.push_back({{"id", id},
                         {"fields",
                          {{"System.Title", "Work item " + std::to_string(id)},
                           {"WEF_X.Column", columns[id % 4]},
                           {"WEF_X.Done", id % 3 == 0},
                           {"System.Tags", "a; b; c"},
                           {"Microsoft.VSTS.Common.StackRank", double(cards - id) / 7.0}}}});
      }
      add("/org/_apis/wit/workitems?api-version=7.1&ids=" + joined, write(Json{{"value", value}}));
    }
  }
  static std::string write(const Json& value) { return quarn::write_json(value); }
  void add(const std::string& target, std::string body) {
    server.answer("GET", target, {200, std::move(body)});
    targets.push_back(target);
  }
};

void BM_AzureBoard2000Cards(benchmark::State& state) {
  AzureBoard board;
  quarn::IntegrationAccount account{"azure-devops", board.server.url("/org"), "", "pat"};
  std::string url = board.server.url("/org/Web/_boards/board/t/T/Stories");
  auto client = *quarn::HttpClient::build({.follow_redirects = false});
  double ratio_sum = 0;
  for (auto _ : state) {
    auto raw_start = Clock::now();
    for (const auto& target : board.targets) {
      quarn::HttpRequest request{"GET", *quarn::parse_url(board.server.url(target))};
      auto response = client.send(request);
      if (!response || !quarn::read_json_body(response->body)) {
        state.SkipWithError("the stand-in did not answer");
        return;
      }
    }
    quarn::HttpRequest wiql{"POST", *quarn::parse_url(board.server.url("/org/Web/_apis/wit/wiql"))};
    wiql.body = "{}";
    (void)client.send(wiql);
    double raw = seconds_since(raw_start);

    auto start = Clock::now();
    auto loaded = quarn::load_board(account, url);
    double import = seconds_since(start);
    if (!loaded) {
      state.SkipWithError(loaded.error().c_str());
      return;
    }
    // Only the import counts as the iteration's time; the raw requests enter the ratio alone.
    state.SetIterationTime(import);
    ratio_sum += import / raw;
  }
  // The mean of the per-iteration ratios, not the ratio of the summed times, so each iteration
  // weighs the same.
  state.counters["ratio"] = ratio_sum / static_cast<double>(state.iterations());
}

BENCHMARK(BM_AzureBoard2000Cards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
