// The repository file listing of the file explorer: every tracked file (also
// those deleted from the working tree) and every untracked file no ignore
// rule excludes, each with the state the status gives it, sorted by bytes.
#pragma once

#include <expected>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"
#include "git/changes/status.h"

namespace quarn {

struct RepositoryFile {
  std::string path;
  bool tracked = false;
  std::optional<FileStatus> status;
  bool operator==(const RepositoryFile&) const = default;
};

template <>
struct JsonRecord<RepositoryFile> {
  static constexpr std::string_view name = "RepositoryFile";
  static constexpr auto fields = std::make_tuple(json_field("path", &RepositoryFile::path),
                                                 json_field("tracked", &RepositoryFile::tracked),
                                                 json_field("status", &RepositoryFile::status));
};

// The whole list, written straight to text: a repository can hold a
// hundred thousand files.
Json repository_files_json(const std::vector<RepositoryFile>& files);

// The listing from the outputs of `ls-files -z -t --cached --deleted` and
// `ls-files -z --others --exclude-standard`, merged with the status.
std::vector<RepositoryFile> merge_repository_files(const RepoStatus& status,
                                                   std::string_view tracked_output,
                                                   std::string_view untracked_output);

// A status still being read while other git runs go on beside it.
using PendingStatus = std::shared_future<std::expected<RepoStatus, std::string>>;

// Runs the two listings one after the other, then waits for the status to
// merge them with it. Only reading is involved, so the listings need not
// wait for the status; when the status fails the list stays empty and the
// caller answers the status error.
std::expected<std::vector<RepositoryFile>, std::string> list_repository_files(
    const std::string& root, const PendingStatus& status);
// The status and the listing of `root`, read side by side; a status error
// answers first.
std::expected<std::vector<RepositoryFile>, std::string> load_file_tree(const std::string& root);

CommandResult list_repository_files_command(CommandContext& call);

}  // namespace quarn
