/*
 * Copies a file through open descriptors into a newly created destination, sets its final mode
 * there, and removes that destination again if a later step fails.
 */
#include "git/rebase/hand_off_files.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_descriptor.h"
#include "core/files.h"
#include "core/process.h"
#include "core/text.h"

namespace quarn {
namespace {

std::unexpected<std::string> last_error() { return std::unexpected(os_error_text(errno)); }

// A null offset makes sendfile advance the source's own position, so a short transfer resumes
// where it ended: of 100 bytes with 60 sent, the next pass asks for 40.
std::expected<void, std::string> copy_contents(int from, int to, off_t size) {
  off_t copied = 0;
  while (copied < size) {
    ssize_t sent = ::sendfile(to, from, nullptr, static_cast<std::size_t>(size - copied));
    if (sent < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // Zero means the source ended before the size fstat gave; without this the loop would never
    // end.
    if (sent == 0) break;
    copied += sent;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> copy_executable_exclusive(const std::string& source,
                                                           const std::string& destination) {
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return last_error();
  struct stat info {};
  if (::fstat(from.get(), &info) != 0) return last_error();
  FileDescriptor to(
      ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!to.valid()) return last_error();
  auto copied = copy_contents(from.get(), to.get(), info.st_size);
  // The umask may have taken bits the editor needs.
  if (copied && ::fchmod(to.get(), 0700) != 0) copied = last_error();
  if (int error = copied ? to.close_now() : 0; error != 0)
    copied = std::unexpected(os_error_text(error));
  // The exclusive open succeeded, so this removes only the file created here.
  if (!copied) ::unlink(destination.c_str());
  return copied;
}

}  // namespace quarn
