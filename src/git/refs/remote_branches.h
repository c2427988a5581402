// Deleting and renaming branches on a remote. A deletion removes every named
// branch the remote still has in one atomic push (one ordinary push for a
// server without atomic pushes), then prunes the remote-tracking refs. A
// rename creates the new branch at the old one's last fetched commit and
// deletes the old one in one atomic push guarded by two leases, so a branch
// somebody pushed to since the last fetch, or a new name already taken on
// the server, makes the whole push fail and changes nothing.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/command.h"
#include "git/changes/status.h"
#include "git/runner/auth.h"

namespace quarn {

// The trimmed, checked names of `branches` without repeats, in order of
// first appearance; "Invalid remote branch name." for a blank name or one
// starting with "-", git's complaint for another invalid one.
std::expected<std::vector<std::string>, std::string> collect_remote_branch_names(
    const std::string& root, const std::vector<std::string>& branches);

// Full ref names ("refs/heads/...") of `ls-remote` output lines.
std::vector<std::string> parse_ls_remote_refs(std::string_view output);

// Whether a push failure says the server cannot take atomic pushes.
bool is_atomic_push_unsupported(std::string_view message);

std::expected<RepoStatus, std::string> push_remote_branch_deletion(
    const std::string& root, const std::string& remote, const std::vector<std::string>& branches,
    const std::optional<GitCredentials>& credentials);

CommandResult delete_remote_branch_command(CommandContext& call);
CommandResult delete_remote_branches_command(CommandContext& call);
CommandResult rename_remote_branch_command(CommandContext& call);

}  // namespace quarn
