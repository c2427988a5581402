// Moving whole files between the working tree, the index and HEAD: stage,
// unstage, discard (working tree only, or index and working tree) and stop
// tracking. Each selected path is looked up in a fresh status so that one
// user action handles renames, new files and untracked files alike.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "core/command.h"
#include "git/changes/status.h"

namespace quarn {

// The git runs a step makes: each list goes to git as one base command with
// its paths after "--", in chunks. Planning is pure so the sorting rules can
// be checked without a repository.
struct PathRun {
  std::vector<std::string> base;
  std::vector<std::string> paths;
  bool operator==(const PathRun&) const = default;
};
using PathRuns = std::vector<PathRun>;

// The first entry whose path or old path is `path`, or null.
const StatusFile* matching_status_entry(const std::vector<StatusFile>& files,
                                        const std::string& path);

PathRuns plan_stage(const std::vector<StatusFile>& files, const std::vector<std::string>& selected);
PathRuns plan_unstage(const std::vector<StatusFile>& files,
                      const std::vector<std::string>& selected);
PathRuns plan_discard_index_and_worktree(const std::vector<StatusFile>& files,
                                         const std::vector<std::string>& selected);
PathRuns plan_discard_worktree(const std::vector<StatusFile>& files,
                               const std::vector<std::string>& selected);

// Runs the planned lists in order; the first failure ends the step, earlier
// runs stay done.
std::expected<void, std::string> run_path_runs(const std::string& root, const PathRuns& runs);

std::expected<void, std::string> unstage_paths(const std::string& root,
                                               const std::vector<StatusFile>& files,
                                               const std::vector<std::string>& selected);
std::expected<void, std::string> discard_index_and_worktree_changes(
    const std::string& root, const std::vector<StatusFile>& files,
    const std::vector<std::string>& selected);
std::expected<void, std::string> discard_worktree_changes(const std::string& root,
                                                          const std::vector<StatusFile>& files,
                                                          const std::vector<std::string>& selected);
std::expected<RepoStatus, std::string> untrack_paths_in_index(
    const std::string& root, const std::vector<std::string>& targets);

// "File list contains an empty path." when any path is the empty string.
std::expected<void, std::string> refuse_empty_paths(const std::vector<std::string>& paths);

CommandResult stage_files_command(CommandContext& call);
CommandResult unstage_files_command(CommandContext& call);
CommandResult restore_files_command(CommandContext& call);
CommandResult untrack_paths_command(CommandContext& call);

}  // namespace quarn
