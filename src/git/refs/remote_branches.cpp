/*
 * Runs the commands that delete and rename branches on a remote and answers with a fresh
 * repository status. A command reads its arguments first, then does the git work inside
 * run_blocking_work, where the repository root and the remote are checked before a push is built.
 * Both delete commands meet in push_remote_branch_deletion, which asks the server what it still
 * has before pushing. The rename starts from the local tracking refs and lets the push itself
 * settle whether they were out of date. Once a push has succeeded, a failed prune or update-ref is
 * logged and does not fail the command.
 */
#include "git/refs/remote_branches.h"

#include <algorithm>

#include "core/logger.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/refs/branch_names.h"
#include "git/refs/remote_names.h"
#include "git/repository/repo.h"
#include "git/runner/network.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// There is no --end-of-options here, so the caller has to turn away names starting with "-" first,
// as collect_remote_branch_names does.
std::vector<std::string> check_remote_branch_name_args(const std::string& name) {
  return {"check-ref-format", "--branch", name};
}
std::vector<std::string> list_remote_heads_args(const std::string& remote,
                                                const std::vector<std::string>& names) {
  // ls-remote matches a pattern against the tail of a ref: plain "topic" would also list
  // refs/heads/old/topic, so the names are given in full.
  std::vector<std::string> args{"ls-remote", "--heads", "--end-of-options", remote};
  for (const std::string& name : names) args.push_back("refs/heads/" + name);
  return args;
}
std::vector<std::string> delete_push_args(bool atomic, const std::string& remote,
                                          const std::vector<std::string>& names) {
  std::vector<std::string> args{"push"};
  if (atomic) args.push_back("--atomic");
  args.insert(args.end(), {"--delete", "--end-of-options", remote});
  // Full refs, so a name such as "+x" is never read as a forced update.
  for (const std::string& name : names) args.push_back("refs/heads/" + name);
  return args;
}
// An ordinary fetch that also drops stale tracking refs, so it may bring in new commits as well.
std::vector<std::string> prune_args(const std::string& remote) {
  return {"fetch", "--prune", "--end-of-options", remote};
}
std::vector<std::string> rename_push_args(const std::string& remote, const std::string& old_name,
                                          const std::string& new_name,
                                          const std::string& old_tracking_ref,
                                          const std::string& old_commit) {
  // Renaming topic to feature on origin pushes refs/remotes/origin/topic:refs/heads/feature and
  // :refs/heads/topic, where the empty source means deletion. The first lease demands that topic
  // is still at old_commit on the server; the second has nothing after its colon, which demands
  // that feature does not exist there. Without --atomic one half could go through alone, leaving
  // both names or neither.
  return {"push",
          "--atomic",
          "--force-with-lease=refs/heads/" + old_name + ":" + old_commit,
          "--force-with-lease=refs/heads/" + new_name + ":",
          "--end-of-options",
          remote,
          old_tracking_ref + ":refs/heads/" + new_name,
          ":refs/heads/" + old_name};
}

constexpr std::string_view invalid_remote_branch = "Invalid remote branch name.";

struct DeletionArgs {
  std::string path;
  std::string remote;
  std::optional<std::string> username;
  std::optional<std::string> password;
};

std::expected<RepoStatus, std::string> delete_remote_branches(
    const DeletionArgs& args, const std::vector<std::string>& list) {
  QUARN_TRY(std::string root, resolve_repo_root(args.path));
  QUARN_TRY(std::string remote, validate_remote_name(root, args.remote, true));
  return push_remote_branch_deletion(root, remote, list,
                                     usable_credentials(args.username, args.password));
}

// Fills `list` from either form of request: the key "branch" holds a single string, which becomes
// a list of one, while another key is read as an array of strings. `list` may already hold names
// when a later argument fails, so use it only on success.
std::expected<DeletionArgs, std::string> read_deletion_args(const CommandContext& call,
                                                            std::string_view list_key,
                                                            std::vector<std::string>& list) {
  DeletionArgs args;
  QUARN_TRY(args.path, read_arg<std::string>(call, "path"));
  QUARN_TRY(args.remote, read_arg<std::string>(call, "remote"));
  if (list_key == "branch") {
    QUARN_TRY(std::string branch, read_arg<std::string>(call, "branch"));
    list.push_back(std::move(branch));
  } else {
    QUARN_TRY(list, read_arg<std::vector<std::string>>(call, list_key));
  }
  QUARN_TRY(args.username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(args.password, read_arg<std::optional<std::string>>(call, "password"));
  return args;
}

CommandResult delete_remote_branches_command(CommandContext& call, std::string_view list_key,
                                             std::string_view context) {
  std::vector<std::string> list;
  QUARN_TRY(DeletionArgs args, read_deletion_args(call, list_key, list));
  // The lambda refers to args and list in this frame, so both must stay alive until the work is
  // done. The arguments have been read by now, so a bad one is answered before any git runs.
  return run_blocking_work(context, [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, delete_remote_branches(args, list));
    return Json(status);
  });
}

