#include "git/refs/remote_names.h"

#include <array>
#include <cctype>

#include "core/text.h"
#include "core/text_lines.h"
#include "core/words.h"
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

std::expected<std::string, std::string> validate_remote_name(std::string_view root,
                                                             std::string_view name,
                                                             bool must_exist) {
  std::string trimmed(trim(name));
  // A name starting with "-" would reach git as an option.
  if (trimmed.empty() || trimmed.front() == '-' || contains_white_space(trimmed))
    return std::unexpected("Invalid remote name.");
  bool exists = get_remote_fetch_url(root, trimmed).has_value();
  if (must_exist && !exists) return std::unexpected("Remote '" + trimmed + "' was not found.");
  if (!must_exist && exists) return std::unexpected("Remote '" + trimmed + "' already exists.");
  return trimmed;
}

bool is_supported_remote_url(std::string_view url) {
  // git reads a leading run of scheme characters followed by "::" as the
  // name of a remote helper ("ext::sh -c ..." runs a command), and followed
  // by "://" as a scheme. Everything else is scp-like or a local path.
  std::size_t end = 0;
  while (end < url.size() && is_scheme_char(url[end], end == 0)) ++end;
  std::string_view rest = url.substr(end);
  if (end > 0 && rest.starts_with("::")) return false;
  if (end == 0 || !rest.starts_with("://")) return true;
  std::string_view scheme = url.substr(0, end);
  for (std::string_view supported : supported_schemes) {
    if (scheme == supported) return true;
  }
  return false;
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
