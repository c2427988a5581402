/*
 * Loads what the interface needs to show a repository, and creates new ones. Opening resolves the
 * root, starts reading the status on a side thread, and runs the branch, tag, stash, history and
 * file loaders beside it; the file loader is handed the pending status so that it can share that
 * result. The loaders come as a table of functions, which lets a caller swap one out, as is done
 * when the file list is not wanted. The results are gathered into one bundle and turned into JSON.
 */
#include "git/repository/open_repository.h"

#include <filesystem>
#include <future>
#include <system_error>

#include "core/concurrency.h"
#include "core/process.h"
#include "core/text.h"
#include "git/repository/repo.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

constexpr std::uint32_t default_first_page_size = 100;
constexpr std::uint32_t max_first_page_size = 500;

std::vector<std::string> init_args(const std::string& branch) { return {"init", "-b", branch}; }

}  // namespace

// An absent warning is written as null, so the key is present in every answer.
Json repository_bundle_json(const RepositoryBundle& bundle) {
  Json json = Json::object();
  json["status"] = Json(bundle.status);
  json["branches"] = Json(bundle.branches);
  json["tags"] = Json(bundle.tags);
  json["stashes"] = Json(bundle.stashes);
  json["commits"] = commits_to_json(bundle.commits);
  json["files"] = repository_files_json(bundle.files);
  json["warning"] = bundle.warning ? Json(*bundle.warning) : Json(nullptr);
  return json;
}

// No limit gives 100, 0 is raised to 1, 50 stays 50 and 700 is cut to 500. The result therefore
// lies between 1 and 500.
std::uint32_t first_history_page_size(std::optional<std::uint32_t> commit_limit) {
  if (!commit_limit) return default_first_page_size;
  if (*commit_limit == 0) return 1;
  return std::min(*commit_limit, max_first_page_size);
}

const RepositoryLoaders& repository_loaders() {
  // A function-local static is built once, even under concurrent first calls, and lives until the
  // program exits, so callers may keep the reference.
  static const RepositoryLoaders loaders{
      [](const std::string& root) { return list_branches(root); },
      [](const std::string& root) { return list_tags(root); },
      [](const std::string& root) { return list_stashes(root); },
      [](const std::string& root, std::uint32_t page_size) {
        return read_commit_graph(root, page_size, 0);
      },
      [](const std::string& root, const PendingStatus& status) {
        return list_repository_files(root, status);
      },
  };
  return loaders;
}

std::expected<RepositoryBundle, std::string> run_repository_loaders(
    const std::string& root, std::uint32_t page_size, const PendingStatus& status,
    const RepositoryLoaders& loaders) {
  // Side-work futures wait for their thread when destroyed, so every
  // return below happens only after all five loaders (and their git
  // processes) have ended. The threads read `root` and `status` in place.
  auto branches = start_side_work([&] { return loaders.branches(root); });
  auto tags = start_side_work([&] { return loaders.tags(root); });
  auto stashes = start_side_work([&] { return loaders.stashes(root); });
  // The history loader checks HEAD itself: without a commit there (a new
  // repository, an orphan branch, a damaged HEAD) it answers an empty page
  // without running git's log, and the other lists are still loaded.
  auto history = start_side_work([&] { return loaders.history(root, page_size); });
  auto files = start_side_work([&] { return loaders.files(root, status); });

  RepositoryBundle bundle;
  // Results are joined in a fixed order, not in order of completion. If both tags and history
  // fail, the tag error is the one returned, so the message does not depend on timing.
  QUARN_TRY(bundle.branches, join_git_worker("branch", std::move(branches)));
  QUARN_TRY(bundle.tags, join_git_worker("tag", std::move(tags)));
  QUARN_TRY(bundle.stashes, join_git_worker("stash", std::move(stashes)));
  QUARN_TRY(bundle.commits, join_git_worker("history", std::move(history)));
  QUARN_TRY(bundle.files, join_git_worker("file tree", std::move(files)));
  return bundle;
}

std::expected<RepositoryBundle, std::string> load_repository_bundle(
    const std::string& root, std::optional<std::uint32_t> commit_limit,
    const RepositoryLoaders& loaders) {
  // share() lets the file loader and this function both read the one result, so the status is read
  // once per load. The thread uses root by reference, so root must outlive it.
  PendingStatus status = start_side_work([&] { return read_repository_status(root); }).share();
  auto bundle =
      run_repository_loaders(root, first_history_page_size(commit_limit), status, loaders);
  // The status is checked before the bundle, so its error wins when both failed; a file loader
  // that waited on the same status may have failed because of it.
  if (!status.get()) return std::unexpected(status.get().error());
  if (!bundle) return bundle;
  // Copied rather than moved, because a shared future gives only const access to its value.
  bundle->status = *status.get();
  return bundle;
}

std::expected<RepoStatus, std::string> init_repository(std::string_view path,
                                                       const std::optional<std::string>& branch) {
  const std::string directory(trim(path));
  if (directory.empty()) return std::unexpected(std::string("Repository path must not be empty."));
  std::error_code error;
  // Missing parents are created too, and a folder that already exists is not an error, so an
  // existing project can be initialised in place.
  std::filesystem::create_directories(directory, error);
  if (error)
    return std::unexpected("Could not create repository folder: " + os_error_text(error.value()));
  // An absent branch becomes main, while one that is given but blank is refused below.
  const std::string initial(trim(branch.value_or("main")));
  if (initial.empty()) return std::unexpected(std::string("Initial branch must not be empty."));

  // The command is set to run in the new folder, which is why the arguments carry no path.
  ProcessSpec spec = git_command_in(directory);
  for (std::string& arg : init_args(initial)) spec.arg(std::move(arg));
  // Failure comes in two forms: git could not be run, which returns here, or it ran and reported
  // failure, which is handled below with git's own detail.
  QUARN_TRY(GitProcessOutput output, run_git_command(spec));
  if (!output.success()) {
    return std::unexpected("Could not initialize repository: " + git_failure_detail(output));
  }
  return read_repository_status(directory);
}

namespace {

const RepositoryLoaders& loaders_without_files() {
  static const RepositoryLoaders loaders = [] {
    RepositoryLoaders copy = repository_loaders();
    copy.files = [](const std::string&, const PendingStatus&) {
      return std::expected<std::vector<RepositoryFile>, std::string>(std::vector<RepositoryFile>{});
    };
    return copy;
  }();
  return loaders;
}

}  // namespace

CommandResult open_repository_bundle_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit_limit, read_arg<std::optional<std::uint32_t>>(call, "commitLimit"));
  // Without the file list (withFiles false) the answer stays small in a
  // large working tree: the interface shows the status and the history
  // first and asks for the files afterwards.
  QUARN_TRY(auto with_files, read_arg<std::optional<bool>>(call, "withFiles"));
  // Leaving withFiles out means the files are loaded. Both tables are static, so the reference
  // stays valid inside the work below.
  const RepositoryLoaders& loaders =
      with_files.value_or(true) ? repository_loaders() : loaders_without_files();
  return run_blocking_work("Could not load repository", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(RepositoryBundle bundle, load_repository_bundle(root, commit_limit, loaders));
    return repository_bundle_json(bundle);
  });
}

// Reads the status alone, without the loaders, and does so directly instead of through
// run_blocking_work.
CommandResult open_repository_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  return Json(status);
}

CommandResult init_repository_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto branch, read_arg<std::optional<std::string>>(call, "initialBranch"));
  QUARN_TRY(RepoStatus status, init_repository(path, branch));
  return Json(status);
}

}  // namespace quarn
