/*
 * Carries out a planned clone in stages that differ in how they fail. plan_clone checks the
 * request and builds the argument list before git starts; git then runs with a restricted
 * environment and, if needed, an askpass script. A failed clone or failed sparse patterns end the
 * call with an error, while a failed large-file download only fills the bundle's warning. The
 * bundle is loaded last, from the resolved root, so it shows the state after the sparse checkout
 * and the large-file step.
 */
#include "git/repository/clone.h"

#include <optional>

#include "core/process.h"
#include "core/text.h"
#include "git/repository/lfs.h"
#include "git/repository/repo.h"
#include "git/runner/auth.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> sparse_checkout_args() {
  return {"sparse-checkout", "set", "--no-cone", "--stdin"};
}

// Patterns travel over standard input, so their number is not bound by the command-line length
// limit and none can be read as an option. The line feed is the only separator; check_sparse_paths
// has already refused control characters in the paths that clone_repository passes on.
std::expected<void, std::string> set_sparse_patterns(const std::string& directory,
                                                     const std::vector<std::string>& paths) {
  std::string input;
  for (const std::string& path : paths) input += path + "\n";
  ProcessSpec spec = git_command_in(directory);
  for (std::string& arg : sparse_checkout_args()) spec.arg(std::move(arg));
  spec.stdin_mode = StdinMode::pipe;
  auto output = run_process(spec, input);
  if (!output) {
    const RunFailure& failure = output.error();
    // A process that never started has its own wording; once it ran, the stage tells a failed
    // write of the patterns from a failed read of the output.
    if (!failure.started) return std::unexpected(git_spawn_error(failure.failure.error));
    if (failure.failure.stage == ChildFailureStage::write_input) {
      return std::unexpected("Could not send input to Git: " + failure.failure.error.text());
    }
    return std::unexpected("Could not read Git output: " + failure.failure.error.text());
  }
  GitProcessOutput finished{std::move(output->stdout_bytes), std::move(output->stderr_bytes),
                            output->status};
  if (!finished.success())
    return std::unexpected("Git command failed: " + git_run_detail(finished));
  return {};
}

}  // namespace

std::expected<void, std::string> configure_sparse_checkout(const std::string& directory,
                                                           const std::vector<std::string>& paths) {
  auto configured = set_sparse_patterns(directory, paths);
  if (!configured) {
    return std::unexpected("Repository cloned, but sparse checkout could not be configured: " +
                           configured.error());
  }
  return {};
}

std::expected<RepositoryBundle, std::string> clone_repository(const CloneRequest& request) {
  QUARN_TRY(ClonePlan plan, plan_clone(request));

  ProcessSpec spec = git_command();
  spec.args = plan.args;
  spec.set_env("GIT_TERMINAL_PROMPT", "0");
  // Large files are downloaded by the step after the clone, whose failure
  // is a warning; a git-lfs installed in the user's configuration would
  // otherwise download them during the checkout and fail the whole clone.
  spec.set_env("GIT_LFS_SKIP_SMUDGE", "1");
  drop_command_transports_from_allow_list(spec);
  spec.stdin_mode = StdinMode::null;
  limit_remote_silence(spec);
  // Declared outside the branch so that the script outlives the run: git calls it while
  // run_process is waiting.
  std::optional<AskpassScript> script;
  // plan_clone sets with_credentials only when both optionals hold a value, so dereferencing
  // username and password below is valid. The plan then begins with an empty credential.helper,
  // which clears the helpers from the user's configuration; the script's own setting has to follow
  // it, or it would be cleared as well.
  if (plan.with_credentials) {
    QUARN_TRY(AskpassScript written, write_askpass_script());
    script.emplace(std::move(written));
    // Right after the plan's "-c credential.helper=".
    spec.args.insert(spec.args.begin() + 2, {"-c", askpass_helper_setting(*script)});
    // The script answers only for the host git really contacts for the URL
    // (after the user's URL aliases), so submodules and large files stored
    // elsewhere never get these credentials.
    set_askpass_environment(spec, *script, {*request.username, *request.password},
                            credential_host_for_url(plan.url, script->directory()));
  }
  auto output = run_process(spec);
  script.reset();
  if (!output) return std::unexpected(git_spawn_error(output.error().failure.error));
  GitProcessOutput finished = git_process_output(std::move(*output));
  if (!finished.success()) {
    return std::unexpected(auth_aware_failure(git_failure_detail(finished), "Git clone failed: "));
  }

  if (!plan.sparse_paths.empty()) {
    // Nothing here removes the new folder when this step fails, and the error text says that the
    // clone itself succeeded.
    if (auto configured = configure_sparse_checkout(plan.destination, plan.sparse_paths);
        !configured) {
      return std::unexpected(std::move(configured.error()));
    }
  }
  QUARN_TRY(std::string root, resolve_repo_root(to_valid_utf8(plan.destination)));

  std::optional<std::string> warning;
  // An empty remote has no HEAD commit and nothing to download.
  if (resolve_commit(root, "HEAD")) {
    auto pulled = pull_lfs_objects_if_used(root, std::string("origin"), request.username,
                                           request.password, true);
    if (!pulled) {
      warning = "Repository cloned, but Git LFS objects could not be downloaded automatically: " +
                pulled.error();
    }
  }
  QUARN_TRY(RepositoryBundle bundle, load_repository_bundle(root, request.commit_limit));
  bundle.warning = std::move(warning);
  return bundle;
}

// Arguments are read before the blocking work begins, so one that cannot be read ends the call
// before git runs. The lambda holds request by reference, which therefore has to stay alive until
// the work has answered.
CommandResult clone_repository_command(CommandContext& call) {
  CloneRequest request;
  QUARN_TRY(request.remote_url, read_arg<std::string>(call, "remoteUrl"));
  QUARN_TRY(request.parent_path, read_arg<std::string>(call, "parentPath"));
  QUARN_TRY(request.directory_name, read_arg<std::optional<std::string>>(call, "directoryName"));
  QUARN_TRY(request.username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(request.password, read_arg<std::optional<std::string>>(call, "password"));
  QUARN_TRY(request.commit_limit, read_arg<std::optional<std::uint32_t>>(call, "commitLimit"));
  CloneOptions& options = request.options;
  QUARN_TRY(options.branch, read_arg<std::optional<std::string>>(call, "branch"));
  QUARN_TRY(auto blobless, read_arg<std::optional<bool>>(call, "blobless"));
  options.blobless = blobless.value_or(false);
  QUARN_TRY(options.custom_flags, read_arg<std::optional<std::string>>(call, "customFlags"));
  QUARN_TRY(options.shallow_depth, read_arg<std::optional<std::uint32_t>>(call, "shallowDepth"));
  QUARN_TRY(options.shallow_since, read_arg<std::optional<std::string>>(call, "shallowSince"));
  QUARN_TRY(auto sparse, read_arg<std::optional<bool>>(call, "sparse"));
  options.sparse = sparse.value_or(false);
  QUARN_TRY(options.sparse_paths,
            read_arg<std::optional<std::vector<std::string>>>(call, "sparsePaths"));
  return run_blocking_work("Could not clone repository", [&]() -> CommandResult {
    QUARN_TRY(RepositoryBundle bundle, clone_repository(request));
    return repository_bundle_json(bundle);
  });
}

}  // namespace quarn
