// The interactive rebase: the commits a plan can rearrange, and the run that
// hands git the plan through the program's own editor copies. Also the steps
// shared with continue and abort: judging a finished rebase run, and keeping
// or removing the hand-off files.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "git/changes/status.h"
#include "git/history/history.h"
#include "git/rebase/rebase_plan.h"
#include "git/runner/runner.h"

namespace quarn {

// Where the files of one interactive rebase lie: all in its git directory.
struct InteractiveRebaseFiles {
  std::string todo;
  std::string queue;
  std::string sequence_editor;
  std::string commit_editor;
  std::string owner;
};
InteractiveRebaseFiles interactive_rebase_files(std::string_view git_dir);

// Records of `log --format=%H%x1f%h%x1f%s%x1f%an%x1f%aI%x1e`.
std::expected<std::vector<CommitSummary>, std::string> parse_rebase_commit_records(
    std::string_view output);
// The commits after `base` up to HEAD, oldest first; a range with a merge
// commit is refused.
std::expected<std::vector<CommitSummary>, std::string> list_rebase_commits(const std::string& root,
                                                                           std::string_view base);

// The answer of a rebase run: the status when git succeeded (also when it
// stopped where the plan asked it to) or stopped on a conflict; any other
// failure, also one that leaves the rebase in progress, is
// "{context}: {git's detail}".
std::expected<RepoStatus, std::string> finish_rebase_step(const std::string& root,
                                                          const GitProcessOutput& process,
                                                          std::string_view context);
// Removes the hand-off files and the editor copies; never fails.
void remove_interactive_rebase_files(const std::string& root);
// Removes them unless the rebase in progress is the one they were made for:
// a rebase aborted or finished outside the program leaves them behind.
void remove_stale_interactive_rebase_files(const std::string& root);
// "-c core.commentChar={c}" for a rebase whose commit editor writes these
// new subjects: a character none of them starts with ("#" where it can),
// so git's clean-up never strips a subject such as "#42 fix crash".
std::vector<std::string> comment_char_arguments(const std::vector<RewordEntry>& entries);
// After a run of git: while the rebase is in progress its queue and commit
// editor stay for the next continue; once it has ended they go, and rewords
// git never applied turn a successful answer into a report of them.
std::expected<RepoStatus, std::string> settle_interactive_rebase_files(
    const std::string& root, const InteractiveRebaseFiles& files,
    std::expected<RepoStatus, std::string> outcome);
// Points git's message editor at the rebase's commit-editor copy.
void use_commit_editor_copy(ProcessSpec& spec, const InteractiveRebaseFiles& files,
                            std::string_view installed_executable);

// `executable` is the program git starts as its editors (for the command the
// installed executable, or the reason it cannot be found).
std::expected<RepoStatus, std::string> start_interactive_rebase(
    const std::string& path, std::string_view base, const std::vector<RebasePlanItem>& plan,
    const std::expected<std::string, std::string>& executable);

CommandResult list_interactive_rebase_commits_command(CommandContext& call);
CommandResult start_interactive_rebase_command(CommandContext& call);

}  // namespace quarn
