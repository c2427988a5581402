// Reading a repository's status: one `status` run, the content pairing of
// files moved behind git's back, and the markers of stopped operations.
#include "git/changes/status.h"

#include <array>

#include "core/text.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {

std::string describe_status_file(const StatusFile& file) { return write_json(Json(file)); }

namespace {

std::vector<std::string> status_args() {
  return {"status", "--porcelain=v1", "-b", "-z", "--untracked-files=all"};
}

std::vector<std::string> index_ids_args(const std::vector<std::string>& deleted) {
  std::vector<std::string> args = {std::string(literal_pathspecs), "ls-files", "-s", "-z", "--"};
  args.insert(args.end(), deleted.begin(), deleted.end());
  return args;
}

// Object ids of the untracked files, one line per path in input order, or
// nothing when any step fails: the pairing is then skipped.
std::optional<std::vector<std::string>> hash_untracked_files(
    const std::string& root, const std::vector<std::string>& paths) {
  ProcessSpec spec = git_command_in(root);
  spec.arg("hash-object").arg("--stdin-paths");
  auto output = run_git_command(spec, hash_object_stdin_paths(paths));
  if (!output || !output->success()) return std::nullopt;
  return collect_trimmed_lines(to_valid_utf8(output->stdout_bytes));
}

void pair_moved_files(const std::string& root, std::vector<StatusFile>& files) {
  auto candidates = unstaged_rename_candidates(files);
  if (!candidates) return;
  auto listed = run_git(root, index_ids_args(candidates->deleted));
  if (!listed) return;
  auto worktree_ids = hash_untracked_files(root, candidates->untracked);
  if (!worktree_ids) return;
  pair_unstaged_renames(files, group_index_object_ids(*listed), candidates->untracked,
                        *worktree_ids);
}

// The interface reads the status every few seconds in the background. Git
// would refresh the index as a side effect, holding index.lock; a commit or
// checkout the user runs in a terminal at that moment would then fail. The
// status itself is the same without that optional lock.
std::expected<std::string, std::string> run_status(const std::string& root) {
  ProcessSpec spec = git_command_in(root, status_args());
  spec.set_env("GIT_OPTIONAL_LOCKS", "0");
  QUARN_TRY(GitProcessOutput run, run_git_command(spec));
  if (!run.success()) return std::unexpected(git_failure_message(default_git_context, run));
  return std::move(run.stdout_bytes);
}

}  // namespace

std::expected<RepoStatus, std::string> read_repository_status(const std::string& root) {
  QUARN_TRY(std::string output, run_status(root));
  QUARN_TRY(ParsedStatus parsed, parse_status_porcelain_v1_z(output));
  output.clear();
  output.shrink_to_fit();

  pair_moved_files(root, parsed.files);
  std::erase_if(parsed.files, [](const StatusFile& file) {
    return !file.staged && file.unstaged == FileStatus::untracked &&
           is_rebase_editor_copy_path(file.path);
  });

  RepoStatus status;
  status.repo_path = root;
  status.current_branch = std::move(parsed.branch.current_branch);
  status.upstream = std::move(parsed.branch.upstream);
  status.ahead = parsed.branch.ahead;
  status.behind = parsed.branch.behind;
  status.files = std::move(parsed.files);
  status.clean = status.files.empty();
  static constexpr std::array<std::string_view, 4> markers{"rebase-merge", "rebase-apply",
                                                           "CHERRY_PICK_HEAD", "MERGE_HEAD"};
  const std::vector<bool> present = git_paths_exist(root, markers);
  status.rebase_in_progress = present[0] || present[1];
  status.cherry_pick_in_progress = present[2];
  status.merge_in_progress = present[3];
  return status;
}

CommandResult get_status_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not refresh repository status", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(RepoStatus status, read_repository_status(root));
    return Json(status);
  });
}

}  // namespace quarn
