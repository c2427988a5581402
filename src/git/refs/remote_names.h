// Remote names typed by the user: checked for shape, then probed in the
// repository's configuration, so features never hand git an option or a
// remote that does not exist.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The trimmed name, or "Invalid remote name.", "Remote '{}' was not found."
// (must_exist) or "Remote '{}' already exists." (!must_exist).
std::expected<std::string, std::string> validate_remote_name(std::string_view root,
                                                             std::string_view name,
                                                             bool must_exist);
// The remote's fetch URL; nothing when git fails, cannot start or prints
// nothing.
std::optional<std::string> get_remote_fetch_url(std::string_view root, std::string_view name);

}  // namespace quarn
