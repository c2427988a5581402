/*
 * Commit, amend and undo check their preconditions, let git change the tip, and then read the
 * status afresh, so the caller sees the state after the change. The command functions read their
 * arguments, resolve the path to the repository root and answer in JSON. Commit and amend do this
 * inside run_blocking_work, undo and the message query directly.
 */
#include "git/changes/commit.h"

#include <algorithm>

#include "core/text.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// The message is one argument: git never reads it as an option or a file.
std::vector<std::string> commit_args(const std::string& message) {
  return {"commit", "-m", message};
}
std::vector<std::string> amend_args(const std::string& message) {
  return {"commit", "--amend", "-m", message};
}
// --no-edit keeps the old message and stops git from opening an editor.
std::vector<std::string> amend_keeping_message_args() { return {"commit", "--amend", "--no-edit"}; }
// A soft reset moves the branch but leaves index and files alone, so the undone changes end up
// staged. After a merge, HEAD~1 is the first parent.
std::vector<std::string> undo_args() { return {"reset", "--soft", "HEAD~1"}; }
std::vector<std::string> last_message_args() {
  return git_args(without_fsmonitor, plain_output_config, "log", plain_output_options, "-1",
                  "--format=%B", "HEAD");
}

constexpr std::string_view conflicts_message =
    "Merge conflicts must be resolved before you can commit.";

// A status that cannot be read stops the caller just as a conflict does.
std::expected<void, std::string> refuse_conflicts(const std::string& root) {
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  if (status_has_conflicts(status)) return std::unexpected(std::string(conflicts_message));
  return {};
}

}  // namespace

bool status_has_conflicts(const RepoStatus& status) {
  return std::any_of(status.files.begin(), status.files.end(), [](const StatusFile& file) {
    return file.staged == FileStatus::conflicted || file.unstaged == FileStatus::conflicted;
  });
}

std::expected<RepoStatus, std::string> commit_staged(const std::string& root,
                                                     const std::string& message) {
  // Only this check uses the trimmed text; git receives the message as given.
  if (trim(message).empty()) return std::unexpected("Commit message must not be empty.");
  if (auto checked = refuse_conflicts(root); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  QUARN_TRY(std::string ignored, run_git(root, commit_args(message)));
  return read_repository_status(root);
}

std::expected<RepoStatus, std::string> amend_last_commit(
    const std::string& root, const std::optional<std::string>& message) {
  // In a repository without commits HEAD resolves to nothing, so amending ends here.
  if (!resolve_commit(root, "HEAD")) return std::unexpected("There is no commit to amend.");
  if (auto checked = refuse_conflicts(root); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  // A missing message and a blank one both keep the old text: "  " trims to nothing and selects
  // --no-edit, while " fix " is passed as "fix".
  std::string_view trimmed = message ? trim(*message) : std::string_view();
  auto args = trimmed.empty() ? amend_keeping_message_args() : amend_args(std::string(trimmed));
  QUARN_TRY(std::string ignored, run_git(root, args));
  return read_repository_status(root);
}

std::expected<RepoStatus, std::string> undo_last_commit(const std::string& root) {
  if (!resolve_commit(root, "HEAD")) return std::unexpected("There is no commit to undo.");
  // The root commit has no parent, so the reset would have no place to go.
  if (!resolve_commit(root, "HEAD~1")) {
    return std::unexpected("This is the first commit; there is nothing to undo to.");
  }
  QUARN_TRY(std::string ignored, run_git(root, undo_args()));
  return read_repository_status(root);
}

std::expected<std::optional<std::string>, std::string> last_commit_message(
    const std::string& root) {
  // Having no commit yet is not an error; the command answers null for it.
  if (!resolve_commit(root, "HEAD")) return std::optional<std::string>();
  QUARN_TRY(std::string output, run_git(root, last_message_args()));
  std::string decoded = to_valid_utf8(output);
  // This is a view into decoded, so the return below copies it into a string of its own.
  std::string_view message = trim_end(decoded);
  if (message.empty()) return std::optional<std::string>();
  return std::optional<std::string>(message);
}

CommandResult commit_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string message, read_arg<std::string>(call, "message"));
  // Capturing by reference works because run_blocking_work calls the lambda before it returns.
  // Errors the lambda returns pass through unchanged; the context is put before escaped exceptions
  // only.
  return run_blocking_work("Could not commit", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(RepoStatus status, commit_staged(root, message));
    return Json(status);
  });
}

CommandResult amend_commit_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto message, read_arg<std::optional<std::string>>(call, "message"));
  return run_blocking_work("Could not amend commit", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(RepoStatus status, amend_last_commit(root, message));
    return Json(status);
  });
}

CommandResult undo_last_commit_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(RepoStatus status, undo_last_commit(root));
  return Json(status);
}

CommandResult last_commit_message_command(CommandContext& call) {
  QUARN_TRY(std::string path, read_arg<std::string>(call, "path"));
  QUARN_TRY(std::string root, resolve_repo_root(path));
  QUARN_TRY(std::optional<std::string> message, last_commit_message(root));
  return message ? Json(*message) : Json(nullptr);
}

}  // namespace quarn
