// The quarn side of list_commits and get_file_blame on recorded git output:
// reading the page and turning it into the command's JSON text. The git runs
// themselves are measured against quarn-invoke by history.sh.
#include <benchmark/benchmark.h>

#include <string>

#include "git/history/blame.h"
#include "git/history/history.h"

namespace {

const std::string hash_a(40, 'a');
const std::string hash_b(40, 'b');

// A page shaped like a busy repository's: a merge every 40 commits, one to
// three changed files per commit, a rename now and then.
std::string synthetic_log(int commits) {
  std::string out;
  for (int number = 0; number < commits; ++number) {
    bool merge = number % 40 == 0;
    out += "\x1e" + hash_a + '\0' + "aaaaaaaa" + '\0' + "2026-01-02T03:04:05+00:00" + '\0' +
           hash_b + (merge ? " " + hash_a : "") + '\0' + (number == 0 ? "HEAD -> main" : "") +
           '\0' + "Ann Author" + '\0' + "ann@example.com" + '\0' + "Change number " +
           std::to_string(number) + '\0';
    if (!merge) {
      out += "\n";
      for (int file = 0; file <= number % 3; ++file) {
        out += "M";
        out += '\0';
        out += "dir" + std::to_string(file) + "/file" + std::to_string(number) + ".txt";
        out += '\0';
      }
      if (number % 97 == 0) out += std::string("R100\0old.txt\0new.txt\0", 21);
    }
    out += '\0';
  }
  return out;
}

std::string synthetic_blame(int lines) {
  std::string out;
  for (int line = 1; line <= lines; ++line) {
    std::string commit = line % 2 ? hash_a : hash_b;
    out += commit + " " + std::to_string(line) + " " + std::to_string(line) + " 1\n";
    out +=
        "author Ann Author\nauthor-mail <ann@example.com>\nauthor-time 1700000000\n"
        "author-tz +0000\ncommitter Ann Author\ncommitter-mail <ann@example.com>\n"
        "committer-time 1700000000\ncommitter-tz +0000\nsummary Change\n"
        "filename blame/target.txt\n\tline " +
        std::to_string(line) + " of the file\n";
  }
  return out;
}

void list_commits_page(benchmark::State& state) {
  std::string output = synthetic_log(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto commits = quarn::parse_commit_log(output);
    std::string text = quarn::write_json(quarn::commits_to_json(*commits));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}
BENCHMARK(list_commits_page)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

void blame_lines(benchmark::State& state) {
  std::string output = synthetic_blame(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    quarn::FileBlame blame{"blame/target.txt", quarn::parse_blame_porcelain(output)};
    std::string text = quarn::write_json(quarn::Json(blame));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(blame_lines)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
