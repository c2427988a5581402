/*
 * Changes local branches by running git and answers with the repository status read afterwards.
 * Each operation resolves the repository root, checks its names, builds an argument list and hands
 * it to run_then_read_status, so a refused name ends the call before git changes anything. The
 * command functions at the end read their arguments from the call, run the matching operation and
 * turn its status into JSON. Checkout has its own name check, because it also accepts revisions
 * that are not branch names.
 */
#include "git/refs/branch_actions.h"

#include "core/text.h"
#include "git/refs/branch_names.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Names reaching these runs are normalised branch names (git's branch rules
// refuse a leading "-") or revisions followed by "--", so none is read as an
// option or a path.
std::vector<std::string> create_branch_args(const std::string& name) {
  return {"checkout", "-b", name};
}
std::vector<std::string> create_branch_at_args(const std::string& name, const std::string& hash) {
  return {"checkout", "-b", name, hash};
}
std::vector<std::string> rename_branch_args(const std::string& old_name,
                                            const std::string& new_name) {
  return {"branch", "-m", "--", old_name, new_name};
}
// With "-d" git refuses to delete a branch whose commits are not merged; "-D" deletes it
// regardless, and those commits may then be reachable from no branch.
std::vector<std::string> delete_branch_args(const std::string& name, bool force) {
  return {"branch", force ? "-D" : "-d", "--", name};
}
// The "--" makes git take the name as a revision only: a name such as "."
// or a file name can then never restore files over local changes.
std::vector<std::string> checkout_revision_args(const std::string& name) {
  return {"checkout", name, "--"};
}
std::vector<std::string> checkout_tracking_args(const std::string& local_name,
                                                const std::string& remote_name) {
  return {"checkout", "--track", "-b", local_name, remote_name, "--"};
}
std::vector<std::string> set_upstream_args(const std::string& upstream, const std::string& name) {
  return {"branch", "--set-upstream-to", upstream, name};
}
std::vector<std::string> unset_upstream_args(const std::string& name) {
  return {"branch", "--unset-upstream", name};
}

// The status is read only after git has succeeded, so it shows the new state. An error from that
// second step does not undo the first: the branch change has been made even though the caller gets
// an error.
std::expected<RepoStatus, std::string> run_then_read_status(const std::string& root,
                                                            const std::vector<std::string>& args) {
  QUARN_TRY(std::string ignored, run_git(root, args));
  return read_repository_status(root);
}

// The git run of a checkout: a local branch, a remote-tracking branch (its
// local branch, created with tracking when missing), else any revision. The
// refs that decide it are asked of one git run.
std::expected<std::vector<std::string>, std::string> checkout_args(const std::string& root,
                                                                   const std::string& name) {
  std::vector<std::string> refs{"refs/heads/" + name, "refs/remotes/" + name};
  // The first slash ends the remote's part: "origin/feature/x" gives the local name "feature/x". A
  // name without a slash, or with nothing after it as in "origin/", has no local part, and then
  // only two refs are asked for.
  std::size_t slash = name.find('/');
  const bool has_local_part = slash != std::string::npos && slash + 1 < name.size();
  std::string local_name = has_local_part ? name.substr(slash + 1) : std::string();
  if (has_local_part) refs.push_back("refs/heads/" + local_name);
  QUARN_TRY(auto found, read_ref_presence(root, refs));
  // The results are used in the order of refs. For "origin/main", an existing local branch of that
  // full name wins; otherwise, if the remote-tracking branch exists, local "main" is checked out
  // as it stands, or created to track "origin/main" when missing. A tag or hash matches neither
  // ref and goes to git unchanged. Testing has_local_part here also guards found[2], which exists
  // only when a third ref was asked for.
  if (found[0].exists || !found[1].exists || !has_local_part) return checkout_revision_args(name);
  if (found[2].exists) return checkout_revision_args(local_name);
  return checkout_tracking_args(local_name, name);
}

}  // namespace

std::expected<RepoStatus, std::string> create_branch(
    const std::string& path, const std::string& branch,
    const std::optional<std::string>& start_point) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string name, validate_new_branch_name(root, branch));
  // A blank start point counts as none, and the new branch then starts at the current HEAD.
  if (!start_point || trim(*start_point).empty())
    return run_then_read_status(root, create_branch_args(name));
  // git gets the value resolve_commit returned and not the caller's text, so a start point that
  // cannot be resolved fails here, before the checkout.
  QUARN_TRY(std::string hash, resolve_commit(root, *start_point));
  return run_then_read_status(root, create_branch_at_args(name, hash));
}

