#include "git/changes/changes_for_ai.h"

#include <array>
#include <optional>
#include <vector>

#include "core/text.h"
#include "core/try.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// The lock files' churn says nothing a message needs and would eat the
// budget. These are pathspec magic on purpose: the run must not treat its
// pathspecs literally, or nothing would be excluded.
constexpr std::array<std::string_view, 9> lock_file_exclusions{
    ":(exclude)*package-lock.json", ":(exclude)*pnpm-lock.yaml", ":(exclude)*yarn.lock",
    ":(exclude)*bun.lockb",         ":(exclude)*Cargo.lock",     ":(exclude)*composer.lock",
    ":(exclude)*Gemfile.lock",      ":(exclude)*poetry.lock",    ":(exclude)*go.sum"};

std::vector<std::string> staged_file_list_args() {
  return git_args(plain_output_config, "diff", "--cached", "--no-color", "--name-status", "-M");
}

std::vector<std::string> staged_diff_args() {
  return git_args(plain_output_config, "diff", "--cached", plain_output_options, "--unified=3",
                  "--", ".", lock_file_exclusions);
}

// The changes on the source branch since its merge base with the target.
std::vector<std::string> branch_diff_args(const std::string& range) {
  return git_args(without_fsmonitor, plain_output_config, "diff", plain_output_options,
                  "--unified=3", range, "--");
}

// At most the 100 newest subjects on the source branch, not on the target.
std::vector<std::string> branch_subjects_args(const std::string& range) {
  return git_args(without_fsmonitor, plain_output_config, "log", plain_output_options, "-n", "100",
                  "--format=%s", range, "--");
}

std::expected<std::string, std::string> run_staged_diff(const std::string& root) {
  ProcessSpec spec = git_command_in(root, staged_diff_args());
  // An inherited request to read every pathspec literally would switch the
  // exclusions off.
  spec.env.emplace_back("GIT_LITERAL_PATHSPECS", std::nullopt);
  QUARN_TRY(GitProcessOutput output, run_git_command(spec));
  if (!output.success()) return std::unexpected(git_failure_message(default_git_context, output));
  return std::move(output.stdout_bytes);
}

}  // namespace

std::expected<std::string, std::string> staged_changes_for_ai(const std::string& root) {
  QUARN_TRY(std::string list_bytes, run_git(root, staged_file_list_args()));
  std::string file_list(trim(to_valid_utf8(list_bytes)));
  QUARN_TRY(std::string diff_bytes, run_staged_diff(root));
  std::string diff = to_valid_utf8(diff_bytes);
  if (file_list.empty()) return diff;
  return "Staged files:\n" + file_list + "\n\n" + diff;
}

std::expected<std::string, std::string> branch_changes_for_ai(const std::string& root,
                                                              std::string_view remote,
                                                              std::string_view source_branch,
                                                              std::string_view target_branch) {
  const std::string tracking_prefix = "refs/remotes/" + std::string(remote) + "/";
  QUARN_TRY(std::string source, resolve_commit(root, tracking_prefix + std::string(source_branch)));
  QUARN_TRY(std::string target, resolve_commit(root, tracking_prefix + std::string(target_branch)));
  QUARN_TRY(std::string diff_bytes, run_git(root, branch_diff_args(target + "..." + source)));
  if (diff_bytes.empty()) {
    return std::unexpected(
        "No changes between the selected branches. Fetch the repository and try again.");
  }
  QUARN_TRY(std::string log_bytes, run_git(root, branch_subjects_args(target + ".." + source)));
  return "Source: " + std::string(source_branch) + "\nTarget: " + std::string(target_branch) +
         "\nCommit summaries:\n" + to_valid_utf8(log_bytes) + "\nChanges:\n" +
         to_valid_utf8(diff_bytes);
}

}  // namespace quarn
