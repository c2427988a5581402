/*
 * Builds the argument lists for fetch, pull and push, runs them against a remote and reads the
 * repository status afterwards. Each command reads its arguments, then works in a blocking task:
 * it finds the root and the ssh arguments, builds the git arguments, runs them with the
 * credentials and answers the new status. Names are checked while the arguments are built, so a
 * refused name ends the command before its network run.
 */
#include "git/refs/sync.h"

#include <future>

#include "core/concurrency.h"
#include "core/logger.h"
#include "core/text.h"
#include "git/changes/commit.h"
#include "git/changes/merge.h"
#include "git/changes/status.h"
#include "git/refs/branch_names.h"
#include "git/refs/branches.h"
#include "git/refs/remote_names.h"
#include "git/repository/lfs.h"
#include "git/repository/repo.h"
#include "git/runner/network.h"

namespace quarn {
namespace {

// Without a remote the separator is left out too, and git picks the remote from its own
// configuration.
std::vector<std::string> fetch_args(bool prune, const std::optional<std::string>& remote) {
  std::vector<std::string> args{"fetch"};
  if (prune) args.push_back("--prune");
  if (remote) args.insert(args.end(), {"--end-of-options", *remote});
  return args;
}
// An empty list means the strategy is unknown, which build_pull_arguments turns into an error.
// Each strategy is spelled out as an option, so the user's pull.rebase setting does not decide it,
// and "--no-edit" keeps a merge from opening an editor.
std::vector<std::string> pull_strategy_args(std::string_view strategy) {
  if (strategy == "merge") return {"pull", "--no-rebase", "--no-edit"};
  if (strategy == "rebase") return {"pull", "--rebase"};
  if (strategy == "ff-only") return {"pull", "--ff-only"};
  return {};
}
// A branch always travels as a full ref, so no name ("+main", "a:b") is
// read as a forced update or a pair of refs.
std::string branch_ref(const std::string& branch) { return "refs/heads/" + branch; }
std::vector<std::string> set_upstream_push_args(const std::string& remote,
                                                const std::string& branch) {
  // Naming both sides pushes to the same branch name on the remote whatever push.default says:
  // "main" becomes "refs/heads/main:refs/heads/main".
  return {"push", "--set-upstream", "--end-of-options", remote,
          branch_ref(branch) + ":" + branch_ref(branch)};
}
std::vector<std::string> upstream_query_args() {
  return {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{u}"};
}

// Blank text counts as not given, and other text loses its outer spaces: " origin " becomes
// "origin".
std::optional<std::string> present(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view trimmed = trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The branch HEAD points to, refused when git would read it as an option.
std::expected<std::string, std::string> current_branch_for_remote(const std::string& root) {
  auto branch = current_branch_name(root);
  if (branch && branch->starts_with('-'))
    return std::unexpected(std::string("Branch name must not start with '-'."));
  return branch;
}

// Only the exit status matters. A run that yields no output at all also counts as no upstream, so
// the push then names its remote and branch itself.
bool has_upstream(const std::string& root) {
  auto output = run_git_output(root, upstream_query_args());
  return output && output->success();
}

// The arguments every network command reads first; `remote` is read after
// the command's own ones, in the order the interface lists them.
struct NetworkArgs {
  std::string path;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> remote;
};

std::expected<NetworkArgs, std::string> read_network_args(const CommandContext& call) {
  NetworkArgs args;
  QUARN_TRY(args.path, read_arg<std::string>(call, "path"));
  QUARN_TRY(args.username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(args.password, read_arg<std::optional<std::string>>(call, "password"));
  return args;
}

// The repository's root, and the ssh arguments of its network runs. Both
// need only some directory of the repository, so they are looked up side by
// side; a path that is no repository answers the root lookup's error.
struct NetworkStart {
  std::string root;
  std::vector<std::string> ssh;
};

std::expected<NetworkStart, std::string> start_network_command(const std::string& path) {
  // A blank path starts no ssh lookup; the root lookup alone decides the answer.
  if (trim(path).empty()) {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    return NetworkStart{root, {}};
  }
  auto ssh = start_side_work([&path] { return ssh_batch_mode_arguments(path); });
  auto root = resolve_repo_root(path);
  // Collected before the root's error is returned, so the side work is done with the caller's
  // `path` on either outcome.
  std::vector<std::string> ssh_arguments = ssh.get();
  if (!root) return std::unexpected(std::move(root.error()));
  return NetworkStart{std::move(*root), std::move(ssh_arguments)};
}

// The root and ssh arguments of a fetch, and its checked remote. A named
// remote is checked beside the root lookup, in the same git run as the ssh
// lookup; its answer counts only once the path proved to be a repository.
struct FetchStart {
  NetworkStart start;
  std::optional<std::string> remote;
};

std::expected<FetchStart, std::string> start_fetch(const NetworkArgs& args) {
  auto named = present(args.remote);
  // Only a named remote needs the combined check. Otherwise the returned remote is unset and
  // fetch_args names none.
  if (!named || trim(args.path).empty()) {
    QUARN_TRY(NetworkStart start, start_network_command(args.path));
    return FetchStart{std::move(start), std::nullopt};
  }
  auto checked = start_side_work([&] {
    return std::expected<NetworkRemote, std::string>(check_network_remote(args.path, *named));
  });
  QUARN_TRY(std::string root, resolve_repo_root(args.path));
  QUARN_TRY(NetworkRemote remote,
            join_side_work(std::move(checked), "Could not check the remote."));
  // The name is a result of its own inside the joined answer: the join can succeed while the
  // remote is still refused.
  QUARN_TRY(std::string name, std::move(remote.name));
  return FetchStart{NetworkStart{std::move(root), std::move(remote.ssh)}, std::move(name)};
}

std::expected<RepoStatus, std::string> fetch(const NetworkArgs& args, bool prune) {
  QUARN_TRY(FetchStart fetch_start, start_fetch(args));
  const NetworkStart& start = fetch_start.start;
  auto credentials = usable_credentials(args.username, args.password);
  QUARN_TRY(
      [[maybe_unused]] std::string output,
      run_remote_git(start.root, fetch_args(prune, fetch_start.remote), credentials, start.ssh));
  return read_repository_status(start.root);
}

std::expected<RepoStatus, std::string> pull(const NetworkArgs& args, std::string_view strategy,
                                            const std::optional<std::string>& branch,
                                            bool allow_unrelated_histories) {
  // git refuses to pull over unresolved conflicts; such a refusal must not
  // pass for a pull that stopped on conflicts of its own.
  ConflictsBefore conflicts(args.path);
  QUARN_TRY(NetworkStart start, start_network_command(args.path));
  const std::string& root = start.root;
  QUARN_TRY(auto pull_args,
            build_pull_arguments(root, strategy, args.remote, branch, allow_unrelated_histories));
  // Must be settled before the pull runs, because afterwards old conflicts could not be told from
  // new ones.
  bool conflicts_before = conflicts.answer(root);
  auto credentials = usable_credentials(args.username, args.password);
  // This runner hands back the output of a failed git run as well, which is needed here because a
  // pull that stops on conflicts also exits with a failure.
  QUARN_TRY(GitProcessOutput output,
            run_remote_git_output(root, pull_args, credentials, start.ssh));
  if (!output.success()) {
    QUARN_TRY(RepoStatus status, read_repository_status(root));
    // A clean start followed by conflicts answers the status as a success, so the interface can
    // show them. If conflicts were there before, or none exist now, git's message is the error.
    if (!conflicts_before && status_has_conflicts(status)) return status;
    return std::unexpected(network_failure_message(output));
  }
  // Runs only after git's pull succeeded, so an error from here does not mean that nothing was
  // pulled: the branch may already have moved.
  if (auto lfs =
          pull_lfs_objects_if_used(root, present(args.remote), args.username, args.password, false);
      !lfs) {
    return std::unexpected(std::move(lfs.error()));
  }
  return read_repository_status(root);
}

std::expected<RepoStatus, std::string> push(const NetworkArgs& args, bool force) {
  QUARN_TRY(NetworkStart start, start_network_command(args.path));
  const std::string& root = start.root;
  QUARN_TRY(auto push_args, build_push_arguments(root, args.remote));
  // Applied to the finished list, so it covers both the bare "push" and the one that sets an
  // upstream.
  if (force) push_args = with_force_arguments(std::move(push_args));
  auto credentials = usable_credentials(args.username, args.password);
  auto pushed = run_remote_git(root, push_args, credentials, start.ssh);
  if (!pushed && is_lfs_http_413_error(pushed.error())) {
    log_warn(remote_log_target, "Git LFS upload returned HTTP 413; retrying push with HTTP/1.1");
    // The retry wraps the same arguments, so a forced push keeps its lease. It happens once; a
    // second failure is reported with its own text.
    pushed = run_remote_git(root, with_http11_arguments(push_args), credentials, start.ssh);
    if (!pushed) {
      return std::unexpected(
          "Git LFS upload was rejected with HTTP 413 even after retrying with HTTP/1.1: " +
          pushed.error());
    }
  }
  if (!pushed) return std::unexpected(std::move(pushed.error()));
  return read_repository_status(root);
}

}  // namespace

std::expected<std::string, std::string> default_push_remote(const std::string& root) {
  // "origin" is chosen only when a fetch URL can be read for it; otherwise the first configured
  // remote is tried.
  if (get_remote_fetch_url(root, "origin")) return std::string("origin");
  auto first = first_configured_remote(root);
  if (!first) {
    return std::unexpected(std::string("This branch has no upstream and no remote is configured."));
  }
  // A remote configured under a name git would read as an option.
  if (first->starts_with('-')) return std::unexpected(std::string("Invalid remote name."));
  return *first;
}

std::expected<std::vector<std::string>, std::string> build_push_arguments(
    const std::string& root, const std::optional<std::string>& remote) {
  // A named remote wins over an existing upstream: the push goes there and makes it the branch's
  // new upstream.
  if (auto named = present(remote)) {
    QUARN_TRY(std::string name, validate_remote_name(root, *named, true));
    QUARN_TRY(std::string branch, current_branch_for_remote(root));
    return set_upstream_push_args(name, branch);
  }
  // With an upstream, the bare "push" leaves the destination to git's configuration.
  if (has_upstream(root)) return std::vector<std::string>{"push"};
  // The branch is looked up before the remote, so when both fail the branch's error is the one
  // answered.
  QUARN_TRY(std::string branch, current_branch_for_remote(root));
  QUARN_TRY(std::string name, default_push_remote(root));
  return set_upstream_push_args(name, branch);
}

std::expected<std::vector<std::string>, std::string> build_pull_arguments(
    const std::string& root, std::string_view strategy, const std::optional<std::string>& remote,
    const std::optional<std::string>& branch, bool allow_unrelated_histories) {
  std::vector<std::string> args = pull_strategy_args(strategy);
  if (args.empty()) return std::unexpected(std::string("Unknown pull strategy."));
  // The flag is ignored for the other strategies, without an error.
  if (strategy == "merge" && allow_unrelated_histories) {
    args.push_back("--allow-unrelated-histories");
  }
  auto named = present(remote);
  // Without a remote, a given `branch` is not used either, and git pulls from the configured
  // upstream.
  if (!named) return args;
  QUARN_TRY(std::string name, validate_remote_name(root, *named, true));
  std::string branch_name;
  if (auto given = present(branch)) {
    // Tested on the trimmed name, before normalize_branch_name sees it. The current branch gets
    // the same test in current_branch_for_remote.
    if (given->starts_with('-'))
      return std::unexpected(std::string("Branch name must not start with '-'."));
    QUARN_TRY(branch_name, normalize_branch_name(*given));
  } else {
    QUARN_TRY(branch_name, current_branch_for_remote(root));
  }
  // A merge pull of "main" from "origin" ends up as: pull --no-rebase --no-edit --end-of-options
  // origin refs/heads/main.
  args.insert(args.end(), {"--end-of-options", name, branch_ref(branch_name)});
  return args;
}

std::vector<std::string> with_force_arguments(std::vector<std::string> push_arguments) {
  // The options go right after the first element, which must be "push", and so stand ahead of any
  // "--end-of-options". This has to happen before with_http11_arguments, which puts "-c" in front.
  // The list must not be empty.
  push_arguments.insert(push_arguments.begin() + 1, {"--force-with-lease", "--force-if-includes"});
  return push_arguments;
}

// Letter case is ignored for ASCII. Both "lfs:" and one of the 413 phrases must appear, so "error:
// RPC failed; HTTP 413" alone gives false and starts no retry.
bool is_lfs_http_413_error(std::string_view message) {
  std::string lowered(message);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered.find("lfs:") == std::string::npos) return false;
  for (std::string_view phrase : {"http 413", "413 content too large", "413 payload too large",
                                  "413 request entity too large"}) {
    if (lowered.find(phrase) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> with_http11_arguments(const std::vector<std::string>& args) {
  // "-c" is an option of git itself, not of push, so it must come before the subcommand. The
  // setting lasts for this one run.
  std::vector<std::string> result{"-c", "http.version=HTTP/1.1"};
  result.insert(result.end(), args.begin(), args.end());
  return result;
}

CommandResult fetch_command(CommandContext& call) {
  QUARN_TRY(NetworkArgs args, read_network_args(call));
  QUARN_TRY(auto prune, read_arg<std::optional<bool>>(call, "prune"));
  QUARN_TRY(args.remote, read_arg<std::optional<std::string>>(call, "remote"));
  return run_blocking_work("Could not fetch repository", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, fetch(args, prune.value_or(false)));
    return Json(status);
  });
}

CommandResult pull_command(CommandContext& call) {
  QUARN_TRY(NetworkArgs args, read_network_args(call));
  QUARN_TRY(auto strategy, read_arg<std::optional<std::string>>(call, "strategy"));
  QUARN_TRY(args.remote, read_arg<std::optional<std::string>>(call, "remote"));
  QUARN_TRY(auto branch, read_arg<std::optional<std::string>>(call, "branch"));
  QUARN_TRY(auto allow_unrelated, read_arg<std::optional<bool>>(call, "allowUnrelatedHistories"));
  return run_blocking_work("Could not pull", [&]() -> CommandResult {
    // "merge" stands in only for a missing strategy; an empty string is passed on and refused as
    // unknown.
    QUARN_TRY(RepoStatus status,
              pull(args, strategy.value_or("merge"), branch, allow_unrelated.value_or(false)));
    return Json(status);
  });
}

CommandResult push_command(CommandContext& call) {
  QUARN_TRY(NetworkArgs args, read_network_args(call));
  QUARN_TRY(auto force, read_arg<std::optional<bool>>(call, "forceWithLease"));
  QUARN_TRY(args.remote, read_arg<std::optional<std::string>>(call, "remote"));
  return run_blocking_work("Could not push", [&]() -> CommandResult {
    // Kept as a result instead of returning at once, so that a failure is logged before it is
    // answered.
    auto status = push(args, force.value_or(false));
    if (!status) {
      log_error(remote_log_target, "push failed: {}", status.error());
      return std::unexpected(std::move(status.error()));
    }
    log_info(remote_log_target, "push completed successfully");
    return Json(*status);
  });
}

}  // namespace quarn
