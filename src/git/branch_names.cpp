/*
 * Settles a new branch name in steps that build on each other: trim it, let git check it, take
 * over git's spelling, then look for that spelling among the local branches.
 */
#include "git/branch_names.h"

#include <vector>

#include "git/repo.h"
#include "git/runner.h"
#include "main/command.h"
#include "main/text.h"

namespace quarn {
namespace {

ProcessSpec check_branch_name_command(const std::string& root, std::string_view name) {
  ProcessSpec spec = git_command();
  // With --branch git also expands @{-1} to the previously checked-out branch, so it has to run in
  // the repository.
  spec.arg("-C").arg(root).arg("check-ref-format").arg("--branch").arg(std::string(name));
  return spec;
}

}  // namespace

std::expected<std::string, std::string> validate_new_branch_name(const std::string& root,
                                                                 std::string_view name) {
  std::string trimmed(trim(name));
  if (trimmed.empty()) return std::unexpected(std::string("Branch name must not be empty."));
  QUARN_TRY(GitProcessOutput output, run_git_command(check_branch_name_command(root, trimmed)));
  if (!output.success())
    return std::unexpected("Invalid branch name: " + git_failure_detail(output));
  std::string normalized(trim(to_valid_utf8(output.stdout_bytes)));
  if (normalized.empty()) normalized = trimmed;
  // If @{-1} stood for main, refs/heads/main is looked up and the name is refused as taken.
  QUARN_TRY(bool exists, git_ref_exists(root, "refs/heads/" + normalized));
  if (exists) return std::unexpected("Branch '" + normalized + "' already exists.");
  return normalized;
}

}  // namespace quarn
