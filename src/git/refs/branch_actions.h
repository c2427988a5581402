// The changes to local branches: create (and switch to), rename, delete,
// check out (local branches, remote-tracking branches, any revision) and
// set or remove an upstream. Every command answers the refreshed status.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

std::expected<RepoStatus, std::string> create_branch(const std::string& path,
                                                     const std::string& branch,
                                                     const std::optional<std::string>& start_point);
std::expected<RepoStatus, std::string> rename_branch(const std::string& path,
                                                     const std::string& old_branch,
                                                     const std::string& new_branch);
std::expected<RepoStatus, std::string> delete_branch(const std::string& path,
                                                     const std::string& branch, bool force);
std::expected<RepoStatus, std::string> checkout_branch(const std::string& path,
                                                       const std::string& branch);
std::expected<RepoStatus, std::string> set_branch_upstream(
    const std::string& path, const std::string& branch, const std::optional<std::string>& upstream);

CommandResult create_branch_command(CommandContext& call);
CommandResult rename_branch_command(CommandContext& call);
CommandResult delete_branch_command(CommandContext& call);
CommandResult checkout_branch_command(CommandContext& call);
CommandResult set_branch_upstream_command(CommandContext& call);

}  // namespace quarn
