// Whole-file reads and writes that answer the system's own error texts.
#pragma once

#include <expected>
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

}  // namespace quarn
