// File work of the interactive rebase that needs no git: whole-file reads and
// writes with the system error texts, and the executable copies that git
// starts as its editors. Used both by the commands and by the editor
// processes, which must not run git themselves.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The whole file, or the system error text "{description} (os error {n})".
std::expected<std::string, std::string> read_whole_file(const std::string& path);
// Replaces the file's content (created with `mode` when missing).
std::expected<void, std::string> write_whole_file(const std::string& path, std::string_view content,
                                                  unsigned mode = 0600);
// `read_whole_file` that also refuses bytes that are not UTF-8.
std::expected<std::string, std::string> read_utf8_file(const std::string& path);

// Copies the executable at `source` to `destination`, which must not exist
// yet: created exclusively, never through a symbolic link, mode 0700.
std::expected<void, std::string> copy_executable_exclusive(const std::string& source,
                                                           const std::string& destination);

// Text for a POSIX shell that stands for exactly `word`: git starts its
// editors through "sh -c" whenever the command holds a special character.
std::string shell_quoted(std::string_view word);

}  // namespace quarn
