/*
 * Starts, concludes or aborts a git merge in the repository that holds a given path, then answers
 * the repository status read afterwards. Continuing and aborting first demand a MERGE_HEAD, so
 * they give a plain message when nothing is pending. Errors travel as text in std::expected and
 * end the call at the first step that fails. The question whether the index holds conflicts is
 * asked directly by merge_branch, while ConflictsBefore asks it as side work.
 */
#include "git/changes/merge.h"

#include <exception>
#include <vector>

#include "core/concurrency.h"
#include "core/text.h"
#include "git/changes/conflicts.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// The branch goes last, after --end-of-options, so no name is read as an
// option of git merge.
std::vector<std::string> merge_arguments(std::optional<std::string_view> option,
                                         std::string_view branch) {
  std::vector<std::string> arguments{"merge", "--no-edit"};
  if (option) arguments.emplace_back(*option);
  arguments.emplace_back("--end-of-options");
  arguments.emplace_back(branch);
  return arguments;
}
// Any output means at least one unmerged entry, so index_has_conflicts needs no parsing.
std::vector<std::string> unmerged_entries_arguments() { return {"ls-files", "--unmerged", "-z"}; }
// Git's prepared message carries comment lines (the conflicted files) that
// its editor would strip; without an editor, --no-edit alone keeps them.
// Stripping by git's own rule honours the repository's comment character.
std::vector<std::string> merge_commit_arguments() {
  return {"commit", "--no-edit", "--cleanup=strip"};
}
std::vector<std::string> merge_abort_arguments() { return {"merge", "--abort"}; }

constexpr std::string_view no_merge_message = "No merge is in progress.";

// Git writes MERGE_HEAD when a merge stops before its commit, but not for a --squash merge, which
// therefore gets the message here.
std::expected<std::string, std::string> root_with_merge_in_progress(const std::string& path) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (!git_path_exists(root, "MERGE_HEAD")) return std::unexpected(std::string(no_merge_message));
  return root;
}

}  // namespace

// A missing strategy and "default" both give an empty option, which merge_arguments leaves out.
// With "no-ff" the command becomes merge --no-edit --no-ff --end-of-options and the branch. The
// views point at string literals, so they outlive the call.
std::expected<std::optional<std::string_view>, std::string> merge_strategy_option(
    const std::optional<std::string>& strategy) {
  using Option = std::optional<std::string_view>;
  if (!strategy || *strategy == "default") return Option{};
  if (*strategy == "squash") return Option{"--squash"};
  if (*strategy == "no-ff") return Option{"--no-ff"};
  if (*strategy == "ff-only") return Option{"--ff-only"};
  return std::unexpected(std::string("Unknown merge strategy."));
}

bool index_has_conflicts(const std::string& root) {
  auto output = run_git(root, unmerged_entries_arguments());
  return output && !output->empty();
}

// The side work reads path_ through this, so the object must not be copied, and path_ must not
// change while the work runs. A blank path starts nothing and leaves pending_ invalid.
ConflictsBefore::ConflictsBefore(const std::string& path) : path_(path) {
  if (!trim(path_).empty()) {
    pending_ = start_side_work([this] { return index_has_conflicts(path_); });
  }
}

// The work still uses this object, so it has to end before the members go.
ConflictsBefore::~ConflictsBefore() {
  if (pending_.valid()) pending_.wait();
}

// A future yields its result once: after get() pending_ is invalid, and a second call asks the
// index at the root.
bool ConflictsBefore::answer(const std::string& root) {
  bool early = false;
  if (pending_.valid()) {
    try {
      early = pending_.get();
    } catch (...) {
      return index_has_conflicts(root);
    }
    // With path_ "/repo/src" and root "/repo" the early answer is dropped.
    if (path_ == root) return early;
  }
  return index_has_conflicts(root);
}

std::expected<RepoStatus, std::string> merge_branch(const std::string& path,
                                                    const std::string& branch,
                                                    const std::optional<std::string>& strategy) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  std::string_view name = trim(branch);
  if (name.empty()) return std::unexpected(std::string("Branch name must not be empty."));
  if (name.front() == '-')
    return std::unexpected(std::string("Branch name must not start with '-'."));
  // An unknown strategy ends the call before git merge has touched anything.
  QUARN_TRY(auto option, merge_strategy_option(strategy));

  // Git refuses to merge over unresolved conflicts; those must not be taken
  // for conflicts this merge stopped on.
  bool conflicts_before = index_has_conflicts(root);
  // A non-zero exit still comes back as output here, because git also exits that way when it stops
  // on conflicts.
  QUARN_TRY(GitProcessOutput output, run_git_output(root, merge_arguments(option, name)));
  if (output.success()) return read_repository_status(root);
  if (!conflicts_before) {
    QUARN_TRY(RepoStatus status, read_repository_status(root));
    if (has_conflicted_file(status)) return status;
  }
  return std::unexpected("Merge failed: " + git_run_detail(output));
}

std::expected<RepoStatus, std::string> merge_continue(const std::string& path) {
  QUARN_TRY(std::string root, root_with_merge_in_progress(path));
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  if (has_conflicted_file(status))
    return std::unexpected(std::string("Resolve all conflicts before continuing the merge."));
  // While MERGE_HEAD exists, git commit records the merge with both parents.
  QUARN_TRY(std::string ignored, run_git(root, merge_commit_arguments()));
  return read_repository_status(root);
}

std::expected<RepoStatus, std::string> merge_abort(const std::string& path) {
  QUARN_TRY(std::string root, root_with_merge_in_progress(path));
  QUARN_TRY(std::string ignored, run_git(root, merge_abort_arguments()));
  return read_repository_status(root);
}

CommandResult merge_branch_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto branch, read_arg<std::string>(call, "branch"));
  QUARN_TRY(auto strategy, read_arg<std::optional<std::string>>(call, "strategy"));
  try {
    QUARN_TRY(auto status, merge_branch(path, branch, strategy));
    return Json(status);
  } catch (const std::exception& error) {
    return std::unexpected(std::string("Could not merge: ") + error.what());
  }
}

CommandResult merge_continue_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto status, merge_continue(path));
  return Json(status);
}

CommandResult merge_abort_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto status, merge_abort(path));
  return Json(status);
}

}  // namespace quarn
