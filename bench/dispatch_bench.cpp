// The cost of the command core: a call through the dispatcher (inline and on
// the worker pool), and writing and reading a record the size of a
// repository status with 1,000 changed files.
#include <benchmark/benchmark.h>

#include <array>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "core/dispatcher.h"
#include "core/json_read.h"
#include "core/worker_pool.h"
#include "no_shell.h"

namespace {

// Times two layers separately: a trivial command sent through the dispatcher, and a large status
// converted to and from JSON text. The dispatch pair shares one handler and one loop and differs
// in the mode of the table entry alone. The JSON pair starts from the same generated value; the
// reading side parses it into the structs here, guided by the field lists in the JsonRecord
// specialisations.
struct File {
  std::string path;
  std::optional<std::string> old_path;
  std::optional<std::string> staged;
  std::optional<std::string> unstaged;
};

struct Status {
  std::string repo_path;
  std::optional<std::string> current_branch;
  std::optional<std::string> upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<File> files;
  bool clean = false;
  bool rebase_in_progress = false;
  bool cherry_pick_in_progress = false;
  bool merge_in_progress = false;
};

}  // namespace

// A specialisation of a quarn template cannot be declared inside the unnamed namespace, so that
// namespace is closed before this one and reopened after both. The keys listed here must match
// those status_json writes.
template <>
struct quarn::JsonRecord<File> {
  static constexpr std::string_view name = "StatusFile";
  static constexpr auto fields =
      std::make_tuple(json_field("path", &File::path), json_field("old_path", &File::old_path),
                      json_field("staged", &File::staged), json_field("unstaged", &File::unstaged));
};

template <>
struct quarn::JsonRecord<Status> {
  static constexpr std::string_view name = "RepoStatus";
  static constexpr auto fields =
      std::make_tuple(json_field("repo_path", &Status::repo_path),
                      json_field("current_branch", &Status::current_branch),
                      json_field("upstream", &Status::upstream),
                      json_field("ahead", &Status::ahead), json_field("behind", &Status::behind),
                      json_field("files", &Status::files), json_field("clean", &Status::clean),
                      json_field("rebase_in_progress", &Status::rebase_in_progress),
                      json_field("cherry_pick_in_progress", &Status::cherry_pick_in_progress),
                      json_field("merge_in_progress", &Status::merge_in_progress));
};

namespace {

using quarn::bench::NoShell;

quarn::CommandResult echo(quarn::CommandContext& call) {
  QUARN_TRY(auto path, quarn::read_arg<std::string>(call, "path"));
  return quarn::Json(path);
}

// Both entries run the same handler, so a difference between the two timings comes from the mode
// and not from the work done.
constexpr std::array table{
    quarn::CommandEntry{"echo_inline", quarn::CommandMode::inline_call, echo},
    quarn::CommandEntry{"echo_task", quarn::CommandMode::task, echo},
};

// The dispatcher is given the app, shell and pool declared above it; being declared last, it is
// destroyed first, while they still exist.
void dispatch(benchmark::State& state, const char* name) {
  quarn::AppState app;
  NoShell shell;
  quarn::WorkerPool pool;
  quarn::Dispatcher dispatcher(app, shell, pool, table);
  for (auto _ : state) {
    // A promise can be fulfilled once, so each iteration needs a fresh one; its cost is part of
    // both dispatch timings.
    std::promise<quarn::Answer> answered;
    auto answer = answered.get_future();
    dispatcher.handle_ipc_invoke(
        {name, quarn::Json::object({{"path", "/tmp/repo"}}), false,
         [&answered](quarn::Answer result) { answered.set_value(std::move(result)); }});
    // Blocks until the callback has delivered its answer, so one call is in flight at a time and
    // the figure is a full round trip, not the cost of queueing.
    benchmark::DoNotOptimize(answer.get());
  }
}

void BM_DispatchInline(benchmark::State& state) { dispatch(state, "echo_inline"); }
void BM_DispatchTask(benchmark::State& state) { dispatch(state, "echo_task"); }

quarn::Json status_json() {
  quarn::Json files = quarn::Json::array();
  for (int i = 0; i < 1000; ++i) {
    files.push_back(
        {{"path", "src/module_" + std::to_string(i) + "/file_" + std::to_string(i) + ".cpp"},
         {"old_path", nullptr},
         {"staged", i % 3 == 0 ? quarn::Json("modified") : quarn::Json(nullptr)},
         {"unstaged", "modified"}});
  }
  return {{"repo_path", "/home/user/repo"},
          {"current_branch", "main"},
          {"upstream", "origin/main"},
          {"ahead", 1},
          {"behind", 0},
          {"files", files},
          {"clean", false},
          {"rebase_in_progress", false},
          {"cherry_pick_in_progress", false},
          {"merge_in_progress", false}};
}

void BM_WriteStatus1000(benchmark::State& state) {
  quarn::Json status = status_json();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = quarn::write_json(status);
    // Summed over the iterations, so the total can be handed to SetBytesProcessed as it stands;
    // the reading benchmark multiplies instead, because its text never changes.
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ReadStatus1000(benchmark::State& state) {
  std::string text = quarn::write_json(status_json());
  for (auto _ : state) {
    auto status = quarn::read_json_text<Status>(text);
    // The file count is checked as well as the result, so a read that lost entries cannot pass as
    // a fast one.
    if (!status || status->files.size() != 1000) state.SkipWithError("status not read");
    benchmark::DoNotOptimize(status);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

}  // namespace

BENCHMARK(BM_DispatchInline);
// The handler runs on a pool thread while this one waits, so CPU time of the benchmark thread
// would miss most of the cost; wall-clock time includes it.
BENCHMARK(BM_DispatchTask)->UseRealTime();
BENCHMARK(BM_WriteStatus1000);
BENCHMARK(BM_ReadStatus1000);
BENCHMARK_MAIN();
