// The history of one file or folder: the commits that touched it, newest
// first, each with all of its changed files, its decorations, parents and
// note flag; a single file's history follows renames. The newest entry of a
// file also tells whether the working file still equals that version.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/json.h"
#include "git/history/history.h"
#include "git/runner/cancellation.h"
#include "git/runner/long_lived_child.h"

namespace quarn {

struct FileHistoryEntry {
  CommitInfo commit;
  bool matches_working_tree = false;
};

// The fields of CommitInfo, then `matches_working_tree`, in one object.
void to_json(Json& json, const FileHistoryEntry& entry);
// The same for a whole list, written straight to text.
Json file_history_json(const std::vector<FileHistoryEntry>& entries);

// "\" becomes "/", then leading and trailing "/" are removed.
std::string normalize_repo_path(std::string_view path);

// One piece of the history log between 0x1E bytes, decoded and trimmed:
// nothing when that leaves it blank, otherwise eight fields split by 0x1F.
std::expected<std::optional<CommitInfo>, std::string> parse_file_history_record(
    std::string_view piece);

// The records of the history log (eight fields split by 0x1F, records ended
// by 0x1E), without their file lists. Any record without exactly eight
// fields fails the whole output with "Unexpected Git log entry: {}".
std::expected<std::vector<CommitInfo>, std::string> parse_file_history_records(
    std::string_view output);

// The files one commit changed against its first parent (a root commit
// against the empty tree; a merge commit lists none). One long-lived
// "diff-tree --stdin" child answers every commit of a walk.
class CommitFileLister {
 public:
  explicit CommitFileLister(std::string root) : root_(std::move(root)) {}
  std::expected<std::vector<ChangedFile>, std::string> list(std::string_view commit,
                                                            const WaitCheck& check = {});

 private:
  std::string root_;
  std::optional<LongLivedGitChild> process_;
};

// One commit's file list from its own git run.
std::expected<std::vector<ChangedFile>, std::string> list_commit_files(std::string_view root,
                                                                       std::string_view commit);

// Called with the newest commit's id as soon as git has written it.
using NewestCommitSeen = std::function<void(const std::string& commit)>;

std::expected<std::vector<CommitInfo>, std::string> read_file_history(
    const std::string& root, const std::string& file, std::optional<std::uint32_t> limit,
    const std::optional<CancelToken>& token, const NewestCommitSeen& newest_seen = {});

// Whether the working file equals its version in `commit`; any failure of
// the compare, a cancellation included, answers false.
bool newest_matches_worktree(const std::string& root, const std::string& file,
                             const std::string& commit, const std::optional<CancelToken>& token);

// `newest_matches`: the compare of the newest entry, when it already ran.
std::expected<std::vector<FileHistoryEntry>, std::string> mark_commits_matching_worktree(
    const std::string& root, const std::string& file, std::vector<CommitInfo> commits,
    const std::optional<CancelToken>& token, std::optional<bool> newest_matches = std::nullopt);

CommandResult list_file_history_command(CommandContext& call,
                                        SearchCancellationState& cancellation);

}  // namespace quarn
