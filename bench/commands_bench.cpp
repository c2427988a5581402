// The branch, tag, stash, remote, submodule and large-file commands called
// in this process through the dispatcher and the program's command table,
// side by side with the git runs each one needs, started through the same
// runner on the same repository. The two sides alternate (command first in
// one round, git runs first in the next) and each figure is a median over
// the rounds; the ratio is the median of the round-by-round ratios. Without
// a program start on either side, the ratio is the command's own cost.
//
// The repositories are built (once, under build/bench-data) by the bench
// scripts, which pass them in: QUARN_BENCH_REFS_REPO (bench/refs.sh),
// QUARN_BENCH_REMOTES_REPO (bench/remotes.sh), QUARN_BENCH_SUBMODULES_REPO
// (bench/submodules.sh), QUARN_BENCH_LFS_REPO (bench/lfs.sh). Rounds:
// QUARN_BENCH_ROUNDS (default 15).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <expected>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_table.h"
#include "core/dispatcher.h"
#include "core/json.h"
#include "core/worker_pool.h"
#include "git/runner/runner.h"
#include "no_shell.h"
#include "rounds.h"

namespace {

using quarn::bench::median;

using quarn::Json;
using Args = std::vector<std::string>;

using quarn::bench::NoShell;

// The program's dispatcher over its real command table, as the shell and
// quarn-invoke call it.
class Commands {
 public:
  // Turns the dispatcher's callback into a blocking call by waiting on a future. The callback
  // holds a reference to the local promise, so once a command is found this must not return before
  // the answer is in. An unknown name returns an error at once, without waiting.
  quarn::Answer call(const std::string& name, const Json& args) {
    std::promise<quarn::Answer> answered;
    auto answer = answered.get_future();
    bool found =
        dispatcher_.handle_ipc_invoke({name, args, false, [&answered](quarn::Answer result) {
                                         answered.set_value(std::move(result));
                                       }});
    if (!found) return std::unexpected("no command " + name);
    return answer.get();
  }

