// Remote names and URLs typed by the user, and the small lookups of the
// configured remotes. Names are checked for shape, then probed in the
// repository's configuration, so features never hand git an option or a
// remote that does not exist; URLs are limited to the transports a user
// means when adding a remote, so a pasted "ext::" or "fd::" address can
// never make git run a command.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Log target of the commands that talk to or change remotes.
inline constexpr std::string_view remote_log_target = "quarn::remote";

// Whether a trimmed name may name a remote at all: not empty, no blank, and
// not starting with "-". Runs no git.
bool has_remote_name_shape(std::string_view name);
// The trimmed name, or "Invalid remote name.", "Remote '{}' was not found."
// (must_exist) or "Remote '{}' already exists." (!must_exist).
std::expected<std::string, std::string> validate_remote_name(std::string_view root,
                                                             std::string_view name,
                                                             bool must_exist);
// What a network run from the remote `name` needs before it starts, read in
// one git run where it can: the name checked as validate_remote_name with
// must_exist, and the ssh arguments of ssh_batch_mode_arguments.
struct NetworkRemote {
  std::expected<std::string, std::string> name;
  std::vector<std::string> ssh;
};
NetworkRemote check_network_remote(std::string_view root, std::string_view name);
// The trimmed URL, or "Remote URL must not be empty.", "Remote URL contains
// invalid characters." or "Remote URL uses an unsupported transport.".
// Runs no git.
std::expected<std::string, std::string> validate_remote_url(std::string_view url);
// http, https, ssh, git and file URLs, scp-like "[user@]host:path" and local
// paths; not "<helper>::<address>" nor any other "<scheme>://".
bool is_supported_remote_url(std::string_view url);
// Whether git would take `url` for one of the command transports, "ext::"
// (runs a command) or "fd::" (talks over the caller's descriptors), also
// written as a URL scheme, in any case. Other transports are left to git's
// own rules.
bool names_command_transport(std::string_view url);

// The remote's fetch or push URL as git resolves it; nothing when git fails,
// cannot start or prints nothing.
std::optional<std::string> get_remote_fetch_url(std::string_view root, std::string_view name);
std::optional<std::string> get_remote_push_url(std::string_view root, std::string_view name);
// The first remote git lists; nothing when there is none or git fails.
std::optional<std::string> first_configured_remote(std::string_view root);

}  // namespace quarn
