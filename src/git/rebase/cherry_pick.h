// Cherry-pick of one commit onto the current branch, and continue and abort
// of a stopped cherry-pick. Git never waits for a message editor here.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/command.h"
#include "git/changes/status.h"
#include "git/runner/runner.h"

namespace quarn {

std::expected<RepoStatus, std::string> cherry_pick_commit(const std::string& path,
                                                          const std::string& commit);
std::expected<RepoStatus, std::string> cherry_pick_continue(const std::string& path);
std::expected<RepoStatus, std::string> cherry_pick_abort(const std::string& path);

// The status when git succeeded, stopped on a conflict, or left the
// cherry-pick in progress; else "{context}: {git's detail}".
std::expected<RepoStatus, std::string> finish_cherry_pick_step(const std::string& root,
                                                               const GitProcessOutput& process,
                                                               std::string_view context);

CommandResult cherry_pick_commit_command(CommandContext& call);
CommandResult cherry_pick_continue_command(CommandContext& call);
CommandResult cherry_pick_abort_command(CommandContext& call);

}  // namespace quarn
