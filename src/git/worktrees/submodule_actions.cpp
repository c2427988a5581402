// Adding a submodule, the five actions on one submodule, and pinning one to
// a tag or commit. Submodule URLs come from the repository, which may be
// hostile: credentials from the interface are answered only for the host of
// the URL they were asked for (the submodule's own URL, or the one being
// added), never for a host git meets further on (a nested submodule
// elsewhere, a rewritten configuration, a redirect).
#include <algorithm>
#include <cctype>

#include "core/process.h"
#include "core/text.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"
#include "git/runner/auth.h"
#include "git/runner/runner.h"
#include "git/worktrees/submodules.h"

namespace quarn {
namespace {

// Git's exit status is the answer here. The caller discards the printed name.
std::vector<std::string> branch_check_args(const std::string& branch) {
  return {"check-ref-format", "--branch", branch};
}

// The "--" ends the options, so neither the URL nor the destination can be read as one. With
// branch "dev" the result is: submodule add --branch dev -- URL DESTINATION.
std::vector<std::string> add_args(const std::optional<std::string>& branch, const std::string& url,
                                  const std::string& destination) {
  std::vector<std::string> args{"submodule", "add"};
  if (branch) {
    args.emplace_back("--branch");
    args.push_back(*branch);
  }
  args.emplace_back("--");
  args.push_back(url);
  args.push_back(destination);
  return args;
}

// literal_pathspecs comes before the subcommand because git takes its global options there. The
// path is a pathspec to git, and characters such as "*" in a submodule's path must not match its
// siblings.
std::vector<std::string> sync_args(bool recursive, const std::string& relative) {
  std::vector<std::string> args{std::string(literal_pathspecs), "submodule", "sync"};
  if (recursive) args.emplace_back("--recursive");
  args.emplace_back("--");
  args.push_back(relative);
  return args;
}

// --init registers a submodule that was never set up, so one command serves both "initialize" and
// "update". --checkout overrides an update mode set in the configuration, such as merge or rebase,
// so the recorded commit itself is checked out.
std::vector<std::string> update_args(bool recursive, const std::string& relative) {
  std::vector<std::string> args{std::string(literal_pathspecs), "submodule", "update", "--init",
                                "--checkout"};
  if (recursive) args.emplace_back("--recursive");
  args.emplace_back("--");
  args.push_back(relative);
  return args;
}

// --tags brings in tags besides what the configured refspecs fetch, so that a later checkout by
// tag can find them locally.
std::vector<std::string> fetch_args() { return {"fetch", "--tags"}; }

// Adding a submodule's path in its owner records the commit now checked out in the submodule as
// the owner's new gitlink. No files of the submodule enter the owner's index.
std::vector<std::string> stage_args(const std::string& relative) {
  return {std::string(literal_pathspecs), "add", "--", relative};
}

// Without --branch, git wants a full reference name containing a slash, so this takes
// "refs/tags/v1" and would refuse a bare "v1".
std::vector<std::string> tag_check_args(const std::string& ref) {
  return {"check-ref-format", ref};
}

// The "^{commit}" suffix follows an annotated tag to its commit and makes the run fail for a tree
// or a blob. --end-of-options keeps the target from being read as an option.
std::vector<std::string> verify_args(const std::string& target) {
  return {"rev-parse", "--verify", "--end-of-options", target + "^{commit}"};
}

// --detach leaves every branch of the submodule where it is. --no-recurse-submodules keeps nested
// checkouts untouched even when the configuration asks for recursion.
std::vector<std::string> checkout_args(const std::string& commit) {
  return {"checkout", "--detach", "--no-recurse-submodules", commit};
}

std::string message(std::string_view text) { return std::string(text); }

// Success has no data to report and becomes JSON null; a failure passes its text on unchanged.
CommandResult null_answer(std::expected<void, std::string> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return Json(nullptr);
}

// The host whose prompts the credentials answer: that of `url` as the owner
// would resolve it (a relative URL lives beside the owner's own remote).
std::string submodule_credential_host(const std::string& owner, std::string_view url) {
  std::string_view trimmed = trim(url);
  if (trimmed.starts_with("./") || trimmed.starts_with("../")) {
    return credential_host_for_run(owner, {});
  }
  // Text without a host, such as a local path, gives an empty host name and costs no git run.
  if (!credential_host_of_url(trimmed)) return {};
  return credential_host_for_run(owner, {"ls-remote", std::string(trimmed)});
}

// run_git_noninteractive without the command transports, with the
// credentials bound to the host of `url` as `owner` resolves it instead of
// the host of the run's own remote. That host costs a git run, so it is
// looked up only when there are credentials.
std::expected<void, std::string> run_submodule_git(const std::string& directory,
                                                   const std::vector<std::string>& submodule_args,
                                                   const std::optional<std::string>& username,
                                                   const std::optional<std::string>& password,
                                                   const std::string& owner, std::string_view url) {
  // The arguments are built before the choice below, so the transport limits hold with and without
  // credentials.
  std::vector<std::string> args = git_args(without_command_transports, submodule_args);
  // Both parts are needed: a username without a password is handled as if there were no
  // credentials.
  if (!username || !password) return run_git_noninteractive(directory, args, username, password);
  QUARN_TRY(GitProcessOutput output,
            run_git_authenticated_output(directory, args, *username, *password,
                                         submodule_credential_host(owner, url)));
  // A git run that ended with a failing exit status still arrives as an output, so the status has
  // to be tested separately from the errors QUARN_TRY passes on.
  if (output.success()) return {};
  return std::unexpected(auth_aware_failure(git_failure_detail(output), "Git command failed: "));
}

// The record named by the interface; a refused path is never acted on.
std::expected<GitSubmodule, std::string> target_submodule(const std::string& root,
                                                          std::string_view module_path) {
  QUARN_TRY(std::optional<GitSubmodule> found, find_submodule(root, module_path));
  if (!found) return std::unexpected(message("Submodule no longer exists. Refresh the list."));
  // build_record sets an error wherever it sets path_refused, so there is a value to dereference.
  // Code that adds another refusal must do the same.
  if (found->path_refused) return std::unexpected(*found->error);
  return std::move(*found);
}

// Both bounds are inclusive: "abc" is refused and "abcd" accepted. Anything but hex digits fails,
// so "HEAD~1" is not taken for a hash.
bool is_hex_hash(std::string_view text) {
  if (text.size() < 4 || text.size() > 64) return false;
  // The cast matters because isxdigit is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

CommandResult add_submodule_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto url, read_arg<std::string>(call, "url"));
  QUARN_TRY(auto destination, read_arg<std::string>(call, "destination"));
  QUARN_TRY(auto branch, read_arg<std::optional<std::string>>(call, "branch"));
  QUARN_TRY(auto username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(auto password, read_arg<std::optional<std::string>>(call, "password"));
  return run_blocking_work("Could not add submodule", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    // Only the check counts. Git runs in the root and gets the destination as it was entered, so
    // the absolute path returned here is dropped.
    QUARN_TRY([[maybe_unused]] std::string checked, validate_submodule_path(root, destination));
    if (trim(url).empty() || url.starts_with('-')) {
      return std::unexpected(message("Enter a valid repository URL."));
    }
    // An empty branch means none was chosen. Without this reset the name check below would reject
    // it; with it, --branch is left out and git follows the remote's default.
    if (branch && branch->empty()) branch.reset();
    if (branch) {
      // Checked first so that a malformed name fails before anything is cloned.
      QUARN_TRY([[maybe_unused]] std::string ok, run_git(root, branch_check_args(*branch)));
    }
    // The root is both the directory of the run and the owner, so a relative URL is resolved
    // beside the root's own remote.
    return null_answer(
        run_submodule_git(root, add_args(branch, url, destination), username, password, root, url));
  });
}

CommandResult submodule_action_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto module_path, read_arg<std::string>(call, "modulePath"));
  QUARN_TRY(auto action, read_arg<std::string>(call, "action"));
  QUARN_TRY(auto recursive, read_arg<bool>(call, "recursive"));
  QUARN_TRY(auto username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(auto password, read_arg<std::optional<std::string>>(call, "password"));
  return run_blocking_work("Could not update submodule", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    // The record is read afresh, so the tests below judge the repository as it is now and not as
    // the interface last showed it.
    QUARN_TRY(GitSubmodule module, target_submodule(root, module_path));
    // This comes before the action is looked at, so a conflict blocks all of them, including
    // "sync" and "stage".
    if (module.conflicted) {
      return std::unexpected(message("Resolve the submodule conflict before continuing."));
    }
    // The credentials stay tied to the submodule's URL as its owner resolves it, even for "fetch",
    // which runs inside the submodule.
    auto network = [&](const std::string& directory, const std::vector<std::string>& args) {
      return run_submodule_git(directory, args, username, password, module.owner_path, module.url);
    };
    const std::string not_initialized = "Initialize the submodule first.";
    if (action == "sync") {
      return null_answer(network(module.owner_path, sync_args(recursive, module.relative_path)));
    } else if (action == "update" || action == "initialize") {
      // Tested before the dirty check: initializing a submodule that is already checked out
      // succeeds without touching it, even with local changes. Only "update" moves an existing
      // checkout back to the recorded commit.
      if (action == "initialize" && module.local_commit) return Json(nullptr);
      if (module.dirty) {
        return std::unexpected(message(
            "Commit or stash local submodule changes before checking out the recorded commit."));
      }
      return null_answer(network(module.owner_path, update_args(recursive, module.relative_path)));
    } else if (action == "fetch") {
      // With no checkout there, git would search upwards from the directory and could act on the
      // owner's repository instead.
      if (!module.local_commit) return std::unexpected(not_initialized);
      return null_answer(network(module.full_path, fetch_args()));
    } else if (action == "stage") {
      if (!module.local_commit) return std::unexpected(not_initialized);
      // Staging is local, so it uses plain run_git and no credentials.
      QUARN_TRY([[maybe_unused]] std::string staged,
                run_git(module.owner_path, stage_args(module.relative_path)));
    } else {
      return std::unexpected(message("Unknown submodule action."));
    }
    return Json(nullptr);
  });
}

