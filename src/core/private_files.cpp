/*
 * Creates temporary files and folders under exclusive names and ties each to an owner object that
 * deletes it. An owner holds the path, for a file also the descriptor, and an entry in the signal
 * cleanup list; an empty path or a descriptor of -1 means there is nothing left to unlink or
 * close. Moves empty the source, so one object at a time is responsible for a name. Failures come
 * back as the errno of the failed system call.
 */
#include "core/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/file_descriptor.h"

namespace quarn {
namespace {

// A stale file of an earlier process with the same id takes its name; the
// next number is tried instead of ever opening someone else's file.
constexpr int name_attempts = 16;

// Call this directly after the failed system call, since a later call may overwrite errno.
std::unexpected<SystemError> last_system_error() { return std::unexpected(SystemError{errno}); }

// write may take only part of the bytes, so the view is shortened by what was taken until it is
// empty. After an error, the part already written stays in the file.
std::expected<void, SystemError> write_fully(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_system_error();
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::string temp_directory() {
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || *directory == '\0') return "/tmp";
  return directory;
}

// fetch_add returns the value before the addition, so threads calling at once get different
// numbers.
std::uint64_t next_temp_file_number() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1);
}

std::expected<PrivateFile, SystemError> PrivateFile::create(std::string path, mode_t mode) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return last_system_error();
  PrivateFile file;
  file.fd_ = fd;
  file.path_ = std::move(path);
  file.cleanup_ = register_private_file(file.path_);
  return file;
}

std::expected<PrivateFile, SystemError> PrivateFile::create_in_temp(std::string_view prefix,
                                                                    std::string_view suffix) {
  std::string start =
      temp_directory() + "/" + std::string(prefix) + std::to_string(::getpid()) + "_";
  for (int attempt = 1;; ++attempt) {
    auto file = create(start + std::to_string(next_temp_file_number()) + std::string(suffix));
    // Only EEXIST leads to another try; a missing directory, for example, would fail the same way
    // under every number. The 16th attempt returns its EEXIST to the caller.
    if (file || file.error().code != EEXIST || attempt == name_attempts) return file;
  }
}

PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)),
      cleanup_(std::move(other.cleanup_)) {}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed and deleted first, otherwise its descriptor and name would be
    // lost when overwritten.
    remove();
    path_ = std::exchange(other.path_, {});
    fd_ = std::exchange(other.fd_, -1);
    cleanup_ = std::move(other.cleanup_);
  }
  return *this;
}

std::expected<void, SystemError> PrivateFile::set_mode(mode_t mode) {
  if (::fchmod(fd_, mode) != 0) return last_system_error();
  return {};
}

std::expected<void, SystemError> PrivateFile::write_all(std::string_view content) {
  return write_fully(fd_, content);
}

// pread takes its own offset and leaves the descriptor's position alone, so a later write_all
// continues where the last one ended.
std::expected<std::string, SystemError> PrivateFile::read_all() const {
  std::string content;
  char buffer[65536];
  off_t offset = 0;
  while (true) {
    ssize_t count = ::pread(fd_, buffer, sizeof buffer, offset);
    if (count < 0) {
      if (errno == EINTR) continue;
      return last_system_error();
    }
    if (count == 0) return content;
    content.append(buffer, static_cast<std::size_t>(count));
    offset += count;
  }
}

std::expected<std::string, SystemError> PrivateFile::read_tail(std::size_t limit) const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return last_system_error();
  auto size = static_cast<std::size_t>(info.st_size);
  if (size <= limit) return read_all();
  // With a size of 100 and a limit of 10, reading starts at offset 90, and after a short read of 4
  // bytes it goes on at 94.
  std::string content(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    ssize_t count = ::pread(fd_, content.data() + filled, limit - filled,
                            static_cast<off_t>(size - limit + filled));
    if (count < 0) {
      if (errno == EINTR) continue;
      return last_system_error();
    }
    // The file became shorter after fstat; what was read so far is kept and the unused rest of the
    // buffer is cut off below.
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  content.resize(filled);
  // The cut fell inside a line: start at the next one, as keep_tail does.
  std::size_t line_end = content.find('\n');
  // "ne1\nline2\n" becomes "line2\n". If the only newline is the last byte, or there is none, the
  // partial line stays, since erasing would leave nothing.
  if (line_end != std::string::npos && line_end + 1 < content.size())
    content.erase(0, line_end + 1);
  return content;
}

std::expected<void, SystemError> PrivateFile::close(bool sync) {
  if (fd_ < 0) return {};
  // The member is cleared before anything can fail, so the destructor never closes this number
  // again after it may have been reused.
  int fd = std::exchange(fd_, -1);
  if (sync && ::fsync(fd) != 0) {
    // Saved because the close below may change errno.
    int error = errno;
    ::close(fd);
    return std::unexpected(SystemError{error});
  }
  if (::close(fd) != 0) return last_system_error();
  return {};
}

// After a failure the path is still set, so the object goes on owning the file and deletes it
// later. On success the cleared path is what keeps `remove` from unlinking. The descriptor is
// closed in either case.
std::expected<void, SystemError> PrivateFile::rename_to(const std::string& target) {
  if (auto closed = close(); !closed) return closed;
  if (::rename(path_.c_str(), target.c_str()) != 0) return last_system_error();
  path_.clear();
  cleanup_.release();
  return {};
}

// Leaves the object empty, so calling it again, as the destructor does, has no effect.
void PrivateFile::remove() noexcept {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
  cleanup_.release();
  fd_ = -1;
  path_.clear();
}

std::expected<PrivateFolder, SystemError> PrivateFolder::create_in_temp(std::string_view prefix) {
  std::string pattern = temp_directory() + "/" + std::string(prefix) + "XXXXXX";
  // mkdtemp replaces the six X in the string itself, so `pattern` holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return last_system_error();
  PrivateFolder folder;
  folder.path_ = std::move(pattern);
  folder.cleanup_ = register_private_folder(folder.path_);
  return folder;
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), cleanup_(std::move(other.cleanup_)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    cleanup_ = std::move(other.cleanup_);
  }
  return *this;
}

std::expected<std::string, SystemError> PrivateFolder::write_file(std::string_view name,
                                                                  std::string_view content,
                                                                  mode_t mode) const {
  std::string file = path_ + "/" + std::string(name);
  FileDescriptor fd(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.valid()) return last_system_error();
  // open lets the umask take bits away; fchmod sets them as asked before any content is written.
  if (::fchmod(fd.get(), mode) != 0) return last_system_error();
  if (auto written = write_fully(fd.get(), content); !written)
    return std::unexpected(written.error());
  // Closed explicitly because a write error may be reported only at close, and a destructor could
  // not return it.
  if (int error = fd.close_now(); error != 0) return std::unexpected(SystemError{error});
  return file;
}

void PrivateFolder::remove() noexcept {
  if (!path_.empty()) remove_private_folder(path_.c_str());
  cleanup_.release();
  path_.clear();
}

}  // namespace quarn
