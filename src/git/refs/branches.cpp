/*
 * Lists local and remote-tracking branches from one git for-each-ref run, and finds the name of
 * the branch HEAD is on. The format string in branch_list_args and the field positions in
 * parse_branch_list belong together and must change together.
 */
#include "git/refs/branches.h"

#include "core/text.h"
#include "core/text_lines.h"
#include "git/changes/status.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

constexpr std::string_view local_prefix = "refs/heads/";
constexpr std::string_view remote_prefix = "refs/remotes/";

// Tab is a usable separator because git allows no control characters in ref names. %(HEAD) is "*"
// for the checked out branch and a blank for others.
std::vector<std::string> branch_list_args() {
  return {"for-each-ref", "--format=%(refname)\t%(HEAD)\t%(upstream:short)", "refs/heads",
          "refs/remotes"};
}

}  // namespace

std::vector<GitBranch> parse_branch_list(std::string_view output) {
  std::vector<GitBranch> branches;
  // The lines and fields are views into this text, so it has to live until the loop ends.
  const std::string text = to_valid_utf8(output);
  for (std::string_view line : split_output_lines(text)) {
    auto fields = split_fields(line, '\t', 3);
    std::string_view ref = fields[0];
    GitBranch branch;
    if (ref.starts_with(local_prefix)) {
      // The remote's name stays in a remote branch's name: refs/remotes/origin/main becomes
      // "origin/main", while refs/heads/main becomes "main".
      branch.name = ref.substr(local_prefix.size());
    } else if (ref.starts_with(remote_prefix)) {
      branch.name = ref.substr(remote_prefix.size());
      // Each remote's symbolic HEAD is not a branch of its own.
      if (branch.name.ends_with("/HEAD")) continue;
      branch.remote = true;
    } else {
      continue;
    }
    branch.current = trim(fields[1]) == "*";
    std::string_view upstream = trim(fields[2]);
    if (!branch.remote && !upstream.empty()) branch.upstream = std::string(upstream);
    branches.push_back(std::move(branch));
  }
  return branches;
}

std::expected<std::vector<GitBranch>, std::string> list_branches(std::string_view root) {
  QUARN_TRY(std::string output, run_git(root, branch_list_args()));
  return parse_branch_list(output);
}

std::expected<std::string, std::string> current_branch_name(std::string_view root) {
  // With a detached HEAD this git command fails, so the caller gets the error of run_git and not
  // the message below.
  QUARN_TRY(std::string output, run_git(root, {"symbolic-ref", "--quiet", "--short", "HEAD"}));
  std::string decoded = to_valid_utf8(output);
  std::string_view name = trim(decoded);
  if (name.empty() || name == "HEAD") {
    return std::unexpected(std::string("Could not determine current branch."));
  }
  return std::string(name);
}

CommandResult list_branches_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not load branches", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(auto branches, list_branches(root));
    return Json(branches);
  });
}

}  // namespace quarn
