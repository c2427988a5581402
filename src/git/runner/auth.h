// Git runs that may talk to a remote with credentials from the interface.
// Credentials reach git only through the environment of the one child that
// needs them and a small askpass script in a private directory; the script
// answers git's own user-name and password prompts for the remote's host and
// nothing else, and never again once the host refused its answer.
// Configured credential helpers are switched off for these runs. A run whose
// credentials were refused answers "AUTH_FAILED:{detail}", on which the
// interface asks for credentials and repeats the operation. Credentials
// inside URLs in git's messages are masked before any message leaves the
// runners.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/private_files.h"
#include "core/process.h"
#include "git/runner/runner.h"

namespace quarn {

struct GitCredentials {
  std::string username;
  std::string password;
};

// The askpass script of one run. The script and its private directory are
// removed when this object goes away, however the run ended, and also when a
// signal ends the program first.
class AskpassScript {
 public:
  AskpassScript(PrivateFolder folder, std::string path)
      : folder_(std::move(folder)), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // Also holds what the script notes about the run's answers; removed with
  // the script.
  const std::string& directory() const { return folder_.path(); }

 private:
  PrivateFolder folder_;
  std::string path_;
};

// "quarn-askpass-{pid}-{n}.sh" (n from 1) in a new 0700 directory under the
// temporary directory, created exclusively and never through a link.
std::expected<AskpassScript, std::string> write_askpass_script();
// What the script says, byte for byte.
std::string_view askpass_script_text();

// The "-c" value that makes the script the run's credential helper, so git
// tells it which answers were refused. It goes after "-c credential.helper="
// (which drops the user's helpers) in git's arguments.
std::string askpass_helper_setting(const AskpassScript& script);

// GIT_ASKPASS, GIT_TERMINAL_PROMPT and the variables the script reads; the
// script answers prompts for `host` ("name" or "name:port", as in the URL).
void set_askpass_environment(ProcessSpec& spec, const AskpassScript& script,
                             const GitCredentials& credentials, std::string_view host);

// The host (with its port, as written) of a URL with a scheme, if any.
std::optional<std::string> credential_host_of_url(std::string_view url);
// The host of the URL git really contacts for `url` outside any repository
// (as a clone does), after the user's url.<base>.insteadOf rewriting; the
// typed URL's host when git cannot tell. `scratch` is a private folder that
// is not a repository.
std::string credential_host_for_url(std::string_view url, const std::string& scratch);
// The host git will ask credentials for when running `args` in `root`: the
// first argument that names a configured remote or is a URL, else the
// default remote, resolved the way git resolves it (insteadOf included).
// Empty when there is none, so no prompt is answered.
std::string credential_host_for_run(std::string_view root, const std::vector<std::string>& args);

std::expected<std::string, std::string> run_git_authenticated(std::string_view root,
                                                              const std::vector<std::string>& args,
                                                              const std::string& username,
                                                              const std::string& password);
// As run_git_authenticated, but the finished run is answered unjudged. The
// credentials go to `host` when given (a URL the repository names, such as a
// submodule's, must not receive the owner remote's credentials), else to the
// host of the run's own remote.
std::expected<GitProcessOutput, std::string> run_git_authenticated_output(
    std::string_view root, const std::vector<std::string>& args, const std::string& username,
    const std::string& password, const std::optional<std::string>& host = std::nullopt);
// Authenticated when credentials are given and one of them is not empty;
// otherwise exactly run_git.
std::expected<std::string, std::string> run_git_maybe_authenticated(
    std::string_view root, const std::optional<GitCredentials>& credentials,
    const std::vector<std::string>& args);
// Authenticated when both a user name and a password are given (even empty);
// otherwise a plain run whose failure is the detail alone (or AUTH_FAILED).
// Arguments that open with without_command_transports take those transports
// out of the environment's allow-list as well (so does
// run_git_authenticated_output).
std::expected<void, std::string> run_git_noninteractive(std::string_view root,
                                                        const std::vector<std::string>& args,
                                                        const std::optional<std::string>& username,
                                                        const std::optional<std::string>& password);

// Whether a failure detail says the remote refused or asked for credentials.
bool is_auth_failure(std::string_view detail);
// "AUTH_FAILED:{detail}" when is_auth_failure holds, else "{fallback_prefix}{detail}".
std::string auth_aware_failure(std::string_view detail, std::string_view fallback_prefix);

// "scheme://user:secret@host" becomes "scheme://user:***@host", and
// "scheme://token@host" becomes "scheme://***@host".
std::string mask_url_credentials(std::string_view text);

}  // namespace quarn