std::expected<RepoStatus, std::string> rename_branch(const std::string& path,
                                                     const std::string& old_branch,
                                                     const std::string& new_branch) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(auto names, require_rename_branch_names(root, old_branch, new_branch));
  return run_then_read_status(root, rename_branch_args(names.first, names.second));
}

std::expected<RepoStatus, std::string> delete_branch(const std::string& path,
                                                     const std::string& branch, bool force) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string name, require_deletable_branch(root, branch));
  return run_then_read_status(root, delete_branch_args(name, force));
}

std::expected<RepoStatus, std::string> checkout_branch(const std::string& path,
                                                       const std::string& branch) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  // Trimming comes before both tests, so " -f" is caught as an option too. The branch-name rules
  // are not applied, since they would refuse revisions such as "HEAD~2".
  std::string name(trim(branch));
  if (name.empty()) return std::unexpected(std::string("Branch name must not be empty."));
  // git would read such a name as one of its options.
  if (name.front() == '-')
    return std::unexpected(std::string("Branch name must not start with '-'."));
  QUARN_TRY(auto args, checkout_args(root, name));
  return run_then_read_status(root, args);
}

std::expected<RepoStatus, std::string> set_branch_upstream(
    const std::string& path, const std::string& branch,
    const std::optional<std::string>& upstream) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string name, require_local_branch(root, branch));
  // An absent or blank upstream asks for the present one to be removed.
  std::string wanted(upstream ? trim(*upstream) : std::string_view{});
  if (!wanted.empty()) {
    // Only remote-tracking branches qualify: "origin/main" is looked up as
    // refs/remotes/origin/main, so the name of a local branch alone is not enough.
    QUARN_TRY(bool exists, git_ref_exists(root, "refs/remotes/" + wanted));
    if (!exists) return std::unexpected("Remote branch '" + wanted + "' was not found.");
    return run_then_read_status(root, set_upstream_args(wanted, name));
  }
  // git fails when told to unset an upstream that is not configured. Looking for the merge setting
  // first makes removal repeatable: a branch without one just gets the current status.
  if (git_config_value(root, "branch." + name + ".merge"))
    return run_then_read_status(root, unset_upstream_args(name));
  return read_repository_status(root);
}

CommandResult create_branch_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto branch, read_arg<std::string>(call, "branch"));
  QUARN_TRY(auto start_point, read_arg<std::optional<std::string>>(call, "startPoint"));
  // The lambda captures this function's locals by reference, so the work has to finish before the
  // function returns. The same holds for the other commands that use run_blocking_work.
  return run_blocking_work("Could not create branch", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, create_branch(path, branch, start_point));
    return Json(status);
  });
}

CommandResult rename_branch_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto old_branch, read_arg<std::string>(call, "oldBranch"));
  QUARN_TRY(auto new_branch, read_arg<std::string>(call, "newBranch"));
  return run_blocking_work("Could not rename branch", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, rename_branch(path, old_branch, new_branch));
    return Json(status);
  });
}

CommandResult delete_branch_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto branch, read_arg<std::string>(call, "branch"));
  QUARN_TRY(auto force, read_arg<std::optional<bool>>(call, "force"));
  return run_blocking_work("Could not delete branch", [&]() -> CommandResult {
    // A missing force argument means false, so unmerged commits are given up only on an explicit
    // request.
    QUARN_TRY(RepoStatus status, delete_branch(path, branch, force.value_or(false)));
    return Json(status);
  });
}

CommandResult checkout_branch_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto branch, read_arg<std::string>(call, "branch"));
  return run_blocking_work("Could not check out branch", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, checkout_branch(path, branch));
    return Json(status);
  });
}

// Runs in the command's own task: no worker, so no context of its own.
CommandResult set_branch_upstream_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto branch, read_arg<std::string>(call, "branch"));
  QUARN_TRY(auto upstream, read_arg<std::optional<std::string>>(call, "upstream"));
  QUARN_TRY(RepoStatus status, set_branch_upstream(path, branch, upstream));
  return Json(status);
}

}  // namespace quarn
