#include "git/refs/remote_names.h"

#include "core/text.h"
#include "core/words.h"
#include "git/runner/runner.h"

namespace quarn {

std::optional<std::string> get_remote_fetch_url(std::string_view root, std::string_view name) {
  ProcessSpec spec = git_command_in(root);
  spec.arg("remote").arg("get-url").arg(std::string(name));
  auto output = run_git_command(spec);
  if (!output || !output->success()) return std::nullopt;
  std::string url(trim(to_valid_utf8(output->stdout_bytes)));
  if (url.empty()) return std::nullopt;
  return url;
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

}  // namespace quarn
