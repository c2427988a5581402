// Comparisons of two states of a repository: two commits, a file at a commit
// against HEAD, against the commit's first parent, or against the working
// tree. One engine serves them all: three diff runs over the same pair of
// sides (name-status, numstat, whole patch) joined into one record.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "git/history/history.h"

namespace quarn {

struct FileStat {
  std::string path;
  std::optional<std::string> old_path;
  FileStatus status = FileStatus::unknown;
  std::uint32_t additions = 0;
  std::uint32_t deletions = 0;
};

template <>
struct JsonRecord<FileStat> {
  static constexpr std::string_view name = "FileStat";
  static constexpr auto fields = std::make_tuple(
      json_field("path", &FileStat::path), json_field("old_path", &FileStat::old_path),
      json_field("status", &FileStat::status), json_field("additions", &FileStat::additions),
      json_field("deletions", &FileStat::deletions));
};

struct CommitComparison {
  std::string from_hash;
  std::string from_short;
  std::string to_hash;
  std::string to_short;
  std::vector<FileStat> files;
  std::string patch;
};

template <>
struct JsonRecord<CommitComparison> {
  static constexpr std::string_view name = "CommitComparison";
  static constexpr auto fields = std::make_tuple(
      json_field("from_hash", &CommitComparison::from_hash),
      json_field("from_short", &CommitComparison::from_short),
      json_field("to_hash", &CommitComparison::to_hash),
      json_field("to_short", &CommitComparison::to_short),
      json_field("files", &CommitComparison::files), json_field("patch", &CommitComparison::patch));
};

// One record of `diff --numstat -z`: the counts and the (new) path.
struct NumstatRecord {
  std::string path;
  std::uint32_t additions = 0;
  std::uint32_t deletions = 0;
};

// A count of numstat: 0 for "-" (binary), blanks, and anything that is not
// an unsigned 32-bit decimal number.
std::uint32_t parse_count(std::string_view text);
// Records of `diff --numstat -M -z` output; a truncated rename ends the list.
std::vector<NumstatRecord> parse_numstat_z(std::string_view output);
// The added and deleted lines of each file of a whole patch, in its order,
// as numstat counts them (no paths); absent when the patch holds an unmerged
// path or not exactly `file_count` files (a type change is two).
std::optional<std::vector<NumstatRecord>> patch_line_counts(std::string_view patch,
                                                            std::size_t file_count);
// One FileStat per name-status entry, in its order, with the counts of the
// first numstat record of the same path.
std::expected<std::vector<FileStat>, std::string> collect_file_stats(
    std::string_view name_status_output, std::string_view numstat_output);

// CR LF to LF, then every lone CR to LF.
std::string normalize_line_endings(std::string_view text);
// The first 7 characters (not bytes) of a text, or the whole of a shorter one.
std::string short_label(std::string_view id);

// A file's text at a revision; absent when git cannot show it or the content
// is binary (a NUL among its first 8000 bytes).
std::expected<std::optional<std::string>, std::string> read_text_at_revision(
    std::string_view root, std::string_view revision, std::string_view path);
// The parents of a commit, first parent first; empty for a root commit.
std::expected<std::vector<std::string>, std::string> read_commit_parents(std::string_view root,
                                                                         std::string_view commit);
// The commit's id, then its parents as read_commit_parents gives them;
// empty when git names nothing.
std::expected<std::vector<std::string>, std::string> read_commit_and_parents(
    std::string_view root, std::string_view commit);
// The id of the empty tree in this repository's object format.
std::expected<std::string, std::string> empty_tree_id(std::string_view root);

std::expected<CommitComparison, std::string> compare_commits(const std::string& path,
                                                             const std::string& from,
                                                             const std::string& to);
std::expected<CommitComparison, std::string> compare_file_to_head(const std::string& path,
                                                                  const std::string& commit,
                                                                  const std::string& file);
std::expected<CommitComparison, std::string> compare_file_to_parent(
    const std::string& path, const std::string& commit, const std::string& file,
    const std::optional<std::string>& old_file);
std::expected<CommitComparison, std::string> diff_file_against_working_tree(
    const std::string& path, const std::string& commit, const std::string& file);

CommandResult compare_commits_command(CommandContext& call);
CommandResult compare_file_to_head_command(CommandContext& call);
CommandResult compare_file_to_parent_command(CommandContext& call);
CommandResult diff_file_against_working_tree_command(CommandContext& call);

}  // namespace quarn
