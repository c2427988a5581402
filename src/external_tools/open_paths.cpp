/*
 * Opens a repository's root, or the folder holding one of its files, in the desktop's file manager
 * through xdg-open. For a file, the relative path is first checked as text, then resolved and
 * compared with the resolved root, and last checked to be a regular file; only its folder is
 * handed over, never the file itself.
 */
#include "external_tools/open_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/concurrency.h"
#include "core/process.h"
#include "git/repository/repo.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The folder travels as its own argument, so blanks in it need no quoting. The start is detached:
// an error means that xdg-open could not be started, not that it found no file manager.
std::expected<void, std::string> open_with_file_manager(const std::string& folder) {
  auto started = spawn_detached(std::vector<std::string>{"xdg-open", folder});
  if (!started) return std::unexpected("Could not launch file manager: " + started.error());
  return {};
}

// An absolute path would replace the root when joined. Parts are compared whole, so "..a" passes
// while "a/../b" is refused.
bool leaves_repository(std::string_view file) {
  fs::path relative(file);
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return true;
  return std::any_of(relative.begin(), relative.end(),
                     [](const fs::path& part) { return part == ".."; });
}

}  // namespace

std::expected<void, std::string> open_repository_folder(std::string_view path) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  return open_with_file_manager(root);
}

std::expected<void, std::string> reveal_repository_file(std::string_view path,
                                                        std::string_view file) {
  QUARN_TRY(std::string root, resolve_repo_root(path));
  if (file.empty()) return std::unexpected("File list contains an empty path.");
  if (leaves_repository(file)) return std::unexpected("File path must stay within the repository.");
  fs::path joined = fs::path(root) / file;
  std::error_code error;
  // Both sides must be canonical, or a root reached through a symbolic link would not match its
  // own files.
  fs::path canonical_root = fs::canonical(root, error);
  if (error)
    return std::unexpected("Could not resolve repository path: " + os_error_text(error.value()));
  fs::path canonical_file = fs::canonical(joined, error);
  if (error) return std::unexpected("Could not resolve file path: " + os_error_text(error.value()));
  // Compares whole components: the root's end is reached only when all of them match, so
  // "/r-old/a" does not count as inside "/r".
  auto [root_end, file_at] = std::mismatch(canonical_root.begin(), canonical_root.end(),
                                           canonical_file.begin(), canonical_file.end());
  if (root_end != canonical_root.end())
    return std::unexpected("File path lies outside the repository.");
  struct stat info {};
  // Resolving already fails for a missing file, so this catches one that disappears in between.
  if (::stat(canonical_file.c_str(), &info) != 0)
    return std::unexpected("File '" + std::string(file) + "' does not exist in the working tree.");
  if (!S_ISREG(info.st_mode)) return std::unexpected("'" + std::string(file) + "' is not a file.");
  // For a symbolic link this is the folder of its target, not the one holding the link.
  fs::path folder = canonical_file.parent_path();
  return open_with_file_manager(folder.empty() ? canonical_file.string() : folder.string());
}

CommandResult open_repo_in_explorer_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  return run_blocking_work("Could not launch file manager", [&]() -> CommandResult {
    auto done = open_repository_folder(path);
    if (!done) return std::unexpected(std::move(done.error()));
    return nullptr;
  });
}

CommandResult open_repository_file_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  return run_blocking_work("Could not launch file manager", [&]() -> CommandResult {
    auto done = reveal_repository_file(path, file);
    if (!done) return std::unexpected(std::move(done.error()));
    return nullptr;
  });
}

}  // namespace quarn
