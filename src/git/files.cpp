/*
 * Lists the tracked and untracked files of a repository, each with its status. Two `git ls-files`
 * runs supply the paths, a RepoStatus read before them supplies the states, and
 * merge_repository_files joins both by path. A std::map collects the result, so each path appears
 * once and the list is sorted by path.
 */
#include "git/files.h"

#include <map>
#include <unordered_map>

#include "git/repo.h"
#include "git/runner.h"
#include "git/text_lines.h"
#include "main/text.h"

namespace quarn {
namespace {

// -t puts a tag letter and a space before each path, as in "H src/a.c"; the merge relies on that
// form.
std::vector<std::string> tracked_files_args() {
  return {"ls-files", "-z", "-t", "--cached", "--deleted"};
}

std::vector<std::string> untracked_files_args() {
  return {"ls-files", "-z", "--others", "--exclude-standard"};
}

using StatusMap = std::unordered_map<std::string_view, std::optional<FileStatus>>;

// A conflict on either side wins, then the unstaged state over the staged one: a file staged as
// added and edited afterwards shows as modified.
std::optional<FileStatus> listing_state(const StatusFile& file) {
  if (file.staged == FileStatus::conflicted || file.unstaged == FileStatus::conflicted) {
    return FileStatus::conflicted;
  }
  if (file.unstaged) return file.unstaged;
  return file.staged;
}

// The keys are views into the paths of status, which must outlive the map. A rename enters both
// its new and its old path, hence twice the reserve, and the first state entered for a path stays.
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

// An absent path and a path without a state give the same empty result.
std::optional<FileStatus> lookup(const StatusMap& map, std::string_view path) {
  auto found = map.find(path);
  return found == map.end() ? std::nullopt : found->second;
}

}  // namespace

Json repository_file_json(const RepositoryFile& file) {
  Json json = Json::object();
  json["path"] = file.path;
  json["tracked"] = file.tracked;
  // A file without a state gets an explicit null, so the key is present in every object.
  json["status"] = file.status ? Json(file_status_text(*file.status)) : Json(nullptr);
  return json;
}

Json repository_files_json(const std::vector<RepositoryFile>& files) {
  Json list = Json::array();
  for (const RepositoryFile& file : files) list.push_back(repository_file_json(file));
  return list;
}

std::vector<RepositoryFile> merge_repository_files(const RepoStatus& status,
                                                   std::string_view tracked_output,
                                                   std::string_view untracked_output) {
  const StatusMap map = build_status_map(status);
  std::map<std::string, RepositoryFile> merged;
  for (std::string_view record : split_nul_records(tracked_output)) {
    if (record.size() >= 2 && record[1] == ' ') {
      // Files left out by a sparse checkout stay in the index but are not
      // part of the working tree.
      if (record[0] == 'S') continue;
      record.remove_prefix(2);
    }
    std::string path = to_valid_utf8(record);
    std::optional<FileStatus> state = lookup(map, path);
    // A file deleted from disk comes from both --cached and --deleted; assigning by path folds the
    // two into one entry.
    merged.insert_or_assign(path, RepositoryFile{path, true, state});
  }
  // Runs after the tracked records, so a path found in both listings ends up as untracked.
  for (std::string_view record : split_nul_records(untracked_output)) {
    std::string path = to_valid_utf8(record);
    std::optional<FileStatus> state = lookup(map, path);
    merged.insert_or_assign(path,
                            RepositoryFile{path, false, state.value_or(FileStatus::untracked)});
  }
  std::vector<RepositoryFile> files;
  files.reserve(merged.size());
  for (auto& [path, file] : merged) files.push_back(std::move(file));
  return files;
}

std::expected<std::vector<RepositoryFile>, std::string> list_repository_files(
    const std::string& root, const RepoStatus& status) {
  QUARN_TRY(std::string tracked, run_git(root, tracked_files_args()));
  QUARN_TRY(std::string untracked, run_git(root, untracked_files_args()));
  return merge_repository_files(status, tracked, untracked);
}

std::expected<std::vector<RepositoryFile>, std::string> load_file_tree(const std::string& root) {
  QUARN_TRY(RepoStatus status, read_repository_status(root));
  return list_repository_files(root, status);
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
