// The changes to the stash: push the working tree's changes as a new entry,
// and apply, pop or drop one entry. Apply, pop and drop can be tied to the
// commit of the entry the user saw, so a list that changed in between never
// makes them act on another entry.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

std::expected<RepoStatus, std::string> stash_push(
    const std::string& path, const std::optional<std::string>& message, bool include_untracked,
    const std::optional<std::vector<std::string>>& paths);

// `action` is "apply", "pop" or "drop". With `expected_hash`, the entry must
// still be that commit.
std::expected<RepoStatus, std::string> run_stash_action(
    const std::string& path, std::string_view action, const std::string& selector,
    const std::optional<std::string>& expected_hash);

CommandResult stash_push_command(CommandContext& call);
CommandResult stash_apply_command(CommandContext& call);
CommandResult stash_pop_command(CommandContext& call);
CommandResult stash_drop_command(CommandContext& call);

}  // namespace quarn
