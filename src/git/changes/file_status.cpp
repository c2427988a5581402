/*
 * Maps a file status to its fixed lower-case text.
 */
#include "git/changes/file_status.h"

namespace quarn {

std::string_view file_status_text(FileStatus status) {
  switch (status) {
    case FileStatus::modified:
      return "modified";
    case FileStatus::added:
      return "added";
    case FileStatus::deleted:
      return "deleted";
    case FileStatus::renamed:
      return "renamed";
    case FileStatus::untracked:
      return "untracked";
    case FileStatus::conflicted:
      return "conflicted";
    // Leaves the switch to share the final return with values outside the enumeration, so the
    // function always yields a text.
    case FileStatus::unknown:
      break;
  }
  return "unknown";
}

}  // namespace quarn