// Turns the tag or hash into a full commit hash inside the submodule, then detaches its HEAD
// there. The owner's index is not changed; that takes the "stage" action afterwards.
CommandResult checkout_submodule_revision_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto module_path, read_arg<std::string>(call, "modulePath"));
  QUARN_TRY(auto revision, read_arg<std::string>(call, "revision"));
  QUARN_TRY(auto kind, read_arg<std::string>(call, "kind"));
  return run_blocking_work("Could not change submodule revision", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(GitSubmodule module, target_submodule(root, module_path));
    if (!module.local_commit) return std::unexpected(message("Initialize the submodule first."));
    if (module.dirty || module.conflicted) {
      return std::unexpected(
          message("Commit or stash local changes and resolve conflicts before "
                  "changing the submodule revision."));
    }
    std::string wanted(trim(revision));
    std::string target;
    if (kind == "tag") {
      target = "refs/tags/" + wanted;
      // Checking the whole reference keeps revision syntax out: "v1" becomes "refs/tags/v1" and
      // passes, while "v1..v2" or "v1^" is refused before rev-parse could interpret it.
      QUARN_TRY([[maybe_unused]] std::string ok, run_git(module.full_path, tag_check_args(target)));
    } else if (kind == "commit" && is_hex_hash(wanted)) {
      target = wanted;
    } else {
      return std::unexpected(message("Choose a tag or enter a valid commit hash."));
    }
    // The lookup uses only objects already present and fetches nothing, hence the advice in the
    // message. The reason git gave is replaced by that advice.
    auto resolved = run_git(module.full_path, verify_args(target));
    if (!resolved) {
      return std::unexpected(
          message("Commit or tag was not found locally. Fetch tags and commits first."));
    }
    // rev-parse ends its output with a newline, which must go. Checking out this resolved hash,
    // not the entered text, means the commit that was verified is the one used.
    std::string commit(trim(to_valid_utf8(*resolved)));
    QUARN_TRY([[maybe_unused]] std::string done, run_git(module.full_path, checkout_args(commit)));
    return Json(nullptr);
  });
}

}  // namespace quarn
