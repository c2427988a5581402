/*
 * Starts a rebase onto a branch and continues or aborts a stopped one, turning each git run into a
 * repository status or an error. Nothing is kept in memory between calls: what a later call needs
 * lies in the git directory. A start clears leftover interactive files unless another operation is
 * under way, a continue hands the kept queue and editor back to git if they belong to the current
 * rebase, and an abort removes them once git has succeeded.
 */
#include "git/rebase/rebase.h"

#include <sys/stat.h>

#include "core/files.h"
#include "core/text.h"
#include "git/changes/merge.h"
#include "git/rebase/interactive_rebase.h"
#include "git/repository/repo.h"

namespace quarn {
namespace {

// The name goes after --end-of-options: a branch called "--exec=..." is an
// upstream to git, never an option that runs a command.
std::vector<std::string> rebase_onto_arguments(std::string_view branch) {
  return {"rebase", "--end-of-options", std::string(branch)};
}
std::vector<std::string> rebase_continue_arguments() { return {"rebase", "--continue"}; }
std::vector<std::string> rebase_abort_arguments() { return {"rebase", "--abort"}; }

constexpr std::string_view operation_markers[] = {"rebase-merge", "rebase-apply",
                                                  "CHERRY_PICK_HEAD", "MERGE_HEAD"};

// Git refuses to start a rebase over another operation; the state that
// operation left (its conflicts, its rebase directory) must not pass for a
// stop of the refused one.
bool operation_in_progress(const std::string& root) {
  for (bool found : git_paths_exist(root, operation_markers))
    if (found) return true;
  // Conflicts can exist with none of the markers present, for example after a stash pop that did
  // not apply cleanly.
  return index_has_conflicts(root);
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Either directory is enough, since which one git uses depends on the rebase backend. Continue and
// abort both pass through here, so neither runs git when there is nothing to act on.
std::expected<std::string, std::string> root_with_rebase_in_progress(const std::string& path) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (!git_path_exists(root, "rebase-merge") && !git_path_exists(root, "rebase-apply"))
    return std::unexpected(std::string("No rebase is currently in progress."));
  return root;
}

}  // namespace

std::expected<RepoStatus, std::string> rebase_branch(const std::string& path,
                                                     const std::string& branch) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  std::string_view name = trim(branch);
  if (name.empty()) return std::unexpected(std::string("Branch name must not be empty."));
  // This must be asked before git runs; afterwards a marker or conflict could just as well come
  // from the new rebase.
  bool busy_before = operation_in_progress(root);
  // No rebase of ours runs here: what an earlier one left must not reach
  // the continues of this one.
  if (!busy_before) remove_stale_interactive_rebase_files(root);
  QUARN_TRY(GitProcessOutput process, run_git_output(root, rebase_onto_arguments(name)));
  // Going on to finish_rebase_step here would find the older operation's conflicts and return a
  // normal status for a rebase that never began.
  if (!process.success() && busy_before)
    return std::unexpected("Rebase failed: " + git_failure_detail(process));
  return finish_rebase_step(root, process, "Rebase failed");
}

std::expected<RepoStatus, std::string> rebase_continue(const std::string& path) {
  QUARN_TRY(std::string root, root_with_rebase_in_progress(path));
  QUARN_TRY(std::string git_dir, resolve_git_dir(root));
  InteractiveRebaseFiles files = interactive_rebase_files(git_dir);
  // This comes before the file checks below: a queue left by a different rebase is gone by then,
  // and the run is treated as a plain continue.
  remove_stale_interactive_rebase_files(root);

  ProcessSpec spec = git_command_in(root, rebase_continue_arguments());
  // Both files are needed, as the editor copy takes its messages from the queue.
  if (file_exists(files.queue) && file_exists(files.commit_editor)) {
    std::vector<RewordEntry> rewords;
    if (auto queue = read_whole_file(files.queue)) {
      if (auto entries = parse_reword_queue(*queue)) rewords = std::move(*entries);
    }
    // The command is built anew because the "-c" options have to stand before "rebase". The
    // comment character is chosen again from the queue, since the setting given at the start held
    // only for that one git run.
    spec = git_command_in(root,
                          git_args(comment_char_arguments(rewords), rebase_continue_arguments()));
    auto installed = installed_executable_path();
    use_commit_editor_copy(spec, files, installed ? *installed : std::string());
  } else {
    // Git keeps every message it has prepared for the remaining steps.
    spec.set_env("GIT_EDITOR", "true");
  }
  QUARN_TRY(GitProcessOutput process, run_git_command(spec));
  auto outcome = finish_rebase_step(root, process, "Rebase continue failed");
  // For a plain rebase there is no queue to read, so the outcome passes through unchanged.
  return settle_interactive_rebase_files(root, files, std::move(outcome));
}

std::expected<RepoStatus, std::string> rebase_abort(const std::string& path) {
  QUARN_TRY(std::string root, root_with_rebase_in_progress(path));
  // If git refuses to abort, this returns before the removal, and the stopped rebase keeps the
  // files a later continue needs.
  QUARN_TRY(std::string ignored, run_git(root, rebase_abort_arguments()));
  remove_interactive_rebase_files(root);
  return read_repository_status(root);
}

CommandResult rebase_branch_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string branch, read_arg<std::string>(call, "branch"));
  // The arguments are read before this point, so a missing one is refused without any work being
  // started.
  return run_blocking_work("Could not rebase", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, rebase_branch(path, branch));
    return Json(status);
  });
}

CommandResult rebase_continue_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(RepoStatus status, rebase_continue(path));
  return Json(status);
}

CommandResult rebase_abort_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(RepoStatus status, rebase_abort(path));
  return Json(status);
}

}  // namespace quarn
