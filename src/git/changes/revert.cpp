/*
 * Brings content back from a commit with git revert, restore or checkout, and answers the
 * repository status read afterwards. The operations share one course: find the root, resolve the
 * commit, run git, read the status. Revert differs in that a failed run can still be a success,
 * when git stopped on conflicts. Recovering a reflog entry differs in that it demands a clean
 * status before it looks at the commit.
 */
#include "git/changes/revert.h"

#include <vector>

#include "git/changes/conflicts.h"
#include "git/changes/merge.h"
#include "git/refs/branch_names.h"
#include "git/repository/repo.h"
#include "git/runner/long_runs.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Commits reach git as resolved full ids, never as the text the user gave.
std::vector<std::string> revert_arguments(const std::string& hash) {
  // With --no-edit git takes its prepared message and opens no editor.
  return {"revert", "--no-edit", hash};
}
// Without --staged the index stays as it is, so the restored content shows as unstaged changes.
// Restore works without overlay by default: a tracked file that the commit lacks is removed from
// the working tree. The "." covers the directory git runs in, here the root.
std::vector<std::string> restore_tree_arguments(const std::string& hash) {
  return {"restore", "--source", hash, "--worktree", "--", "."};
}
// The path is left out because run_git_in_path_chunks receives it separately.
std::vector<std::string> restore_file_arguments(const std::string& hash) {
  return {"restore", "--source", hash, "--worktree"};
}
// One command creates the branch at the commit and switches to it, so a refused name leaves HEAD
// where it was.
std::vector<std::string> checkout_new_branch_arguments(const std::string& name,
                                                       const std::string& hash) {
  return {"checkout", "-b", name, hash};
}

}  // namespace

std::expected<RepoStatus, std::string> revert_commit(const std::string& path,
                                                     const std::string& commit) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string hash, resolve_commit(root, commit));
  // Git refuses to revert over unresolved conflicts; those must not be taken
  // for conflicts this revert stopped on.
  bool conflicts_before = index_has_conflicts(root);
  QUARN_TRY(GitProcessOutput output, run_git_output(root, revert_arguments(hash)));
  if (output.success()) return read_repository_status(root);
  // Conflicts that appeared during the run are the revert's own result and are answered as a
  // status. A failure without conflicts, such as reverting a merge commit with no parent chosen,
  // ends in the error below.
  if (!conflicts_before) {
    QUARN_TRY(RepoStatus status, read_repository_status(root));
    if (has_conflicted_file(status)) return status;
  }
  return std::unexpected("Revert failed: " + git_failure_detail(output));
}

// Uncommitted edits to tracked files are overwritten, as no clean status is demanded here.
std::expected<RepoStatus, std::string> restore_to_commit(const std::string& path,
                                                         const std::string& commit) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string hash, resolve_commit(root, commit));
  QUARN_TRY(std::string ignored, run_git(root, restore_tree_arguments(hash)));
  return read_repository_status(root);
}

std::expected<RepoStatus, std::string> restore_file_from_commit(const std::string& path,
                                                                const std::string& commit,
                                                                const std::string& file) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (file.empty()) return std::unexpected(std::string("File list contains an empty path."));
  QUARN_TRY(std::string hash, resolve_commit(root, commit));
  QUARN_TRY(std::string ignored,
            run_git_in_path_chunks(root, restore_file_arguments(hash), {file}));
  return read_repository_status(root);
}

std::expected<RepoStatus, std::string> restore_reflog_entry(const std::string& path,
                                                            const std::string& commit,
                                                            const std::string& branch) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(RepoStatus before, read_repository_status(root));
  // Checkout carries local changes along when they don't collide, so they would end up on the
  // recovered branch.
  if (!before.clean)
    return std::unexpected(
        std::string("Commit or stash working tree changes before restoring from the reflog."));
  QUARN_TRY(std::string hash, resolve_commit(root, commit));
  // Git gets the name the validation returns, not the text the caller passed.
  QUARN_TRY(std::string name, validate_new_branch_name(root, branch));
  QUARN_TRY(std::string ignored, run_git(root, checkout_new_branch_arguments(name, hash)));
  return read_repository_status(root);
}

CommandResult revert_commit_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(auto status, revert_commit(path, commit));
  return Json(status);
}

CommandResult restore_to_commit_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(auto status, restore_to_commit(path, commit));
  return Json(status);
}

CommandResult restore_file_from_commit_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto status, restore_file_from_commit(path, commit, file));
  return Json(status);
}

CommandResult restore_reflog_entry_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto commit, read_arg<std::string>(call, "commit"));
  QUARN_TRY(auto branch, read_arg<std::string>(call, "branch"));
  QUARN_TRY(auto status, restore_reflog_entry(path, commit, branch));
  return Json(status);
}

}  // namespace quarn
