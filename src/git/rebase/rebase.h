// Plain rebase onto another branch, and continue and abort of any stopped
// rebase, plain or interactive. A stopped interactive rebase keeps its reword
// queue and commit-editor copy, which continue hands to git again.
#pragma once

#include <expected>
#include <string>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

std::expected<RepoStatus, std::string> rebase_branch(const std::string& path,
                                                     const std::string& branch);
std::expected<RepoStatus, std::string> rebase_continue(const std::string& path);
std::expected<RepoStatus, std::string> rebase_abort(const std::string& path);

CommandResult rebase_branch_command(CommandContext& call);
CommandResult rebase_continue_command(CommandContext& call);
CommandResult rebase_abort_command(CommandContext& call);

}  // namespace quarn
