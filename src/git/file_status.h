// What happened to a file, as the interface shows it: one lower-case word.
#pragma once

#include <string_view>

#include "main/json.h"

namespace quarn {

enum class FileStatus { modified, added, deleted, renamed, untracked, conflicted, unknown };

std::string_view file_status_text(FileStatus status);

inline void to_json(Json& json, FileStatus status) { json = file_status_text(status); }

}  // namespace quarn
