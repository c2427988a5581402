// Whole-file reads and writes that answer the system's own error texts.
#pragma once

#include <cstddef>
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
// A file that a repository controls (attributes, ignore rules, hooks, conflict
// files), read as git reads it. Only a regular file is read: a final symbolic
// link is not followed unless `follow_link` says so (git ignores a symlinked
// .gitattributes or .gitignore), and a link, folder, device or FIFO answers
// nothing, as a missing file does. A file larger than `limit` bytes is
// refused with "'{path}' is larger than {limit} bytes.".
std::expected<std::optional<std::string>, std::string> read_repository_file(
    const std::string& path, std::size_t limit, bool follow_link = false);
// The bound of such reads where git sets none of its own: as large as the
// largest attributes file git reads.
inline constexpr std::size_t repository_file_limit = std::size_t{100} << 20;

// `read_whole_file` that also refuses bytes that are not UTF-8.
std::expected<std::string, std::string> read_utf8_file(const std::string& path);

}  // namespace quarn
