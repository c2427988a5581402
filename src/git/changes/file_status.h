// What happened to a file, as the interface shows it: one lower-case word.
#pragma once

#include <string_view>

namespace quarn {

enum class FileStatus { modified, added, deleted, renamed, untracked, conflicted, unknown };

std::string_view file_status_text(FileStatus status);

}  // namespace quarn