std::expected<std::string, std::string> normalized_remote_branch(std::string_view name) {
  // Trimming comes first so that " -d" is caught as "-d" by the test below.
  std::string_view trimmed = trim(name);
  // git would read a leading "-" as an option of the push.
  if (trimmed.starts_with('-')) return std::unexpected(std::string(invalid_remote_branch));
  return normalize_branch_name(trimmed);
}

struct RenameArgs {
  std::string path;
  std::string remote;
  std::string old_branch;
  std::string new_branch;
  std::optional<std::string> username;
  std::optional<std::string> password;
};

std::expected<RepoStatus, std::string> rename_remote_branch(const RenameArgs& args) {
  QUARN_TRY(std::string root, resolve_repo_root(args.path));
  QUARN_TRY(std::string remote, validate_remote_name(root, args.remote, true));
  QUARN_TRY(std::string old_name, normalized_remote_branch(args.old_branch));
  QUARN_TRY(std::string new_name, normalized_remote_branch(args.new_branch));
  // Compared after normalizing, so blanks around a name do not make it look new. Equal names would
  // have the push create and delete the same ref.
  if (old_name == new_name) {
    return std::unexpected(std::string("The new remote branch name is unchanged."));
  }
  std::string old_ref = "refs/remotes/" + remote + "/" + old_name;
  std::string new_ref = "refs/remotes/" + remote + "/" + new_name;
  // Both existence checks look at local tracking refs and need no network. They give a clear
  // message early; what has changed on the server since the last fetch is left to the leases.
  QUARN_TRY(bool old_exists, git_ref_exists(root, old_ref));
  if (!old_exists) {
    return std::unexpected("Remote branch '" + remote + "/" + old_name + "' was not found.");
  }
  QUARN_TRY(bool new_exists, git_ref_exists(root, new_ref));
  if (new_exists) {
    return std::unexpected("Remote branch '" + remote + "/" + new_name + "' already exists.");
  }
  // One commit id serves the whole rename: the lease on the old name, the value of the new
  // tracking ref and the expected value when the old one is deleted. The trim takes off the
  // newline git prints, which would otherwise end up inside those arguments.
  QUARN_TRY(std::string commit_output, run_git(root, {"rev-parse", "--verify", old_ref}));
  std::string old_commit(trim(to_valid_utf8(commit_output)));

  QUARN_TRY([[maybe_unused]] std::string pushed,
            run_remote_git(root, rename_push_args(remote, old_name, new_name, old_ref, old_commit),
                           usable_credentials(args.username, args.password)));

  // The remote has the new name now; the tracking refs follow without a fetch.
  QUARN_TRY(bool new_now, git_ref_exists(root, new_ref));
  // git push may already have updated the tracking refs itself, so each is touched only if that is
  // still needed.
  if (!new_now) {
    if (auto updated = run_git(root, {"update-ref", new_ref, old_commit}); !updated) {
      log_warn(remote_log_target,
               "remote rename succeeded, but the new tracking ref could not be updated: {}",
               updated.error());
    }
  }
  QUARN_TRY(bool old_now, git_ref_exists(root, old_ref));
  if (old_now) {
    // With old_commit given, update-ref deletes the ref only if it still points there, so a ref
    // moved in the meantime is kept.
    if (auto removed = run_git(root, {"update-ref", "-d", old_ref, old_commit}); !removed) {
      log_warn(remote_log_target,
               "remote rename succeeded, but the old tracking ref could not be removed: {}",
               removed.error());
    }
  }
  return read_repository_status(root);
}

}  // namespace

