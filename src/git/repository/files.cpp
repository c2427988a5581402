#include "git/repository/files.h"

#include <algorithm>
#include <deque>
#include <future>
#include <unordered_map>

#include "core/concurrency.h"
#include "core/text.h"
#include "core/text_lines.h"
#include "git/repository/repo.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

std::vector<std::string> tracked_files_args() {
  return {"ls-files", "-z", "-t", "--cached", "--deleted"};
}

std::vector<std::string> untracked_files_args() {
  return {"ls-files", "-z", "--others", "--exclude-standard"};
}

using StatusMap = std::unordered_map<std::string_view, std::optional<FileStatus>>;

std::optional<FileStatus> listing_state(const StatusFile& file) {
  if (file.staged == FileStatus::conflicted || file.unstaged == FileStatus::conflicted) {
    return FileStatus::conflicted;
  }
  if (file.unstaged) return file.unstaged;
  return file.staged;
}

StatusMap build_status_map(const RepoStatus& status) {
  StatusMap map;
  map.reserve(status.files.size() * 2);
  for (const StatusFile& file : status.files) {
    std::optional<FileStatus> state = listing_state(file);
    map.try_emplace(file.path, state);
    if (file.old_path) map.try_emplace(*file.old_path, state);
  }
  return map;
}

std::optional<FileStatus> lookup(const StatusMap& map, std::string_view path) {
  if (map.empty()) return std::nullopt;
  auto found = map.find(path);
  return found == map.end() ? std::nullopt : found->second;
}

}  // namespace

Json repository_files_json(const std::vector<RepositoryFile>& files) {
  std::size_t size = 2;
  for (const RepositoryFile& file : files) size += file.path.size() + 48;
  return streamed_json_list(files, size);
}

std::vector<RepositoryFile> merge_repository_files(const RepoStatus& status,
                                                   std::string_view tracked_output,
                                                   std::string_view untracked_output) {
  const StatusMap map = build_status_map(status);
  // Paths are compared and sorted as decoded text; only the rare path that
  // is not valid UTF-8 needs a decoded copy.
  std::deque<std::string> decoded;
  auto decode = [&](std::string_view bytes) -> std::string_view {
    if (is_valid_utf8(bytes)) return bytes;
    return decoded.emplace_back(to_valid_utf8(bytes));
  };
  struct Listed {
    std::string_view path;
    bool tracked;
  };
  std::vector<Listed> listed;
  listed.reserve(tracked_output.size() / 16 + untracked_output.size() / 16 + 1);
  for (std::string_view record : split_nul_records(tracked_output)) {
    if (record.size() >= 2 && record[1] == ' ') {
      // Files left out by a sparse checkout stay in the index but are not
      // part of the working tree.
      if (record[0] == 'S') continue;
      record.remove_prefix(2);
    }
    listed.push_back({decode(record), true});
  }
  const auto untracked_start = static_cast<std::ptrdiff_t>(listed.size());
  for (std::string_view record : split_nul_records(untracked_output)) {
    listed.push_back({decode(record), false});
  }

  // One ordered merge: git writes both lists sorted by bytes already, so
  // sorting is needed only when it did not; the merge is stable, so a path
  // in both lists has its tracked entry first and the untracked one wins.
  auto by_path = [](const Listed& a, const Listed& b) { return a.path < b.path; };
  const auto middle = listed.begin() + untracked_start;
  if (!std::is_sorted(listed.begin(), middle, by_path)) {
    std::stable_sort(listed.begin(), middle, by_path);
  }
  if (!std::is_sorted(middle, listed.end(), by_path)) {
    std::stable_sort(middle, listed.end(), by_path);
  }
  std::inplace_merge(listed.begin(), middle, listed.end(), by_path);

  std::vector<RepositoryFile> files;
  files.reserve(listed.size());
  for (std::size_t at = 0; at < listed.size(); ++at) {
    const Listed& entry = listed[at];
    // Of several entries for one path the last one stands. (With
    // "--deleted" git lists a file missing from the working tree twice.)
    if (at + 1 < listed.size() && listed[at + 1].path == entry.path) continue;
    std::optional<FileStatus> state = lookup(map, entry.path);
    if (!entry.tracked) state = state.value_or(FileStatus::untracked);
    files.push_back(RepositoryFile{std::string(entry.path), entry.tracked, state});
  }
  return files;
}

std::expected<std::vector<RepositoryFile>, std::string> list_repository_files(
    const std::string& root, const PendingStatus& status) {
  QUARN_TRY(std::string tracked, run_git(root, tracked_files_args()));
  QUARN_TRY(std::string untracked, run_git(root, untracked_files_args()));
  const auto& read = status.get();
  if (!read) return std::vector<RepositoryFile>();
  return merge_repository_files(*read, tracked, untracked);
}

std::expected<std::vector<RepositoryFile>, std::string> load_file_tree(const std::string& root) {
  PendingStatus status = start_side_work([&] { return read_repository_status(root); }).share();
  auto files = list_repository_files(root, status);
  if (!status.get()) return std::unexpected(status.get().error());
  return files;
}

CommandResult list_repository_files_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not load repository files", [&]() -> CommandResult {
    QUARN_TRY(std::string root, resolve_repo_root(path));
    QUARN_TRY(auto files, load_file_tree(root));
    return repository_files_json(files);
  });
}

}  // namespace quarn
