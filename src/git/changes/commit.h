// Writing and reading the tip of the current branch: commit the staged
// changes, amend or undo the last commit, and read its full message.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

// Any file that is conflicted on either side.
bool status_has_conflicts(const RepoStatus& status);

std::expected<RepoStatus, std::string> commit_staged(const std::string& root,
                                                     const std::string& message);
std::expected<RepoStatus, std::string> amend_last_commit(const std::string& root,
                                                         const std::optional<std::string>& message);
std::expected<RepoStatus, std::string> undo_last_commit(const std::string& root);
std::expected<std::optional<std::string>, std::string> last_commit_message(const std::string& root);

CommandResult commit_command(CommandContext& call);
CommandResult amend_commit_command(CommandContext& call);
CommandResult undo_last_commit_command(CommandContext& call);
CommandResult last_commit_message_command(CommandContext& call);

}  // namespace quarn
