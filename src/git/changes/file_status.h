// What happened to a file, as the interface shows it: one lower-case word.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/json_record.h"

namespace quarn {

enum class FileStatus { modified, added, deleted, renamed, untracked, conflicted, unknown };

template <>
struct JsonEnum<FileStatus> {
  static constexpr std::string_view name = "FileStatus";
  static constexpr std::array<std::pair<std::string_view, FileStatus>, 7> values{{
      {"modified", FileStatus::modified},
      {"added", FileStatus::added},
      {"deleted", FileStatus::deleted},
      {"renamed", FileStatus::renamed},
      {"untracked", FileStatus::untracked},
      {"conflicted", FileStatus::conflicted},
      {"unknown", FileStatus::unknown},
  }};
};

}  // namespace quarn
