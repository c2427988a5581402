// The changes to tags: create (lightweight or annotated), delete, and push
// one tag to the default remote. Tag names are judged by git's ref-name
// rules and never start with "-".
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "git/refs/tags.h"
#include "git/runner/auth.h"

namespace quarn {

// The name (already trimmed) when git accepts "refs/tags/<name>".
std::expected<std::string, std::string> validate_tag_name(std::string_view name);
// The trimmed, valid name of a tag that exists.
std::expected<std::string, std::string> require_existing_tag(std::string_view root,
                                                             std::string_view name);

std::expected<std::vector<GitTag>, std::string> create_tag(
    const std::string& path, const std::string& name, const std::optional<std::string>& target,
    const std::optional<std::string>& message);
std::expected<std::vector<GitTag>, std::string> delete_tag(const std::string& path,
                                                           const std::string& name);
std::expected<void, std::string> push_tag(const std::string& path, const std::string& name,
                                          const std::optional<GitCredentials>& credentials);

CommandResult create_tag_command(CommandContext& call);
CommandResult delete_tag_command(CommandContext& call);
CommandResult push_tag_command(CommandContext& call);

}  // namespace quarn
