#include "git/runner/network.h"

#include <algorithm>
#include <cstdlib>

#include "core/command.h"
#include "core/text.h"

namespace quarn {
namespace {

bool environment_names_ssh_command() {
  for (const char* name : {"GIT_SSH_COMMAND", "GIT_SSH"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool config_names_ssh_command(std::string_view root) {
  auto output = run_git_output(root, {"config", "--get", "core.sshCommand"});
  return output && output->success() && !trim(output->stdout_bytes).empty();
}

// Without a terminal ssh would otherwise still ask on /dev/tty for a
// passphrase or an unknown host key, and the run would hang.
// A server that accepts the connection and never answers is given up after
// the silence limit (keep-alives alone do not end one that never greets).
std::vector<std::string> batch_mode_ssh_arguments() {
  std::string limit = std::to_string(remote_silence_limit().count());
  return {"-c", "core.sshCommand=ssh -o BatchMode=yes -o ConnectTimeout=" + limit +
                    " -o ServerAliveInterval=15 -o ServerAliveCountMax=" +
                    std::to_string(std::max<long long>(1, remote_silence_limit().count() / 15))};
}

}  // namespace

std::optional<GitCredentials> usable_credentials(const std::optional<std::string>& username,
                                                 const std::optional<std::string>& password) {
  if (!username || !password) return std::nullopt;
  if (username->empty() && password->empty()) return std::nullopt;
  return GitCredentials{*username, *password};
}

std::string network_failure_message(const GitProcessOutput& output) {
  return auth_aware_failure(git_failure_detail(output), "Git command failed: ");
}

std::vector<std::string> ssh_batch_mode_arguments(std::string_view root) {
  // GIT_SSH_COMMAND outranks a command-line setting by itself; GIT_SSH and a
  // configured core.sshCommand would be overridden by it, so they are left
  // alone too.
  if (environment_names_ssh_command()) return {};
  if (config_names_ssh_command(root)) return {};
  return batch_mode_ssh_arguments();
}

std::vector<std::string> ssh_batch_mode_arguments_for(
    const std::optional<std::string>& configured_ssh_command) {
  if (environment_names_ssh_command()) return {};
  if (configured_ssh_command && !trim(*configured_ssh_command).empty()) return {};
  return batch_mode_ssh_arguments();
}

std::expected<GitProcessOutput, std::string> run_remote_git_output(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials, const std::vector<std::string>& ssh) {
  std::vector<std::string> full = ssh;
  full.insert(full.end(), args.begin(), args.end());
  if (credentials) {
    return run_git_authenticated_output(root, full, credentials->username, credentials->password);
  }
  ProcessSpec spec = git_command_in(root, full);
  limit_remote_silence(spec);
  return run_git_command(spec);
}

std::expected<std::string, std::string> run_remote_git(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials, const std::vector<std::string>& ssh) {
  QUARN_TRY(GitProcessOutput output, run_remote_git_output(root, args, credentials, ssh));
  if (!output.success()) return std::unexpected(network_failure_message(output));
  return std::move(output.stdout_bytes);
}

std::expected<GitProcessOutput, std::string> run_remote_git_output(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials) {
  return run_remote_git_output(root, args, credentials, ssh_batch_mode_arguments(root));
}

std::expected<std::string, std::string> run_remote_git(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials) {
  return run_remote_git(root, args, credentials, ssh_batch_mode_arguments(root));
}

}  // namespace quarn
