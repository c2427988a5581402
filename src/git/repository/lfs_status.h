// The large-file state the interface shows in one record (availability,
// filters, hook, patterns, files) and the six large-file commands, each of
// which answers that record after its work.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "git/repository/lfs.h"

namespace quarn {

struct GitLfsStatus {
  bool available = false;
  bool bundled = false;
  std::optional<std::string> version;
  bool filters_configured = false;
  bool hook_installed = false;
  bool repository_uses_lfs = false;
  std::vector<GitLfsPattern> patterns;
  std::vector<GitLfsFile> files;
};

template <>
struct JsonRecord<GitLfsStatus> {
  static constexpr std::string_view name = "GitLfsStatus";
  static constexpr auto fields = std::make_tuple(
      json_field("available", &GitLfsStatus::available),
      json_field("bundled", &GitLfsStatus::bundled), json_field("version", &GitLfsStatus::version),
      json_field("filters_configured", &GitLfsStatus::filters_configured),
      json_field("hook_installed", &GitLfsStatus::hook_installed),
      json_field("repository_uses_lfs", &GitLfsStatus::repository_uses_lfs),
      json_field("patterns", &GitLfsStatus::patterns), json_field("files", &GitLfsStatus::files));
};

// The attribute patterns with git-lfs's tracked entries laid over them: an
// entry of the same source and pattern replaces the parsed one.
std::vector<GitLfsPattern> merge_tracked_patterns(std::vector<GitLfsPattern> attribute_patterns,
                                                  std::vector<GitLfsPattern> tracked);
// Whether a pre-push hook's text hands the push to git-lfs.
bool hook_calls_lfs(std::string_view text);

// Never fails: a step that fails leaves a false flag or an empty list.
std::expected<GitLfsStatus, std::string> read_lfs_status(const std::string& root);

CommandResult git_lfs_status_command(CommandContext& call);
CommandResult git_lfs_install_command(CommandContext& call);
CommandResult git_lfs_track_command(CommandContext& call);
CommandResult git_lfs_untrack_command(CommandContext& call);
CommandResult git_lfs_pull_command(CommandContext& call);
CommandResult git_lfs_prune_command(CommandContext& call);

}  // namespace quarn