std::expected<std::vector<std::string>, std::string> collect_remote_branch_names(
    const std::string& root, const std::vector<std::string>& branches) {
  std::vector<std::string> names;
  for (const std::string& branch : branches) {
    std::string name(trim(branch));
    if (name.empty() || name.front() == '-') {
      return std::unexpected(std::string(invalid_remote_branch));
    }
    // git judges the remaining naming rules; its printed output is dropped and the trimmed name is
    // kept. One bad name fails the whole call, before anything is pushed.
    QUARN_TRY([[maybe_unused]] std::string normalized,
              run_git(root, check_remote_branch_name_args(name)));
    // {"b", " a", "b "} gives {"b", "a"}.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::vector<std::string> parse_ls_remote_refs(std::string_view output) {
  std::vector<std::string> refs;
  const std::string text = to_valid_utf8(output);
  for (std::string_view line : split_output_lines(text)) {
    // A line reads as a commit id, a tab and the ref; one without a tab holds no ref and is
    // skipped.
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    refs.emplace_back(trim(line.substr(tab + 1)));
  }
  return refs;
}

bool is_atomic_push_unsupported(std::string_view message) {
  std::string lowered = to_valid_utf8(message);
  // Only A to Z are lowered, so the bytes of other UTF-8 characters stay intact. The phrases below
  // have to be written in lower case to match.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  for (std::string_view phrase : {"does not support --atomic", "atomic push is not supported",
                                  "does not support atomic push"}) {
    if (lowered.find(phrase) != std::string::npos) return true;
  }
  return false;
}

std::expected<RepoStatus, std::string> push_remote_branch_deletion(
    const std::string& root, const std::string& remote, const std::vector<std::string>& branches,
    const std::optional<GitCredentials>& credentials) {
  QUARN_TRY(auto names, collect_remote_branch_names(root, branches));
  if (names.empty()) return std::unexpected(std::string("No remote branches were selected."));
  QUARN_TRY(std::string listing,
            run_remote_git(root, list_remote_heads_args(remote, names), credentials));
  std::vector<std::string> on_remote = parse_ls_remote_refs(listing);
  // Drops names the server no longer has, as a missing ref would make the atomic push fail for the
  // others too. With "a" and "b" selected and only refs/heads/b listed, just "b" is pushed.
  std::erase_if(names, [&](const std::string& name) {
    return std::find(on_remote.begin(), on_remote.end(), "refs/heads/" + name) == on_remote.end();
  });
  // When all the names are gone from the server already, there is no push, but the prune below
  // still runs and clears their tracking refs.
  if (!names.empty()) {
    auto deleted = run_remote_git(root, delete_push_args(true, remote, names), credentials);
    if (!deleted) {
      // Any other failure is final: retrying it without --atomic could delete just part of the
      // selection.
      if (!is_atomic_push_unsupported(deleted.error())) {
        return std::unexpected(std::move(deleted.error()));
      }
      log_warn(remote_log_target,
               "remote {} does not support atomic pushes; retrying branch-folder deletion as one "
               "regular push",
               remote);
      // The server now decides on each ref separately, so a failure here can leave some of the
      // branches deleted.
      QUARN_TRY([[maybe_unused]] std::string output,
                run_remote_git(root, delete_push_args(false, remote, names), credentials));
    }
  }
  if (auto pruned = run_remote_git(root, prune_args(remote), credentials); !pruned) {
    log_warn(remote_log_target,
             "remote branches were deleted, but tracking refs could not be pruned: {}",
             pruned.error());
  }
  return read_repository_status(root);
}

CommandResult delete_remote_branch_command(CommandContext& call) {
  return delete_remote_branches_command(call, "branch", "Could not delete remote branch");
}

// Forwards to the three-argument overload above, not to itself.
CommandResult delete_remote_branches_command(CommandContext& call) {
  return delete_remote_branches_command(call, "branches", "Could not delete remote branch folder");
}

CommandResult rename_remote_branch_command(CommandContext& call) {
  RenameArgs args;
  QUARN_TRY(args.path, read_arg<std::string>(call, "path"));
  QUARN_TRY(args.remote, read_arg<std::string>(call, "remote"));
  QUARN_TRY(args.old_branch, read_arg<std::string>(call, "oldBranch"));
  QUARN_TRY(args.new_branch, read_arg<std::string>(call, "newBranch"));
  QUARN_TRY(args.username, read_arg<std::optional<std::string>>(call, "username"));
  QUARN_TRY(args.password, read_arg<std::optional<std::string>>(call, "password"));
  return run_blocking_work("Could not rename remote branch", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, rename_remote_branch(args));
    return Json(status);
  });
}

}  // namespace quarn
