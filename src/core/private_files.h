// Temporary files and folders that hold the user's content or secrets
// (askpass scripts, patches, captured git output, files handed to external
// tools). Every one is created exclusively without following a link, so a
// planted file or symlink is never opened; readable only by the user; listed
// for removal if a signal ends the program; and removed when its owner goes
// away, however the work ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/process.h"
#include "core/signal_cleanup.h"

namespace quarn {

// The directory for temporary files: TMPDIR when set and not empty, else /tmp.
std::string temp_directory();
// The process-wide counter in temporary file names: 0 first, then one more
// for every call.
std::uint64_t next_temp_file_number();

class PrivateFile {
 public:
  // Creates `path`, which must not exist yet, open for reading and writing,
  // with `mode` as narrowed by the umask.
  static std::expected<PrivateFile, SystemError> create(std::string path, mode_t mode = 0600);
  // Creates "{temp directory}/{prefix}{pid}_{n}{suffix}"; a name left by an
  // earlier process with the same id is skipped for the next number.
  static std::expected<PrivateFile, SystemError> create_in_temp(std::string_view prefix,
                                                                std::string_view suffix);

  PrivateFile() = default;
  PrivateFile(PrivateFile&& other) noexcept;
  PrivateFile& operator=(PrivateFile&& other) noexcept;
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  ~PrivateFile() { remove(); }

  const std::string& path() const { return path_; }
  // -1 once closed.
  int fd() const { return fd_; }

  // Sets the mode exactly, whatever the umask took.
  std::expected<void, SystemError> set_mode(mode_t mode);
  std::expected<void, SystemError> write_all(std::string_view content);
  // The whole content from the start, wherever the descriptor stands.
  std::expected<std::string, SystemError> read_all() const;
  // About the last `limit` bytes, cut as keep_tail cuts.
  std::expected<std::string, SystemError> read_tail(std::size_t limit) const;
  // Flushes to disk and closes; the file stays until `remove`. A full disk
  // may only show here.
  std::expected<void, SystemError> close(bool sync = false);
  // Renames the file to `target` and gives up ownership: it is no longer
  // removed.
  std::expected<void, SystemError> rename_to(const std::string& target);
  void remove() noexcept;

 private:
  std::string path_;
  int fd_ = -1;
  SignalCleanupEntry cleanup_;
};

// A folder made with a random name (mode 0700), removed with the files
// directly in it.
class PrivateFolder {
 public:
  // Creates "{temp directory}/{prefix}XXXXXX".
  static std::expected<PrivateFolder, SystemError> create_in_temp(std::string_view prefix);

  PrivateFolder() = default;
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&& other) noexcept;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder() { remove(); }

  const std::string& path() const { return path_; }
  // Creates "{folder}/{name}" with exactly `mode` and writes `content` into
  // it, closed.
  std::expected<std::string, SystemError> write_file(std::string_view name,
                                                     std::string_view content,
                                                     mode_t mode = 0600) const;
  void remove() noexcept;

 private:
  std::string path_;
  SignalCleanupEntry cleanup_;
};

}  // namespace quarn
