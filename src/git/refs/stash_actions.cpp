#include "git/refs/stash_actions.h"

#include "core/text.h"
#include "git/changes/conflicts.h"
#include "git/changes/merge.h"
#include "git/refs/stashes.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Paths are literal and follow "--": a path such as "*" or ":(glob)x" names
// that file only. Without paths the literal flag stays off: git then stashes
// untracked files but leaves them in the working tree.
std::vector<std::string> stash_push_args(bool include_untracked, const std::string& message,
                                         const std::vector<std::string>& paths) {
  std::vector<std::string> args{"stash", "push"};
  if (!paths.empty()) args.insert(args.begin(), std::string(literal_pathspecs));
  if (include_untracked) args.emplace_back("--include-untracked");
  if (!message.empty()) {
    args.emplace_back("-m");
    args.push_back(message);
  }
  if (!paths.empty()) {
    args.emplace_back("--");
    args.insert(args.end(), paths.begin(), paths.end());
  }
  return args;
}
std::vector<std::string> stash_action_args(std::string_view action, const std::string& selector) {
  return {"stash", std::string(action), selector};
}
std::vector<std::string> stash_commit_args(const std::string& selector) {
  return {"rev-parse", "--verify", "--quiet", "--end-of-options", selector};
}

std::string stash_selector(std::uint32_t number) {
  return "stash@{" + std::to_string(number) + "}";
}

// The entry may have moved since the list was shown: another stash pushed,
// popped or dropped shifts every number after it.
std::expected<void, std::string> require_stash_commit(const std::string& root,
                                                      const std::string& selector,
                                                      std::string_view expected_hash) {
  auto output = run_git(root, stash_commit_args(selector));
  std::string actual = output ? std::string(trim(*output)) : std::string();
  if (actual != trim(expected_hash))
    return std::unexpected("The stash entry " + selector +
                           " has changed since it was listed. Reload the stashes and try again.");
  return {};
}

CommandResult stash_action_command(CommandContext& call, std::string_view action,
                                   std::string_view context) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto selector, read_arg<std::string>(call, "selector"));
  QUARN_TRY(auto hash, read_arg<std::optional<std::string>>(call, "hash"));
  return run_blocking_work(context, [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, run_stash_action(path, action, selector, hash));
    return Json(status);
  });
}

}  // namespace

std::expected<RepoStatus, std::string> stash_push(
    const std::string& path, const std::optional<std::string>& message, bool include_untracked,
    const std::optional<std::vector<std::string>>& paths) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  const std::vector<std::string> files = paths.value_or(std::vector<std::string>{});
  for (const std::string& file : files) {
    if (file.empty()) return std::unexpected(std::string("File list contains an empty path."));
  }
  std::string text(message ? trim(*message) : std::string_view{});
  QUARN_TRY(std::string ignored, run_git(root, stash_push_args(include_untracked, text, files)));
  return read_repository_status(root);
}

std::expected<RepoStatus, std::string> run_stash_action(
    const std::string& path, std::string_view action, const std::string& selector,
    const std::optional<std::string>& expected_hash) {
  // Conflicts that were there before are not this action's stop. Dropping
  // never touches the index, so a failed drop never stops on conflicts and
  // needs no look at them first.
  const bool may_conflict = action != "drop";
  std::optional<ConflictsBefore> conflicts;
  if (may_conflict) conflicts.emplace(path);
  QUARN_TRY(std::string root, resolve_repo_root(path));
  auto number = parse_stash_selector(trim(selector));
  if (!number) return std::unexpected(std::string("Invalid stash selector."));
  const std::string rebuilt = stash_selector(*number);
  if (expected_hash) {
    auto same = require_stash_commit(root, rebuilt, *expected_hash);
    if (!same) return std::unexpected(std::move(same.error()));
  }
  const bool conflicts_before = conflicts && conflicts->answer(root);
  QUARN_TRY(GitProcessOutput output, run_git_output(root, stash_action_args(action, rebuilt)));
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  if (output.success()) return status;
  if (may_conflict && !conflicts_before && has_conflicted_file(status)) return status;
  return std::unexpected("Git command failed: " + git_failure_detail(output));
}

CommandResult stash_push_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto message, read_arg<std::optional<std::string>>(call, "message"));
  QUARN_TRY(auto include_untracked, read_arg<bool>(call, "includeUntracked"));
  QUARN_TRY(auto paths, read_arg<std::optional<std::vector<std::string>>>(call, "paths"));
  return run_blocking_work("Could not stash changes", [&]() -> CommandResult {
    QUARN_TRY(RepoStatus status, stash_push(path, message, include_untracked, paths));
    return Json(status);
  });
}

CommandResult stash_apply_command(CommandContext& call) {
  return stash_action_command(call, "apply", "Could not apply stash");
}
CommandResult stash_pop_command(CommandContext& call) {
  return stash_action_command(call, "pop", "Could not pop stash");
}
CommandResult stash_drop_command(CommandContext& call) {
  return stash_action_command(call, "drop", "Could not drop stash");
}

}  // namespace quarn
