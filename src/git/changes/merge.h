// Merging a branch into the current one and seeing the merge through: start
// it with one of four strategies, conclude it once its conflicts are
// resolved, or give it up. A merge that stops on conflicts is a success that
// answers the status listing them.
#pragma once

#include <expected>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

// The option a strategy adds to `git merge --no-edit` (none for the
// default), or "Unknown merge strategy.".
std::expected<std::optional<std::string_view>, std::string> merge_strategy_option(
    const std::optional<std::string>& strategy);

// Whether the index holds unmerged entries; a failed query answers false.
bool index_has_conflicts(const std::string& root);

// index_has_conflicts asked beside the root lookup of the same path, for a
// command that must know about conflicts from before its action. Started
// from the path the interface named; the answer counts only when that path
// is the root the lookup found (git lists a subfolder's entries alone), and
// is asked again at the root otherwise.
class ConflictsBefore {
 public:
  explicit ConflictsBefore(const std::string& path);
  ConflictsBefore(const ConflictsBefore&) = delete;
  ConflictsBefore& operator=(const ConflictsBefore&) = delete;
  ~ConflictsBefore();
  bool answer(const std::string& root);

 private:
  std::string path_;
  std::future<bool> pending_;
};

std::expected<RepoStatus, std::string> merge_branch(const std::string& path,
                                                    const std::string& branch,
                                                    const std::optional<std::string>& strategy);
std::expected<RepoStatus, std::string> merge_continue(const std::string& path);
std::expected<RepoStatus, std::string> merge_abort(const std::string& path);

CommandResult merge_branch_command(CommandContext& call);
CommandResult merge_continue_command(CommandContext& call);
CommandResult merge_abort_command(CommandContext& call);

}  // namespace quarn
