// The linked worktrees of a repository: the listing with each worktree's
// lock, prune and change state, and the commands that add, remove, move,
// lock, unlock, prune and repair them. Every command answers the fresh
// listing. A worktree folder always reaches git after "--", so a folder
// whose name starts with "-" is never read as an option.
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

namespace quarn {

struct GitWorktree {
  std::string path;
  std::optional<std::string> head;
  std::optional<std::string> short_head;
  std::optional<std::string> branch;
  bool bare = false;
  bool detached = false;
  bool locked = false;
  std::optional<std::string> lock_reason;
  bool prunable = false;
  std::optional<std::string> prune_reason;
  bool missing = false;
  bool is_main = false;
  bool is_current = false;
  bool clean = true;
  std::uint32_t changed_files = 0;
  bool operator==(const GitWorktree&) const = default;
};

template <>
struct JsonRecord<GitWorktree> {
  static constexpr std::string_view name = "GitWorktree";
  static constexpr auto fields = std::make_tuple(
      json_field("path", &GitWorktree::path), json_field("head", &GitWorktree::head),
      json_field("short_head", &GitWorktree::short_head),
      json_field("branch", &GitWorktree::branch), json_field("bare", &GitWorktree::bare),
      json_field("detached", &GitWorktree::detached), json_field("locked", &GitWorktree::locked),
      json_field("lock_reason", &GitWorktree::lock_reason),
      json_field("prunable", &GitWorktree::prunable),
      json_field("prune_reason", &GitWorktree::prune_reason),
      json_field("missing", &GitWorktree::missing), json_field("is_main", &GitWorktree::is_main),
      json_field("is_current", &GitWorktree::is_current), json_field("clean", &GitWorktree::clean),
      json_field("changed_files", &GitWorktree::changed_files));
};

// The records of `worktree list --porcelain -z` output, without their
// status (missing, is_current and the change counts stay at their defaults).
std::vector<GitWorktree> parse_worktree_list(std::string_view output);
// Entries of `status --porcelain=v1 -z` output; the source path that follows
// a rename or copy belongs to its entry and is not counted.
std::uint32_t count_status_entries(std::string_view output);
// Whether two paths name the same folder: by their real paths when both
// exist, else component by component as written.
bool same_path(std::string_view left, std::string_view right);

std::expected<std::vector<GitWorktree>, std::string> read_worktrees(const std::string& root);

CommandResult list_worktrees_command(CommandContext& call);
CommandResult add_worktree_command(CommandContext& call);
CommandResult remove_worktree_command(CommandContext& call);
CommandResult move_worktree_command(CommandContext& call);
CommandResult lock_worktree_command(CommandContext& call);
CommandResult unlock_worktree_command(CommandContext& call);
CommandResult prune_worktrees_command(CommandContext& call);
CommandResult repair_worktree_command(CommandContext& call);

}  // namespace quarn
