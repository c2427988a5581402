#include "git/refs/branch_names.h"

#include <optional>

#include "core/command.h"
#include "core/text.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> check_branch_name_args(std::string_view name) {
  return {"check-ref-format", "--branch", std::string(name)};
}

// Inside the repository git also expands "@{-N}" to the branch it names;
// without one the check must not see whatever repository happens to hold
// the program's own directory.
std::expected<std::string, std::string> check_branch_name(const std::optional<std::string>& root,
                                                          std::string_view name) {
  QUARN_TRY(GitProcessOutput output,
            root ? run_git_output(*root, check_branch_name_args(name))
                 : run_git_outside_repository(check_branch_name_args(name)));
  if (!output.success())
    return std::unexpected("Invalid branch name: " + git_failure_detail(output));
  std::string normalized(trim(to_valid_utf8(output.stdout_bytes)));
  if (normalized.empty()) return std::string(name);
  return normalized;
}

}  // namespace

std::expected<std::string, std::string> normalize_branch_name(std::string_view name) {
  return check_branch_name(std::nullopt, name);
}

std::expected<std::string, std::string> validate_new_branch_name(const std::string& root,
                                                                 std::string_view name) {
  std::string trimmed(trim(name));
  if (trimmed.empty()) return std::unexpected(std::string("Branch name must not be empty."));
  QUARN_TRY(std::string normalized, check_branch_name(root, trimmed));
  QUARN_TRY(bool exists, git_ref_exists(root, "refs/heads/" + normalized));
  if (exists) return std::unexpected("Branch '" + normalized + "' already exists.");
  return normalized;
}

std::expected<std::string, std::string> require_local_branch(const std::string& root,
                                                             std::string_view name) {
  std::string trimmed(trim(name));
  if (trimmed.empty()) return std::unexpected(std::string("Branch name must not be empty."));
  QUARN_TRY(std::string normalized, check_branch_name(root, trimmed));
  QUARN_TRY(bool exists, git_ref_exists(root, "refs/heads/" + normalized));
  if (!exists) return std::unexpected("Local branch '" + normalized + "' was not found.");
  return normalized;
}

}  // namespace quarn
