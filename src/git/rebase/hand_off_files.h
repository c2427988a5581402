// File work of the interactive rebase that needs no git: whole-file reads and
// writes with the system error texts, and the executable copies that git
// starts as its editors. Used both by the commands and by the editor
// processes, which must not run git themselves.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/files.h"

namespace quarn {

// Copies the executable at `source` to `destination`, which must not exist
// yet: created exclusively, never through a symbolic link, mode 0700.
std::expected<void, std::string> copy_executable_exclusive(const std::string& source,
                                                           const std::string& destination);

}  // namespace quarn
