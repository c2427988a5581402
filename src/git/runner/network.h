// The one way a feature talks to a remote. git never waits for an answer
// nobody can give: terminal prompts are off, standard input is closed, and
// ssh runs in batch mode unless the user configured an ssh command of their
// own. Credentials from the interface take part only when they are usable,
// and a refused login answers "AUTH_FAILED:{detail}" whether or not
// credentials were sent, so the interface can ask for them even on a first
// push to a private remote.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/runner/auth.h"
#include "git/runner/runner.h"

namespace quarn {

// The interface's user name and password count only when both are given and
// at least one of them is not empty; they are never trimmed.
std::optional<GitCredentials> usable_credentials(const std::optional<std::string>& username,
                                                 const std::optional<std::string>& password);

// "AUTH_FAILED:{detail}" when the detail says credentials were refused or
// missing, else "Git command failed: {detail}".
std::string network_failure_message(const GitProcessOutput& output);

// "-c core.sshCommand=ssh -o BatchMode=yes", unless GIT_SSH_COMMAND, GIT_SSH
// or core.sshCommand already names the user's own ssh command. `root` may be
// any directory of the repository: a command can look this up side by side
// with its root lookup and pass it to the runs below.
std::vector<std::string> ssh_batch_mode_arguments(std::string_view root);
// The same decision from the value of core.sshCommand read already (git's
// last value; nothing when it is not set).
std::vector<std::string> ssh_batch_mode_arguments_for(
    const std::optional<std::string>& configured_ssh_command);

// git -C root args... against a remote, answered unjudged. The only errors
// are start failures: "Could not start Git. Is Git installed? {}" without
// credentials, the askpass script's and "Could not start Git: {}" with them.
std::expected<GitProcessOutput, std::string> run_remote_git_output(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials);
// The same run judged: standard output, or network_failure_message.
std::expected<std::string, std::string> run_remote_git(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials);
// Both runs with the ssh_batch_mode_arguments already looked up.
std::expected<GitProcessOutput, std::string> run_remote_git_output(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials, const std::vector<std::string>& ssh);
std::expected<std::string, std::string> run_remote_git(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<GitCredentials>& credentials, const std::vector<std::string>& ssh);

}  // namespace quarn
