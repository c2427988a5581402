// The runner's own cost next to the raw git command it wraps: the same
// `git rev-parse HEAD` through run_git, through run_git_cancellable, and
// spawned bare. The differences are the factory (environment, git-lfs
// lookup) and the cancellable form's files and polling.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "core/process.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace {

// Sets up one throwaway repository with a single empty commit and times the same git query three
// ways against it. This helper runs the setup commands and throws if git cannot be started or
// exits with a failure, so nothing is timed on a half-built repository. It passes a user name and
// address with -c, so the commit does not depend on the machine's git configuration.
void git_or_throw(const std::string& dir, std::vector<std::string> args) {
  quarn::ProcessSpec spec;
  spec.program = "git";
  spec.args = {"-C", dir, "-c", "user.name=Bench", "-c", "user.email=bench@quarn.invalid"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  auto output = quarn::run_process(spec);
  if (!output || !output->status.success()) throw std::runtime_error("git setup failed");
}

struct BenchRepo {
  BenchRepo() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarn-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and it holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temp dir");
    path = pattern;
    git_or_throw(path, {"init", "--quiet"});
    // Without a commit HEAD would name a branch that does not exist yet, and rev-parse HEAD would
    // fail.
    git_or_throw(path, {"commit", "--quiet", "--allow-empty", "-m", "bench"});
  }
  ~BenchRepo() {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

BenchRepo& repo() {
  // Built at the first call and shared by the three benchmarks; its destructor removes the
  // directory at normal program exit.
  static BenchRepo instance;
  return instance;
}

void BM_RawGit(benchmark::State& state) {
  quarn::ProcessSpec spec;
  spec.program = "git";
  spec.args = {"-C", repo().path, "rev-parse", "HEAD"};
  for (auto _ : state) {
    auto output = quarn::run_process(spec);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_RawGit)->Unit(benchmark::kMillisecond);

void BM_RunGit(benchmark::State& state) {
  for (auto _ : state) {
    auto output = quarn::run_git(repo().path, {"rev-parse", "HEAD"});
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_RunGit)->Unit(benchmark::kMillisecond);

void BM_RunGitCancellable(benchmark::State& state) {
  for (auto _ : state) {
    auto output = quarn::run_git_cancellable(repo().path, {"rev-parse", "HEAD"}, std::nullopt);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_RunGitCancellable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
