// The repository status record that most state-changing commands answer
// with, its reader and the pure parsers behind it. The parsers take git's raw
// bytes so they can be table-tested and fuzzed without a repository.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/concurrency.h"
#include "core/json_record.h"
#include "git/changes/file_status.h"

namespace quarn {

struct StatusFile {
  std::string path;
  std::optional<std::string> old_path;
  std::optional<FileStatus> staged;
  std::optional<FileStatus> unstaged;
  bool operator==(const StatusFile&) const = default;
};

template <>
struct JsonRecord<StatusFile> {
  static constexpr std::string_view name = "StatusFile";
  static constexpr auto fields = std::make_tuple(
      json_field("path", &StatusFile::path), json_field("old_path", &StatusFile::old_path),
      json_field("staged", &StatusFile::staged), json_field("unstaged", &StatusFile::unstaged));
};

// Readable test failures and log lines.
std::string describe_status_file(const StatusFile& file);
inline void PrintTo(const StatusFile& file, std::ostream* out) {
  *out << describe_status_file(file);
}

struct RepoStatus {
  std::string repo_path;
  std::optional<std::string> current_branch;
  std::optional<std::string> upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<StatusFile> files;
  bool clean = true;
  bool rebase_in_progress = false;
  bool cherry_pick_in_progress = false;
  bool merge_in_progress = false;
};

template <>
struct JsonRecord<RepoStatus> {
  static constexpr std::string_view name = "RepoStatus";
  static constexpr auto fields = std::make_tuple(
      json_field("repo_path", &RepoStatus::repo_path),
      json_field("current_branch", &RepoStatus::current_branch),
      json_field("upstream", &RepoStatus::upstream), json_field("ahead", &RepoStatus::ahead),
      json_field("behind", &RepoStatus::behind), json_field("files", &RepoStatus::files),
      json_field("clean", &RepoStatus::clean),
      json_field("rebase_in_progress", &RepoStatus::rebase_in_progress),
      json_field("cherry_pick_in_progress", &RepoStatus::cherry_pick_in_progress),
      json_field("merge_in_progress", &RepoStatus::merge_in_progress));
};

// What the "## ..." header of `status -b` says about the branch.
struct StatusBranch {
  std::optional<std::string> current_branch;
  std::optional<std::string> upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  bool operator==(const StatusBranch&) const = default;
};

struct ParsedStatus {
  StatusBranch branch;
  std::vector<StatusFile> files;
};

// The header token as git wrote it, "## " included.
StatusBranch parse_status_branch_header(std::string_view token);

// Output of `status --porcelain=v1 -b -z`: the header (when there is one) and
// the entries in git's order, or the message for a malformed entry.
std::expected<ParsedStatus, std::string> parse_status_porcelain_v1_z(std::string_view output);

// Lines split at "\n" (a "\r" before it dropped), trimmed, blank ones skipped.
std::vector<std::string> collect_trimmed_lines(std::string_view text);

// A file moved in the working tree without telling git shows as " D" plus
// "??". These pure steps find such pairs by content.
inline constexpr std::size_t max_unstaged_rename_candidates = 300;

struct UnstagedRenameCandidates {
  std::vector<std::string> deleted;
  std::vector<std::string> untracked;
};

// Absent when either side is empty or holds more than the limit.
std::optional<UnstagedRenameCandidates> unstaged_rename_candidates(
    const std::vector<StatusFile>& files);

// object id -> paths, from `ls-files -s -z` output.
using ObjectPaths = std::map<std::string, std::vector<std::string>>;
ObjectPaths group_index_object_ids(std::string_view ls_files_output);

// The untracked paths as `hash-object --stdin-paths` must read them: one per
// line, C-quoted where a raw line would be split or unquoted by git.
std::string hash_object_stdin_paths(const std::vector<std::string>& paths);

// Replaces each unambiguous deleted/untracked pair by one unstaged rename
// appended at the end, in ascending order of object id.
void pair_unstaged_renames(std::vector<StatusFile>& files, const ObjectPaths& index_ids,
                           const std::vector<std::string>& untracked,
                           const std::vector<std::string>& worktree_ids);

// The names of the interactive rebase's editor copies, as root entries.
// The copies live in the git directory; the status hides at most an
// untracked root entry of one of these names, never a user's tracked file or
// one in a subdirectory.
bool is_rebase_editor_copy_path(std::string_view path);

std::expected<RepoStatus, std::string> read_repository_status(const std::string& root);

CommandResult get_status_command(CommandContext& call);

}  // namespace quarn
