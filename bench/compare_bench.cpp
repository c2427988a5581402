// The join of a comparison's name-status and numstat listings, for a
// comparison that touches 20,000 files (renames included), against the cost
// of merely splitting the two listings at their NUL bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "git/history/compare.h"

namespace {

// Builds one pair of synthetic listings and times two passes over the same bytes: the real join
// and a bare count of NUL bytes. Both passes report file_count items per iteration, so their item
// rates can be set side by side and the gap is the cost of the join itself.
constexpr int file_count = 20000;

struct Listings {
  std::string name_status;
  std::string numstat;
};

const Listings& listings() {
  static const Listings built = [] {
    Listings out;
    for (int i = 0; i < file_count; ++i) {
      std::string path = "dir" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".txt";
      if (i % 10 == 0) {
        std::string old_path = "old/" + path;
        out.name_status += "R090" + std::string(1, '\0') + old_path + '\0' + path + '\0';
        // A rename leaves the path after the second tab empty and gives the old and new paths as
        // two further NUL-ended fields; for i = 20 they are old/dir20/file20.txt and
        // dir20/file20.txt.
        out.numstat += "3\t1\t" + std::string(1, '\0') + old_path + '\0' + path + '\0';
      } else {
        out.name_status += "M" + std::string(1, '\0') + path + '\0';
        out.numstat += std::to_string(i % 50) + "\t2\t" + path + '\0';
      }
    }
    return out;
  }();
  return built;
}

void BM_CollectFileStats(benchmark::State& state) {
  const Listings& input = listings();
  for (auto _ : state) {
    auto stats = quarn::collect_file_stats(input.name_status, input.numstat);
    benchmark::DoNotOptimize(stats);
  }
  state.SetItemsProcessed(state.iterations() * file_count);
}
BENCHMARK(BM_CollectFileStats)->Unit(benchmark::kMillisecond);

void BM_SplitListingsOnly(benchmark::State& state) {
  const Listings& input = listings();
  for (auto _ : state) {
    std::size_t tokens = 0;
    for (const std::string* text : {&input.name_status, &input.numstat}) {
      // Adds 1 for a NUL and 0 otherwise, ending at 66,000: 18,000 plain files with 3 NULs and
      // 2,000 renames with 6.
      for (char c : *text) tokens += c == '\0';
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetItemsProcessed(state.iterations() * file_count);
}
BENCHMARK(BM_SplitListingsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
