/*
 * Reads and writes whole files through raw descriptors, turning a failed system call into its
 * error text. The public functions open the file and leave the transfer to two loops that cope
 * with partial transfers and interrupted calls. FileDescriptor closes the file on every return
 * path.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/file_descriptor.h"
#include "core/process.h"
#include "core/text.h"

namespace quarn {
namespace {

// Reads errno while the return value is built, before the caller's FileDescriptor closes and may
// overwrite it.
std::unexpected<std::string> last_error() { return std::unexpected(os_error_text(errno)); }

std::expected<void, std::string> write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // A write may take only part of the content: after 4096 of 10000 bytes the next round offers
    // the remaining 5904.
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// What is left to read, or nothing once it grows past `limit`.
std::expected<std::optional<std::string>, std::string> read_to_end(
    int fd, std::optional<std::size_t> limit) {
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    // Tested after the append, so a file of exactly limit bytes passes, and the content exceeds
    // the limit by at most one buffer before reading stops.
    if (limit && content.size() > *limit) return std::nullopt;
  }
  return content;
}

}  // namespace

std::expected<std::string, std::string> read_whole_file(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return last_error();
  auto content = read_to_end(file.get(), std::nullopt);
  if (!content) return std::unexpected(std::move(content.error()));
  // The outer star opens the expected, the inner one the optional, which is filled because no
  // limit was given.
  return std::move(**content);
}

std::expected<std::optional<std::string>, std::string> read_repository_file(const std::string& path,
                                                                            std::size_t limit,
                                                                            bool follow_link) {
  // O_NONBLOCK: a FIFO in place of the file must not hang the open.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
  FileDescriptor file(::open(path.c_str(), flags));
  if (!file.valid()) {
    // ELOOP is how O_NOFOLLOW reports a final symbolic link, so it counts as absent here.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::nullopt;
    return last_error();
  }
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file checked is the file read.
  if (::fstat(file.get(), &info) != 0) return last_error();
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  // A file that grows while it is read is held to the same bound.
  std::expected<std::optional<std::string>, std::string> content = std::nullopt;
  // A size already over the limit skips the read and keeps the empty optional, the same result
  // read_to_end gives for a file that outgrows it; both end in the size error below.
  if (static_cast<std::uint64_t>(info.st_size) <= limit) content = read_to_end(file.get(), limit);
  if (!content) return content;
  if (!*content)
    return std::unexpected("'" + path + "' is larger than " + std::to_string(limit) + " bytes.");
  return content;
}

std::expected<std::string, std::string> read_utf8_file(const std::string& path) {
  auto content = read_whole_file(path);
  if (content && !is_valid_utf8(*content))
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return content;
}

std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view content,
                                                  unsigned mode) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!file.valid()) return last_error();
  if (auto written = write_all(file.get(), content); !written) return written;
  // Closing here, not in the destructor, lets a failed close reach the caller.
  if (int error = file.close_now(); error != 0) return std::unexpected(os_error_text(error));
  return {};
}

}  // namespace quarn
