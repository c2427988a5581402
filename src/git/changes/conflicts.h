// Reading one conflicted file (the working-tree text and the three index
// stages) and finishing it, with the user's edited text or with one side's
// version, staged either way. Paths from the interface are checked to stay
// inside the working tree before anything is read or written.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/command.h"
#include "core/json_record.h"
#include "git/changes/status.h"

namespace quarn {

struct ConflictFile {
  std::string path;
  std::string content;
  std::optional<std::string> ours;
  std::optional<std::string> theirs;
  std::optional<std::string> base;
  bool binary = false;
  std::optional<std::uint64_t> ours_size;
  std::optional<std::uint64_t> theirs_size;
};

template <>
struct JsonRecord<ConflictFile> {
  static constexpr std::string_view name = "ConflictFile";
  static constexpr auto fields = std::make_tuple(
      json_field("path", &ConflictFile::path), json_field("content", &ConflictFile::content),
      json_field("ours", &ConflictFile::ours), json_field("theirs", &ConflictFile::theirs),
      json_field("base", &ConflictFile::base), json_field("binary", &ConflictFile::binary),
      json_field("ours_size", &ConflictFile::ours_size),
      json_field("theirs_size", &ConflictFile::theirs_size));
};

// "--ours" or "--theirs" for the exact texts "ours" and "theirs".
std::expected<std::string_view, std::string> conflict_side_option(std::string_view side);
// A file of the status whose staged or unstaged state is "conflicted".
bool has_conflicted_file(const RepoStatus& status);

// `<root>/<file>` when `file` is relative, climbs nowhere, does not enter the
// git directory, and no symbolic link on the way leads out of the working
// tree; symbolic links inside it are resolved.
std::expected<std::string, std::string> worktree_file_path(const std::string& root,
                                                           const std::string& file);

// The bytes of an index stage (1 base, 2 ours, 3 theirs) and its blob size;
// absent on any failure.
std::optional<std::string> read_index_stage_bytes(const std::string& root, int stage,
                                                  const std::string& file);
std::optional<std::uint64_t> read_index_stage_size(const std::string& root, int stage,
                                                   const std::string& file);

std::expected<ConflictFile, std::string> read_conflict(const std::string& path,
                                                       const std::string& file);
std::expected<RepoStatus, std::string> resolve_conflict(const std::string& path,
                                                        const std::string& file,
                                                        const std::string& content);
std::expected<RepoStatus, std::string> resolve_conflict_side(const std::string& path,
                                                             const std::string& file,
                                                             const std::string& side);

CommandResult read_conflict_command(CommandContext& call);
CommandResult resolve_conflict_command(CommandContext& call);
CommandResult resolve_conflict_side_command(CommandContext& call);

}  // namespace quarn
