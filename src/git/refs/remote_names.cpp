#include "git/refs/remote_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/text.h"
#include "core/text_lines.h"
#include "core/words.h"
#include "git/runner/network.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// The schemes git itself speaks; any other "<scheme>://" makes git look for
// an external remote helper of that name.
constexpr std::array<std::string_view, 7> supported_schemes{"http", "https",   "ssh",    "git",
                                                            "file", "git+ssh", "ssh+git"};

bool is_scheme_char(char c, bool first) {
  if (std::isalpha(static_cast<unsigned char>(c))) return true;
  if (first) return false;
  return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The name git picks the transport of `url` by: a leading run of scheme
// characters followed by "::" (a remote helper: "ext::sh -c ..." runs a
// command) or by "://" (a scheme). Nothing for scp-like addresses and paths.
struct UrlTransport {
  std::string_view name;
  bool helper = false;
};
std::optional<UrlTransport> url_transport(std::string_view url) {
  std::size_t end = 0;
  while (end < url.size() && is_scheme_char(url[end], end == 0)) ++end;
  if (end == 0) return std::nullopt;
  std::string_view rest = url.substr(end);
  if (rest.starts_with("::")) return UrlTransport{url.substr(0, end), true};
  if (rest.starts_with("://")) return UrlTransport{url.substr(0, end), false};
  return std::nullopt;
}

std::optional<std::string> remote_url_lookup(std::string_view root, std::string_view name,
                                             bool push) {
  ProcessSpec spec = git_command_in(root);
  spec.arg("remote").arg("get-url");
  if (push) spec.arg("--push");
  spec.arg("--end-of-options").arg(std::string(name));
  auto output = run_git_command(spec);
  if (!output || !output->success()) return std::nullopt;
  std::string url(trim(to_valid_utf8(output->stdout_bytes)));
  if (url.empty()) return std::nullopt;
  return url;
}

// `text` as a POSIX extended regular expression matching only itself.
std::string literal_pattern(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    if (c == ']') {
      pattern += "[]]";
      continue;
    }
    if (std::string_view(".[{}()\\*+?^$|").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

struct RemoteProbe {
  // The first URL git would resolve for the remote, when the repository's
  // own configuration names it.
  std::optional<std::string> local_url;
  std::optional<std::string> ssh_command;
};

// The remote's URLs and core.sshCommand in one run, with the scope each
// value comes from; nothing when git fails.
std::optional<RemoteProbe> probe_remote_and_ssh(std::string_view root, std::string_view name) {
  std::string url_key = "remote." + std::string(name) + ".url";
  std::string pattern = "^(core\\.sshcommand|" + literal_pattern(url_key) + ")$";
  auto output = run_git_output(root, {"config", "-z", "--show-scope", "--get-regexp", pattern});
  // git config answers 1 when no key matches.
  if (!output || !(output->success() || output->status.code == 1)) return std::nullopt;
  RemoteProbe probe;
  bool first_url = true;
  std::vector<std::string_view> records = split_nul_records(output->stdout_bytes);
  for (std::size_t i = 0; i + 1 < records.size(); i += 2) {
    std::string_view scope = records[i];
    std::string_view entry = records[i + 1];
    std::size_t newline = entry.find('\n');
    std::string_view key = entry.substr(0, newline);
    std::string_view value = newline == std::string_view::npos ? "" : entry.substr(newline + 1);
    if (key == "core.sshcommand") {
      probe.ssh_command = std::string(value);
    } else if (key == url_key && first_url) {
      first_url = false;
      if (scope == "local" || scope == "worktree") probe.local_url = std::string(value);
    }
  }
  return probe;
}

}  // namespace

std::optional<std::string> get_remote_fetch_url(std::string_view root, std::string_view name) {
  return remote_url_lookup(root, name, false);
}

std::optional<std::string> get_remote_push_url(std::string_view root, std::string_view name) {
  return remote_url_lookup(root, name, true);
}

std::optional<std::string> first_configured_remote(std::string_view root) {
  auto output = run_git(root, {"remote"});
  if (!output) return std::nullopt;
  std::string text = to_valid_utf8(*output);
  for (std::string_view line : split_output_lines(text)) {
    std::string_view name = trim(line);
    if (!name.empty()) return std::string(name);
  }
  return std::nullopt;
}

bool has_remote_name_shape(std::string_view name) {
  // A name starting with "-" would reach git as an option.
  return !name.empty() && name.front() != '-' && !contains_white_space(name);
}

std::expected<std::string, std::string> validate_remote_name(std::string_view root,
                                                             std::string_view name,
                                                             bool must_exist) {
  std::string trimmed(trim(name));
  if (!has_remote_name_shape(trimmed)) return std::unexpected("Invalid remote name.");
  bool exists = get_remote_fetch_url(root, trimmed).has_value();
  if (must_exist && !exists) return std::unexpected("Remote '" + trimmed + "' was not found.");
  if (!must_exist && exists) return std::unexpected("Remote '" + trimmed + "' already exists.");
  return trimmed;
}

NetworkRemote check_network_remote(std::string_view root, std::string_view name) {
  std::string trimmed(trim(name));
  if (!has_remote_name_shape(trimmed)) return {std::unexpected("Invalid remote name."), {}};
  auto probe = probe_remote_and_ssh(root, trimmed);
  if (!probe) {
    return {validate_remote_name(root, trimmed, true), ssh_batch_mode_arguments(root)};
  }
  std::vector<std::string> ssh = ssh_batch_mode_arguments_for(probe->ssh_command);
  // git resolves a remote the repository names with a URL to that URL; any
  // other case (no URL of its own, an empty one, one from another scope)
  // is left to git's own lookup.
  if (probe->local_url && !trim(*probe->local_url).empty()) return {trimmed, std::move(ssh)};
  return {validate_remote_name(root, trimmed, true), std::move(ssh)};
}

bool is_supported_remote_url(std::string_view url) {
  auto transport = url_transport(url);
  if (!transport) return true;
  if (transport->helper) return false;
  return std::ranges::find(supported_schemes, transport->name) != supported_schemes.end();
}

bool names_command_transport(std::string_view url) {
  auto transport = url_transport(url);
  if (!transport) return false;
  std::string name = ascii_lower(transport->name);
  return name == "ext" || name == "fd";
}

std::expected<std::string, std::string> validate_remote_url(std::string_view url) {
  std::string trimmed(trim(url));
  if (trimmed.empty()) return std::unexpected("Remote URL must not be empty.");
  // A URL starting with "-" would reach git (and ssh) as an option; a NUL
  // byte would cut the argument short.
  if (trimmed.front() == '-' || trimmed.find('\0') != std::string::npos)
    return std::unexpected("Remote URL contains invalid characters.");
  if (!is_supported_remote_url(trimmed))
    return std::unexpected("Remote URL uses an unsupported transport.");
  return trimmed;
}

}  // namespace quarn
