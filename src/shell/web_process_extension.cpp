/*
 * Finds the directory of the web process extension from the path of the executable and returns it
 * only if it passes the ownership checks. The executable's owner sets the measure: kept_by applies
 * it to the directory and to each entry, and the first candidate that passes wins.
 */
#include "shell/web_process_extension.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "core/logger.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Owned by `owner` or root, and writable by no one else.
bool kept_by(const struct stat& info, uid_t owner) {
  // Mode 0755 passes, 0775 fails on the group's write bit.
  return (info.st_uid == owner || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool trusted_directory(const fs::path& directory, uid_t owner) {
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (!kept_by(info, owner)) {
    log_warn("quarn::shell", "not loading the web process extension: {} may be changed by others",
             directory.string());
    return false;
  }
  std::error_code error;
  bool any = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    struct stat file {};
    // lstat does not follow links, so a symbolic link is refused like a subdirectory.
    if (lstat(entry.path().c_str(), &file) != 0 || !S_ISREG(file.st_mode) ||
        !kept_by(file, owner)) {
      log_warn("quarn::shell", "not loading the web process extension: {} may be changed by others",
               entry.path().string());
      return false;
    }
    any = true;
  }
  // An empty or unreadable directory does not count.
  return !error && any;
}

}  // namespace

std::optional<std::string> web_process_extension_directory(const std::string& executable) {
  struct stat program {};
  if (executable.empty() || stat(executable.c_str(), &program) != 0) return std::nullopt;
  fs::path beside = fs::path(executable).parent_path();
  for (const fs::path& candidate :
       {beside / "web-process", beside / ".." / "lib" / "quarn" / "web-process"}) {
    std::error_code error;
    // Fails when the candidate does not exist, and resolves links, so the path checked is the path
    // returned.
    fs::path directory = fs::canonical(candidate, error);
    if (!error && trusted_directory(directory, program.st_uid)) return directory.string();
  }
  return std::nullopt;
}

}  // namespace quarn
