/*
 * Runs git cherry-pick for one commit, and continues or aborts one that has stopped, answering
 * with the repository status afterwards. A stop on a conflict is a normal result, not an error, so
 * the exit code alone does not decide: finish_cherry_pick_step also looks at the status. The
 * starting and continuing functions add checks of their own around it, because a leftover state
 * can look like a fresh stop. Continue and abort first require CHERRY_PICK_HEAD to exist.
 */
#include "git/rebase/cherry_pick.h"

#include "git/changes/conflicts.h"
#include "git/changes/merge.h"
#include "git/repository/repo.h"

namespace quarn {
namespace {

std::vector<std::string> cherry_pick_arguments(const std::string& commit) {
  return {"cherry-pick", commit};
}
std::vector<std::string> cherry_pick_continue_arguments() { return {"cherry-pick", "--continue"}; }
std::vector<std::string> cherry_pick_abort_arguments() { return {"cherry-pick", "--abort"}; }

constexpr std::string_view blocking_markers[] = {"CHERRY_PICK_HEAD", "MERGE_HEAD"};

// Git refuses a cherry-pick while another one or a merge waits, or while the
// index holds conflicts; what those left behind must not pass for a stop of
// the refused cherry-pick. (A rebase stopped without conflicts allows one.)
bool cherry_pick_blocked(const std::string& root) {
  // One marker is enough. The index is examined only when neither is found.
  for (bool found : git_paths_exist(root, blocking_markers))
    if (found) return true;
  return index_has_conflicts(root);
}

// The command "true" exits with success and leaves the message file untouched, so git goes on with
// the message it prepared. GIT_EDITOR takes precedence over a configured editor.
ProcessSpec without_message_editor(ProcessSpec spec) {
  spec.set_env("GIT_EDITOR", "true");
  return spec;
}

std::expected<std::string, std::string> root_with_cherry_pick_in_progress(const std::string& path) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (!git_path_exists(root, "CHERRY_PICK_HEAD"))
    return std::unexpected(std::string("No cherry-pick is currently in progress."));
  return root;
}

// With --quiet, exit code 0 means that nothing staged differs from HEAD. A run that fails counts
// as a difference, so the caller then falls back to git's own message.
bool index_matches_head(const std::string& root) {
  auto output = run_git_output(root, {"diff-index", "--cached", "--quiet", "HEAD", "--"});
  return output && output->success();
}

}  // namespace

std::expected<RepoStatus, std::string> finish_cherry_pick_step(const std::string& root,
                                                               const GitProcessOutput& process,
                                                               std::string_view context) {
  if (process.success()) return read_repository_status(root);
  // Git has failed here, so the status decides: a conflicted file or a pick still in progress is a
  // stop to show. If the status itself cannot be read, that error is returned instead of git's.
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  if (has_conflicted_file(status)) return status;
  if (status.cherry_pick_in_progress) return status;
  return std::unexpected(std::string(context) + ": " + git_failure_detail(process));
}

std::expected<RepoStatus, std::string> cherry_pick_commit(const std::string& path,
                                                          const std::string& commit) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::string hash, resolve_commit(root, commit));
  // Must be read before git runs, because a cherry-pick that stops leaves the same marker and
  // conflicts behind.
  bool blocked_before = cherry_pick_blocked(root);
  QUARN_TRY(
      GitProcessOutput process,
      run_git_command(without_message_editor(git_command_in(root, cherry_pick_arguments(hash)))));
  // With an unfinished merge in conflict, git refuses the pick, yet finish_cherry_pick_step would
  // find the merge's conflicted files and return a status as if this pick had stopped.
  if (!process.success() && blocked_before)
    return std::unexpected("Cherry-pick failed: " + git_failure_detail(process));
  return finish_cherry_pick_step(root, process, "Cherry-pick failed");
}

std::expected<RepoStatus, std::string> cherry_pick_continue(const std::string& path) {
  QUARN_TRY(std::string root, root_with_cherry_pick_in_progress(path));
  QUARN_TRY(GitProcessOutput process, run_git_command(without_message_editor(
                                          git_command_in(root, cherry_pick_continue_arguments()))));
  QUARN_TRY(RepoStatus status,
            finish_cherry_pick_step(root, process, "Cherry-pick continue failed"));
  // A continue that left the pick where it was has done nothing: the user
  // has to hear why, and unresolved conflicts are the only stop to show.
  if (process.success() || has_conflicted_file(status) || !status.cherry_pick_in_progress)
    return status;
  // With no conflicts left and an index equal to HEAD, there is nothing to commit, for example
  // after each conflict was resolved in favour of the current branch. Continuing again would stop
  // the same way.
  if (index_matches_head(root)) {
    return std::unexpected(std::string(
        "Cherry-pick continue failed: The cherry-pick is empty because its changes are already "
        "on this branch. Abort the cherry-pick to end it."));
  }
  return std::unexpected("Cherry-pick continue failed: " + git_failure_detail(process));
}

std::expected<RepoStatus, std::string> cherry_pick_abort(const std::string& path) {
  QUARN_TRY(std::string root, root_with_cherry_pick_in_progress(path));
  // Only git's output is ignored; a failed abort still returns its error here.
  QUARN_TRY(std::string ignored, run_git(root, cherry_pick_abort_arguments()));
  return read_repository_status(root);
}

CommandResult cherry_pick_commit_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string commit, read_arg<std::string>(call, "commit"));
  return run_blocking_work("Could not cherry-pick", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, cherry_pick_commit(path, commit));
    return Json(status);
  });
}

CommandResult cherry_pick_continue_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(RepoStatus status, cherry_pick_continue(path));
  return Json(status);
}

CommandResult cherry_pick_abort_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(RepoStatus status, cherry_pick_abort(path));
  return Json(status);
}

}  // namespace quarn
