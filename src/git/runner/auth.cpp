#include "git/runner/auth.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>

#include "core/files.h"
#include "core/quoting.h"
#include "core/text.h"

namespace quarn {
namespace {

// Git starts the script with its prompt as the only argument. Only git's own
// prompts, "Username for '<url>': " and "Password for '<url>': ", are
// answered, and only when the URL's host is the one the credentials were
// given for: a redirect to another host, or any other program's prompt, gets
// no answer. The values are printed with printf, never interpreted.
//
// The same script is also the run's last credential helper, which git (and
// git-lfs through git) tells how each answer fared: "erase" when the host
// refused it, "store" when it was accepted; "get" asks it for nothing. A
// refused answer is never handed out again in that run: git-lfs would ask
// again after every refusal, without end. Not every asker reports its
// refusals (git-lfs downloading during a checkout does not), so at most
// three password answers may also wait for their acceptance at once.
constexpr std::string_view script_text =
    "#!/bin/sh\n"
    "state=${0%/*}\n"
    "case \"$1\" in\n"
    "  erase) cat >/dev/null; : >\"$state/refused\"; exit 0 ;;\n"
    "  store) cat >/dev/null; : >\"$state/unconfirmed\"; exit 0 ;;\n"
    "  get) cat >/dev/null; exit 0 ;;\n"
    "  \"Username for '\"*) answer=$GIT_CRED_USER ;;\n"
    "  \"Password for '\"*) answer=$GIT_CRED_PASS ;;\n"
    "  *) exit 1 ;;\n"
    "esac\n"
    "[ -e \"$state/refused\" ] && exit 1\n"
    "target=${1#*\\'}\n"
    "target=${target#*://}\n"
    "case \"$target\" in\n"
    "  \"$GIT_CRED_USER@\"*) target=${target#\"$GIT_CRED_USER@\"} ;;\n"
    "esac\n"
    "target=${target%%/*}\n"
    "target=${target%%\\'*}\n"
    "[ -n \"$GIT_CRED_HOST\" ] && [ \"${target##*@}\" = \"$GIT_CRED_HOST\" ] || exit 1\n"
    "case \"$1\" in\n"
    "  Password*)\n"
    "    printf . >>\"$state/unconfirmed\"\n"
    "    [ \"$(($(wc -c <\"$state/unconfirmed\")))\" -le 3 ] || exit 1 ;;\n"
    "esac\n"
    "printf '%s\\n' \"$answer\"\n";

constexpr std::array<std::string_view, 13> auth_failure_phrases{
    "authentication failed",
    "could not read username",
    "could not read password",
    "invalid username or password",
    "terminal prompts disabled",
    "permission denied",
    "access denied",
    "403 forbidden",
    " 403",
    " 401",
    "authorization failed",
    "authentication required",
    "failed to authenticate",
};

std::string cannot_write_script(int error) {
  return "Could not write authentication script: " + os_error_text(error);
}

bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool ends_authority(char c) {
  return c == '/' || c == '?' || c == '#' || c == '\'' || c == '"' || c == '`' || c == '<' ||
         c == '>' || std::isspace(static_cast<unsigned char>(c));
}

ProcessSpec authenticated_spec(std::string_view root, const std::vector<std::string>& args,
                               const AskpassScript& script) {
  ProcessSpec spec = git_command_in(root);
  // An empty helper list: no stored or cached credential is used, git asks
  // the askpass script.
  spec.arg("-c").arg("credential.helper=");
  spec.arg("-c").arg(askpass_helper_setting(script));
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  return spec;
}

// A run whose arguments open with without_command_transports (a submodule's
// own runs) refuses them in the environment's allow-list too, which git
// ranks above those settings.
void keep_command_transports_refused(ProcessSpec& spec, const std::vector<std::string>& args) {
  if (args.size() >= without_command_transports.size() &&
      std::equal(without_command_transports.begin(), without_command_transports.end(),
                 args.begin())) {
    drop_command_transports_from_allow_list(spec);
  }
}

}  // namespace

std::string_view askpass_script_text() { return script_text; }

std::expected<AskpassScript, std::string> write_askpass_script() {
  static std::atomic<std::uint64_t> counter{1};
  std::uint64_t number = counter.fetch_add(1);
  auto folder = PrivateFolder::create_in_temp("quarn-askpass-");
  if (!folder) return std::unexpected(cannot_write_script(folder.error().code));
  std::string name =
      "quarn-askpass-" + std::to_string(::getpid()) + "-" + std::to_string(number) + ".sh";
  auto path = folder->write_file(name, script_text, 0700);
  if (!path) return std::unexpected(cannot_write_script(path.error().code));
  return AskpassScript(std::move(*folder), std::move(*path));
}

std::string askpass_helper_setting(const AskpassScript& script) {
  return "credential.helper=!" + shell_quoted(script.path());
}

void set_askpass_environment(ProcessSpec& spec, const AskpassScript& script,
                             const GitCredentials& credentials, std::string_view host) {
  spec.set_env("GIT_ASKPASS", script.path());
  spec.set_env("GIT_TERMINAL_PROMPT", "0");
  spec.set_env("GIT_CRED_USER", credentials.username);
  spec.set_env("GIT_CRED_PASS", credentials.password);
  spec.set_env("GIT_CRED_HOST", std::string(host));
}

std::optional<std::string> credential_host_of_url(std::string_view url) {
  url = trim(url);
  std::size_t separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  for (char c : url.substr(0, separator)) {
    if (!is_scheme_char(c)) return std::nullopt;
  }
  std::string_view rest = url.substr(separator + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) return std::nullopt;
  return std::string(authority);
}

std::string credential_host_for_url(std::string_view url, const std::string& scratch) {
  ProcessSpec spec = git_command();
  // A GIT_DIR that is no repository keeps git from reading the configuration
  // of whatever repository the program runs in: a clone reads only the
  // user's and the system's.
  spec.set_env("GIT_DIR", scratch);
  spec.arg("ls-remote").arg("--get-url").arg("--end-of-options").arg(std::string(url));
  auto output = run_git_command(spec);
  if (!output || !output->success()) return credential_host_of_url(url).value_or("");
  return credential_host_of_url(to_valid_utf8(output->stdout_bytes)).value_or("");
}

std::string credential_host_for_run(std::string_view root, const std::vector<std::string>& args) {
  std::vector<std::string> remotes;
  if (auto listed = run_git(root, {"remote"})) {
    std::string_view text = *listed;
    while (!text.empty()) {
      std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      if (!line.empty()) remotes.emplace_back(line);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  // The subcommand itself is never the repository argument, even when a
  // remote happens to share its name. Leading "-c key=value" pairs are
  // git's own options, not the subcommand.
  auto subcommand = args.begin();
  while (subcommand != args.end() && subcommand->starts_with('-')) {
    if (*subcommand == "-c" && std::next(subcommand) != args.end()) ++subcommand;
    ++subcommand;
  }
  bool pushing = subcommand != args.end() && *subcommand == "push";
  std::vector<std::string> query{"ls-remote", "--get-url"};
  for (auto it = subcommand == args.end() ? args.end() : std::next(subcommand); it != args.end();
       ++it) {
    const std::string& arg = *it;
    bool is_remote = std::find(remotes.begin(), remotes.end(), arg) != remotes.end();
    if (!is_remote && !credential_host_of_url(arg)) continue;
    // A push goes to the remote's push URL when it has one.
    if (pushing && is_remote) query = {"remote", "get-url", "--push"};
    query.push_back("--end-of-options");
    query.push_back(arg);
    break;
  }
  auto url = run_git(root, query);
  if (!url) return {};
  return credential_host_of_url(to_valid_utf8(*url)).value_or("");
}

std::string auth_aware_failure(std::string_view detail, std::string_view fallback_prefix) {
  if (is_auth_failure(detail)) return "AUTH_FAILED:" + std::string(detail);
  return std::string(fallback_prefix) + std::string(detail);
}

std::expected<GitProcessOutput, std::string> run_git_authenticated_output(
    std::string_view root, const std::vector<std::string>& args, const std::string& username,
    const std::string& password, const std::optional<std::string>& host) {
  auto script = write_askpass_script();
  if (!script) return std::unexpected(std::move(script.error()));
  ProcessSpec spec = authenticated_spec(root, args, *script);
  keep_command_transports_refused(spec, args);
  set_askpass_environment(spec, *script, {username, password},
                          host ? *host : credential_host_for_run(root, args));
  spec.stdin_mode = StdinMode::null;
  limit_remote_silence(spec);
  auto output = run_process(spec);
  if (!output) {
    return std::unexpected("Could not start Git: " + output.error().failure.error.text());
  }
  return git_process_output(std::move(*output));
}

std::expected<std::string, std::string> run_git_authenticated(std::string_view root,
                                                              const std::vector<std::string>& args,
                                                              const std::string& username,
                                                              const std::string& password) {
  auto output = run_git_authenticated_output(root, args, username, password);
  if (!output) return std::unexpected(std::move(output.error()));
  if (output->success()) return std::move(output->stdout_bytes);
  return std::unexpected(auth_aware_failure(git_failure_detail(*output), "Git command failed: "));
}

std::expected<std::string, std::string> run_git_maybe_authenticated(
    std::string_view root, const std::optional<GitCredentials>& credentials,
    const std::vector<std::string>& args) {
  if (credentials && (!credentials->username.empty() || !credentials->password.empty())) {
    return run_git_authenticated(root, args, credentials->username, credentials->password);
  }
  return run_git(root, args);
}

std::expected<void, std::string> run_git_noninteractive(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<std::string>& username, const std::optional<std::string>& password) {
  if (username && password) {
    auto output = run_git_authenticated_output(root, args, *username, *password);
    if (!output) return std::unexpected(std::move(output.error()));
    if (output->success()) return {};
    return std::unexpected(auth_aware_failure(git_failure_detail(*output), "Git command failed: "));
  }
  ProcessSpec spec = git_command_in(root);
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  keep_command_transports_refused(spec, args);
  spec.stdin_mode = StdinMode::null;
  limit_remote_silence(spec);
  auto output = run_process(spec);
  if (!output) return std::unexpected(output.error().failure.error.text());
  if (output->status.success()) return {};
  GitProcessOutput finished = git_process_output(std::move(*output));
  return std::unexpected(auth_aware_failure(git_failure_detail(finished), ""));
}

bool is_auth_failure(std::string_view detail) {
  // The phrases are ASCII without a "k", so ASCII lower-casing finds every
  // match full Unicode lower-casing would.
  std::string lowered = ascii_lower(detail);
  for (std::string_view phrase : auth_failure_phrases) {
    if (lowered.find(phrase) != std::string::npos) return true;
  }
  return false;
}

std::string mask_url_credentials(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  std::size_t copied = 0;
  std::size_t search = 0;
  while (true) {
    std::size_t separator = text.find("://", search);
    if (separator == std::string_view::npos) break;
    std::size_t authority_start = separator + 3;
    search = authority_start;
    if (separator == 0 || !is_scheme_char(text[separator - 1])) continue;
    std::size_t authority_end = authority_start;
    while (authority_end < text.size() && !ends_authority(text[authority_end])) ++authority_end;
    std::string_view authority = text.substr(authority_start, authority_end - authority_start);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) continue;
    std::string_view userinfo = authority.substr(0, at);
    masked.append(text.substr(copied, authority_start - copied));
    if (std::size_t colon = userinfo.find(':'); colon != std::string_view::npos) {
      masked.append(userinfo.substr(0, colon + 1));
    }
    masked.append("***");
    copied = authority_start + at;
    search = authority_end;
  }
  masked.append(text.substr(copied));
  return masked;
}

}  // namespace quarn
