// Opening a repository: the one-call bundle of everything the repository
// view shows (status, branches, tags, stashes, the first history page and
// the file list, the five lists loaded in parallel), the status-only open,
// and creating a new repository.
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
#include "git/changes/status.h"
#include "git/history/history.h"
#include "git/refs/branches.h"
#include "git/refs/stashes.h"
#include "git/refs/tags.h"
#include "git/repository/files.h"

namespace quarn {

struct RepositoryBundle {
  RepoStatus status;
  std::vector<GitBranch> branches;
  std::vector<GitTag> tags;
  std::vector<GitStash> stashes;
  std::vector<CommitInfo> commits;
  std::vector<RepositoryFile> files;
  std::optional<std::string> warning;
};

Json repository_bundle_json(const RepositoryBundle& bundle);

// The first history page: 100 when absent, 0 counts as 1, at most 500.
std::uint32_t first_history_page_size(std::optional<std::uint32_t> commit_limit);

// The five loaders, in spawn and join order; replaceable for tests. The
// file loader gets the status while it is still being read.
struct RepositoryLoaders {
  std::function<std::expected<std::vector<GitBranch>, std::string>(const std::string& root)>
      branches;
  std::function<std::expected<std::vector<GitTag>, std::string>(const std::string& root)> tags;
  std::function<std::expected<std::vector<GitStash>, std::string>(const std::string& root)> stashes;
  std::function<std::expected<std::vector<CommitInfo>, std::string>(const std::string& root,
                                                                    std::uint32_t page_size)>
      history;
  std::function<std::expected<std::vector<RepositoryFile>, std::string>(
      const std::string& root, const PendingStatus& status)>
      files;
};
const RepositoryLoaders& repository_loaders();

// Runs the five loaders on their own threads and joins them in order; the
// first error in that order is the answer, given only once every thread has
// ended. Fills everything but `status` and `warning`.
std::expected<RepositoryBundle, std::string> run_repository_loaders(
    const std::string& root, std::uint32_t page_size, const PendingStatus& status,
    const RepositoryLoaders& loaders = repository_loaders());

// Everything is only read, so the status and the five loaders start
// together; the status error still answers first. The history loader gives
// an empty page when HEAD does not resolve.
std::expected<RepositoryBundle, std::string> load_repository_bundle(
    const std::string& root, std::optional<std::uint32_t> commit_limit,
    const RepositoryLoaders& loaders = repository_loaders());

std::expected<RepoStatus, std::string> init_repository(std::string_view path,
                                                       const std::optional<std::string>& branch);

CommandResult open_repository_bundle_command(CommandContext& call);
CommandResult open_repository_command(CommandContext& call);
CommandResult init_repository_command(CommandContext& call);

}  // namespace quarn
