// Bringing content back from history: a commit that undoes another one, the
// whole working tree or one file as a commit holds it, and a commit found in
// the reflog recovered on a new branch.
#pragma once

#include <expected>
#include <string>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

std::expected<RepoStatus, std::string> revert_commit(const std::string& path,
                                                     const std::string& commit);
std::expected<RepoStatus, std::string> restore_to_commit(const std::string& path,
                                                         const std::string& commit);
std::expected<RepoStatus, std::string> restore_file_from_commit(const std::string& path,
                                                                const std::string& commit,
                                                                const std::string& file);
std::expected<RepoStatus, std::string> restore_reflog_entry(const std::string& path,
                                                            const std::string& commit,
                                                            const std::string& branch);

CommandResult revert_commit_command(CommandContext& call);
CommandResult restore_to_commit_command(CommandContext& call);
CommandResult restore_file_from_commit_command(CommandContext& call);
CommandResult restore_reflog_entry_command(CommandContext& call);

}  // namespace quarn