 private:
  // The order of these members matters: the dispatcher is built from the three above it, so it has
  // to be constructed after them and is destroyed before them.
  quarn::AppState state_;
  NoShell shell_;
  quarn::WorkerPool pool_;
  quarn::Dispatcher dispatcher_{state_, shell_, pool_, quarn::command_table()};
};

struct GitRun {
  std::string dir;
  Args args;
  // Accepts a non-zero exit only; a run that yields no output object at all still throws.
  bool may_fail = false;
};

// One command and the git runs it needs. A step without a label is glue
// that brings both sides back to the same repository state, untimed.
struct Step {
  // Also the key under which times are kept, so it must be unique within a cycle. That is why the
  // second `stash_push` of the refs cycle has a label of its own.
  std::string label;
  std::string command;
  Json args;
  std::vector<GitRun> runs;
};

// Throws on failure so that a broken run ends the area's measurement instead of adding a time for
// work that was not done.
void run_git_or_throw(const GitRun& run) {
  auto output = quarn::run_git_output(run.dir, run.args);
  if (!output) throw std::runtime_error(output.error());
  if (!run.may_fail && !output->success()) {
    std::string line;
    for (const auto& arg : run.args) line += " " + arg;
    throw std::runtime_error("git" + line + " failed: " + quarn::git_failure_detail(*output));
  }
}

// Runs one step on the chosen side and returns its wall time in milliseconds. The git runs go one
// after another, so their figure is the sum of them all.
double run_side(Commands& commands, const Step& step, bool command_side) {
  auto start = std::chrono::steady_clock::now();
  if (command_side) {
    auto answer = commands.call(step.command, step.args);
    if (!answer) throw std::runtime_error(step.command + " failed: " + answer.error());
  } else {
    for (const GitRun& run : step.runs) run_git_or_throw(run);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// `ratio` is not `command_ms / git_ms`. Three rounds of 10/5, 12/12 and 20/8 ms give medians of 12
// and 8 ms, which would make 1.5, while the ratios 2, 1 and 2.5 have the median 2.
struct Figures {
  double command_ms = 0;
  double git_ms = 0;
  double ratio = 0;
  std::size_t git_runs = 0;
};

// An empty `error` means the figures are complete. `order` keeps the labels as the cycle runs
// them, since the map sorts them by name.
struct AreaResult {
  std::map<std::string, Figures> figures;
  std::vector<std::string> order;
  std::string error;
};

int rounds() { return quarn::bench::bench_rounds(15); }

// getloadavg returns how many samples it filled in, so anything but 3 leaves the array incomplete.
std::string load_average() {
  double load[3] = {0, 0, 0};
  if (::getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

// Runs every step of a cycle on one side, then the other (the order turns
// each round), and keeps each labelled step's times.
AreaResult measure(const std::string& area, const std::vector<Step>& cycle) {
  AreaResult result;
  try {
    // One instance serves the whole area, so application state and worker threads carry over from
    // the warm-up into the timed rounds.
    Commands commands;
    // A warm-up round on each side: caches, the worker pool, the index.
    for (bool side : {true, false}) {
      // The sides run the same cycle back to back, so a cycle must leave the repository as it
      // found it. A branch `bench` left over from one side would make the other side's `checkout
      // -b bench` fail.
      for (const Step& step : cycle) run_side(commands, step, side);
    }
    std::map<std::string, std::vector<double>> command_ms, git_ms, ratios;
    std::printf("%s bench (in process): load average %s at the start\n", area.c_str(),
                load_average().c_str());
    const int n = rounds();
    for (int round = 0; round < n; ++round) {
      // This round's times by label: `a` for the command side, `b` for the git side.
      std::map<std::string, double> a, b;
      // The loop value picks the side for this pass: round 0 goes through true, false and round 1
      // through false, true. Turning the order keeps either side from always finding the caches
      // the other one warmed.
      for (bool command_first : {round % 2 == 0, round % 2 != 0}) {
        for (const Step& step : cycle) {
          double ms = run_side(commands, step, command_first);
          if (step.label.empty()) continue;
          (command_first ? a : b)[step.label] = ms;
        }
      }
      // Both maps were filled from the same cycle and hold the same labels, so `b[label]` finds a
      // measured time and does not insert a zero to divide by.
      for (const auto& [label, ms] : a) {
        command_ms[label].push_back(ms);
        git_ms[label].push_back(b[label]);
        ratios[label].push_back(ms / b[label]);
      }
    }
    for (const Step& step : cycle) {
      if (step.label.empty()) continue;
      result.order.push_back(step.label);
      result.figures[step.label] = {median(command_ms[step.label]), median(git_ms[step.label]),
                                    median(ratios[step.label]), step.runs.size()};
    }
    std::printf("%s bench (in process): load average %s at the end, %d rounds\n", area.c_str(),
                load_average().c_str(), n);
    for (const std::string& label : result.order) {
      const Figures& f = result.figures[label];
      std::printf(
          "%s bench (in process): %-22s command %8.2f ms, %zu git runs %8.2f ms, ratio %.3f\n",
          area.c_str(), label.c_str(), f.command_ms, f.git_runs, f.git_ms, f.ratio);
    }
    std::fflush(stdout);
  } catch (const std::exception& error) {
    // A throw from either side, warm-up included, ends the area. The figures are filled only after
    // the last round, so a failure in a round leaves them empty and `report` shows this text for
    // each label.
    result.error = error.what();
  }
  return result;
}

// ---- The repositories' cycles. ----

Args status_runs_args() {
  return {"status", "--porcelain=v1", "-b", "-z", "--untracked-files=all"};
}
Args markers_args() {
  // One rev-parse answers for all four markers, as each name is preceded by its own `--git-path`.
  return {"rev-parse",  "--git-path",       "rebase-merge", "--git-path", "rebase-apply",
          "--git-path", "CHERRY_PICK_HEAD", "--git-path",   "MERGE_HEAD"};
}
Args root_args() { return {"rev-parse", "--show-toplevel"}; }

// The root lookup, the action, and what the command answers.
std::vector<GitRun> with_status(const std::string& repo, std::vector<Args> actions) {
  // The actions land between the root lookup at index 0 and the two closing reads, so a single
  // action makes four runs. The pull step relies on this layout when it picks a run by index.
  std::vector<GitRun> runs{{repo, root_args()}};
  for (Args& action : actions) runs.push_back({repo, std::move(action)});
  runs.push_back({repo, status_runs_args()});
  runs.push_back({repo, markers_args()});
  return runs;
}

// Seven fields per tag, separated by NUL bytes so that no subject text can be taken for a
// separator. The starred fields give the object an annotated tag points to and are empty for a
// lightweight tag.
Args tag_list_args() {
  return {"for-each-ref", "--sort=-creatordate", "refs/tags",
          "--format=%(refname:short)%00%(objectname)%00%(objectname:short)%00%(*objectname)%00%("
          "*objectname:short)%00%(contents:subject)%00%(creatordate:iso-strict)"};
}

// bench/refs.sh prepares the repository: 100,000 files with 300 changed,
// a branch main, origin/main, and the changed file `stashed`.
std::vector<Step> refs_cycle(const std::string& repo, const std::string& stashed) {
  // The steps depend on each other and their order is fixed. The branch steps start on main,
  // create `bench`, rename it to `bench2` and delete that; the tag is created and deleted; the
  // stash steps end with the changed file back in the working tree.
  Json p = Json::object({{"path", repo}});
  // Builds a step's arguments from a copy of the shared path object, so keys added for one step
  // don't leak into the next.
  auto with = [&](std::initializer_list<std::pair<const std::string, Json>> more) {
    Json args = p;
    for (const auto& [key, value] : more) args[key] = value;
    return args;
  };
  std::vector<Step> cycle;
  cycle.push_back({"create_branch", "create_branch", with({{"branch", "bench"}}),
                   with_status(repo, {{"checkout", "-b", "bench"}})});
  // Going back to main is also what lets `delete_branch` work later: git refuses to delete the
  // branch that is checked out.
  cycle.push_back({"checkout_branch", "checkout_branch", with({{"branch", "main"}}),
                   with_status(repo, {{"checkout", "main", "--"}})});
  cycle.push_back({"rename_branch", "rename_branch",
                   with({{"oldBranch", "bench"}, {"newBranch", "bench2"}}),
                   with_status(repo, {{"branch", "-m", "--", "bench", "bench2"}})});
  cycle.push_back({"set_branch_upstream", "set_branch_upstream",
                   with({{"branch", "bench2"}, {"upstream", "origin/main"}}),
                   with_status(repo, {{"branch", "--set-upstream-to", "origin/main", "bench2"}})});
  cycle.push_back({"delete_branch", "delete_branch", with({{"branch", "bench2"}, {"force", true}}),
                   with_status(repo, {{"branch", "-D", "--", "bench2"}})});
  // The message makes this an annotated tag, hence `-a -m` on the git side.
  cycle.push_back({"create_tag",
                   "create_tag",
                   with({{"name", "bench-tag"}, {"message", "bench"}}),
                   {{repo, root_args()},
                    {repo, {"tag", "-a", "-m", "bench", "--end-of-options", "bench-tag", "HEAD"}},
                    {repo, tag_list_args()}}});
  cycle.push_back({"delete_tag",
                   "delete_tag",
                   with({{"name", "bench-tag"}}),
                   {{repo, root_args()},
                    {repo, {"tag", "-d", "--end-of-options", "bench-tag"}},
                    {repo, tag_list_args()}}});
  // Limiting the stash to one path leaves the other changed files alone. The path goes to git with
  // `--literal-pathspecs`, so characters such as `*` in it are not expanded.
  Json paths = Json::array();
  paths.push_back(stashed);
  cycle.push_back({"stash_push", "stash_push",
                   with({{"includeUntracked", false}, {"message", "bench"}, {"paths", paths}}),
                   with_status(repo, {{"--literal-pathspecs", "stash", "push", "-m", "bench", "--",
                                       stashed}})});
  // `stash@{0}` is the newest entry, the one just pushed, so stashes that were there before are
  // not touched. Applying restores the file but keeps the entry, which the drop after it removes.
  cycle.push_back({"stash_apply", "stash_apply", with({{"selector", "stash@{0}"}}),
                   with_status(repo, {{"stash", "apply", "stash@{0}"}})});
  cycle.push_back({"stash_drop", "stash_drop", with({{"selector", "stash@{0}"}}),
                   with_status(repo, {{"stash", "drop", "stash@{0}"}})});
  // The drop removed the entry, so the pop needs a new one. Without a message argument here, the
  // git side has no `-m` either.
  cycle.push_back({"stash_push_again", "stash_push",
                   with({{"includeUntracked", false}, {"paths", paths}}),
                   with_status(repo, {{"--literal-pathspecs", "stash", "push", "--", stashed}})});
  cycle.push_back({"stash_pop", "stash_pop", with({{"selector", "stash@{0}"}}),
                   with_status(repo, {{"stash", "pop", "stash@{0}"}})});
  return cycle;
}

// bench/remotes.sh prepares the repository: 50 commits on main tracking
// origin/main of a local bare remote, and seven more remotes.
std::vector<Step> remotes_cycle(const std::string& repo, const std::string& bare) {
  Json p = Json::object({{"path", repo}});
  // Git takes `-c` only before the subcommand, so these go in front of the action. BatchMode makes
  // ssh fail instead of waiting for a password.
  Args batch{"-c", "core.sshCommand=ssh -o BatchMode=yes"};
  auto network = [&](Args action) {
    Args args = batch;
    args.insert(args.end(), action.begin(), action.end());
    return args;
  };
  std::vector<Step> cycle;
  cycle.push_back(
      {"list_remotes", "list_remotes", p, {{repo, root_args()}, {repo, {"remote", "--verbose"}}}});
  // A chain of lookups: the current branch, that branch's remote, then the remote's URL. The git
  // side has `main` and `origin` written in, so it matches only while main is checked out and
  // tracks origin.
  cycle.push_back({"get_remote_url",
                   "get_remote_url",
                   p,
                   {{repo, root_args()},
                    {repo, {"symbolic-ref", "--quiet", "--short", "HEAD"}},
                    {repo, {"config", "branch.main.remote"}},
                    {repo, {"remote", "get-url", "--end-of-options", "origin"}}}});
  Json fetch_args = p;
  fetch_args["remote"] = "origin";
  cycle.push_back({"fetch", "fetch", fetch_args,
                   with_status(repo, {network({"fetch", "--end-of-options", "origin"})})});
  Json pull_args = p;
  pull_args["strategy"] = "ff-only";
  // After the pull, the large-file step looks for attribute patterns and
  // files git-lfs knows (none here), as every pull does.
  cycle.push_back(
      {"pull", "pull", pull_args,
       with_status(repo, {network({"pull", "--ff-only"}),
                          {"ls-files", "-z", "--cached", "--others", "--exclude-standard"},
                          {"rev-parse", "--git-path", "info/attributes"},
                          {"lfs", "ls-files", "--long", "--size", "--json"}})});
  // Index 4 is the `lfs ls-files` run: the root lookup is 0 and the four actions are 1 to 4. It
  // may exit non-zero, for one where git has no lfs command. Adding or moving an action above
  // shifts this index.
  cycle.back().runs[4].may_fail = true;
  cycle.push_back({"push", "push", p,
                   with_status(repo, {{"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"},
                                      network({"push"})})});
  Json add_args = p;
  add_args["name"] = "extra";
  add_args["url"] = bare;
  cycle.push_back({"add_remote",
                   "add_remote",
                   add_args,
                   {{repo, root_args()},
                    {repo, {"remote", "add", "--end-of-options", "extra", bare}},
                    {repo, {"remote", "--verbose"}}}});
  Json remove_args = p;
  remove_args["name"] = "extra";
  // Takes `extra` away again after each side; otherwise the next `remote add` would fail because
  // the name exists. Having no label, it is run but not timed, so its git side leaves out the root
  // lookup.
  cycle.push_back({"",
                   "remove_remote",
                   remove_args,
                   {{repo, {"remote", "remove", "--end-of-options", "extra"}}}});
  return cycle;
}

// bench/submodules.sh prepares the repository: 100 checked-out submodules
// mods/m0 .. mods/m99.
std::vector<Step> submodules_cycle(const std::string& repo) {
  const std::string target = "mods/m50";
  const std::string module = repo + "/" + target;
  // The reads that come before either action, the last three in the submodule's own directory. The
  // closing `true` is `may_fail`: with `--quiet`, symbolic-ref exits with 1 when HEAD is detached,
  // the usual state of a submodule after checkout.
  std::vector<GitRun> read_target{
      {repo, root_args()},
      {repo, {"ls-files", "--stage", "-z"}},
      {repo,
       {"config", "-z", "--file", ".gitmodules", "--get-regexp", "^submodule\\..*\\.(path|url)$"}},
      {module, {"rev-parse", "HEAD"}},
      {module,
       {"status", "--porcelain=v1", "--untracked-files=normal", "--ignore-submodules=none"}},
      {module, {"symbolic-ref", "--quiet", "--short", "HEAD"}, true}};
  // Makes a step of seven runs: a copy of the six reads, then the action itself.
  auto action = [&](std::string name, Args args) {
    Json json = Json::object(
        {{"path", repo}, {"modulePath", target}, {"action", name}, {"recursive", false}});
    std::vector<GitRun> runs = read_target;
    runs.push_back({repo, std::move(args)});
    return Step{"submodule_action " + name, "submodule_action", json, runs};
  };
  std::vector<Step> cycle;
  // Neither action needs a step to undo it: syncing URLs that already agree, or adding a submodule
  // whose commit is already staged, can be repeated with the same result.
  cycle.push_back(action("sync", {"--literal-pathspecs", "submodule", "sync", "--", target}));
  cycle.push_back(action("stage", {"--literal-pathspecs", "add", "--", target}));
  return cycle;
}

// bench/lfs.sh prepares the repository: the 100,000 files of the status
// benchmark with git-lfs active and one pattern tracked.
std::vector<Step> lfs_cycle(const std::string& repo) {
  // These runs only read, so the cycle needs no reset. The three filter lookups may fail because
  // `git config --get` exits with 1 for a key that is not set.
  std::vector<GitRun> runs{{repo, root_args()},
                           {repo, {"lfs", "version"}},
                           {repo, {"ls-files", "-z", "--cached", "--others", "--exclude-standard"}},
                           {repo, {"rev-parse", "--git-path", "info/attributes"}},
                           {repo, {"lfs", "track", "--json"}},
                           {repo, {"lfs", "ls-files", "--long", "--size", "--json"}},
                           {repo, {"config", "--get", "filter.lfs.process"}, true},
                           {repo, {"config", "--get", "filter.lfs.clean"}, true},
                           {repo, {"config", "--get", "filter.lfs.smudge"}, true},
                           {repo, {"rev-parse", "--git-path", "hooks/pre-push"}}};
  return {Step{"git_lfs_status", "git_lfs_status", Json::object({{"path", repo}}), runs}};
}

// ---- Reporting through Google Benchmark. ----

std::map<std::string, AreaResult>& results() {
  // Lives as long as the process, so the separately registered benchmarks of an area share one
  // measurement.
  static std::map<std::string, AreaResult> cache;
  return cache;
}

// A variable set to the empty string counts as unset.
const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The area's cycle, or why there is none.
std::expected<std::vector<Step>, std::string> cycle_of(const std::string& area) {
  auto unset = [](const char* variable, const char* script) {
    return std::unexpected(std::string(variable) + " is not set (run " + script + ")");
  };
  if (area == "refs") {
    const char* repo = env("QUARN_BENCH_REFS_REPO");
    const char* stashed = env("QUARN_BENCH_REFS_STASHED");
    // The refs cycle needs the path of the changed file as well as the repository; remotes
    // likewise needs the bare repository's path.
    if (!repo || !stashed) return unset("QUARN_BENCH_REFS_REPO", "bench/refs.sh");
    return refs_cycle(repo, stashed);
  }
  if (area == "remotes") {
    const char* repo = env("QUARN_BENCH_REMOTES_REPO");
    const char* bare = env("QUARN_BENCH_REMOTES_BARE");
    if (!repo || !bare) return unset("QUARN_BENCH_REMOTES_REPO", "bench/remotes.sh");
    return remotes_cycle(repo, bare);
  }
  if (area == "submodules") {
    const char* repo = env("QUARN_BENCH_SUBMODULES_REPO");
    if (!repo) return unset("QUARN_BENCH_SUBMODULES_REPO", "bench/submodules.sh");
    return submodules_cycle(repo);
  }
  // The fallback: any area name other than the three above ends up here.
  const char* repo = env("QUARN_BENCH_LFS_REPO");
  if (!repo) return unset("QUARN_BENCH_LFS_REPO", "bench/lfs.sh");
  return lfs_cycle(repo);
}

void report(benchmark::State& state, const std::string& area, const std::string& label) {
  auto& cache = results();
  // The first benchmark of an area to run measures the whole cycle; the others read the cache.
  // Filtering for one label therefore still runs every step of its area, as the steps depend on
  // each other. An error is cached too, so a failed area is not tried again.
  if (!cache.contains(area)) {
    auto cycle = cycle_of(area);
    cache[area] = cycle ? measure(area, *cycle) : AreaResult{{}, {}, cycle.error()};
  }
  const AreaResult& result = cache[area];
  for (auto _ : state) {
    if (!result.error.empty()) {
      state.SkipWithError(result.error.c_str());
      break;
    }
    // `at` throws for a label the cycle doesn't have, so the names registered in `main` must match
    // the step labels exactly.
    const Figures& f = result.figures.at(label);
    // Google Benchmark takes seconds here: a median of 12 ms is passed as 0.012.
    state.SetIterationTime(f.command_ms / 1000);
    state.counters["git_runs_ms"] = f.git_ms;
    state.counters["command_ms"] = f.command_ms;
    state.counters["ratio"] = f.ratio;
  }
}

void register_area(const std::string& area, const std::vector<std::string>& labels) {
  for (const std::string& label : labels) {
    std::string name = area + "/" + label;
    // Only the registered name loses its spaces, as in `submodules/submodule_action_sync`; the
    // lookup keeps the original label.
    for (char& c : name) {
      if (c == ' ') c = '_';
    }
    // The lambda copies area and label because it runs after this function has returned. One
    // iteration with manual time is enough: the figure is already a median, and the body only
    // reads it from the cache.
    benchmark::RegisterBenchmark(
        name.c_str(), [area, label](benchmark::State& state) { report(state, area, label); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // These lists repeat the labels of the cycles by hand, so a new labelled step shows up in the
  // report only once it is added here. Registration doesn't look at the environment; an area
  // without its variables appears with an error saying which script to run.
  register_area("refs", {"create_branch", "checkout_branch", "rename_branch", "set_branch_upstream",
                         "delete_branch", "create_tag", "delete_tag", "stash_push", "stash_apply",
                         "stash_drop", "stash_push_again", "stash_pop"});
  register_area("remotes",
                {"list_remotes", "get_remote_url", "fetch", "pull", "push", "add_remote"});
  register_area("submodules", {"submodule_action sync", "submodule_action stage"});
  register_area("lfs", {"git_lfs_status"});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
