// Large-file support as far as opening and cloning need it: the probe for a
// usable git-lfs, the listing of a repository's large files, the patterns of
// its attribute files, activating git-lfs in a repository (keeping
// .gitattributes from being ignored) and downloading the large-file objects
// when the repository uses them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/json_read.h"

namespace quarn {

inline constexpr std::string_view lfs_unavailable_message =
    "Git LFS is unavailable. Reinstall Quarn or install git-lfs and restart the app.";
// The `version` line of a version-1 pointer file.
inline constexpr std::string_view lfs_pointer_version = "https://git-lfs.github.com/spec/v1";

struct GitLfsFile {
  std::string name;
  std::uint64_t size = 0;
  bool checkout = false;
  bool downloaded = false;
  std::string oid_type;
  std::string oid;
  std::string version;
  bool operator==(const GitLfsFile&) const = default;
};

template <>
struct JsonRecord<GitLfsFile> {
  static constexpr std::string_view name = "GitLfsFile";
  static constexpr auto fields = std::make_tuple(
      json_field("name", &GitLfsFile::name), json_field("size", &GitLfsFile::size),
      json_field("checkout", &GitLfsFile::checkout),
      json_field("downloaded", &GitLfsFile::downloaded),
      json_field("oid_type", &GitLfsFile::oid_type), json_field("oid", &GitLfsFile::oid),
      json_field("version", &GitLfsFile::version));
};

struct GitLfsPattern {
  std::string pattern;
  std::string source;
  bool lockable = false;
  bool tracked = true;
  bool operator==(const GitLfsPattern&) const = default;
};

template <>
struct JsonRecord<GitLfsPattern> {
  static constexpr std::string_view name = "GitLfsPattern";
  static constexpr auto fields = std::make_tuple(json_field("pattern", &GitLfsPattern::pattern),
                                                 json_field("source", &GitLfsPattern::source),
                                                 json_field("lockable", &GitLfsPattern::lockable),
                                                 json_field("tracked", &GitLfsPattern::tracked));
};

// The version line of the git-lfs git would use; nothing when unavailable.
std::optional<std::string> git_lfs_version();

// Files of `lfs ls-files --json` output, or the reader's description.
std::expected<std::vector<GitLfsFile>, std::string> read_lfs_files_json(std::string_view text);
// Lines "<oid> <*|-> <path>" of the plain `lfs ls-files --long` output.
std::vector<GitLfsFile> parse_lfs_plain_listing(std::string_view output);
// Patterns of `lfs track --json` output, or the reader's description.
std::expected<std::vector<GitLfsPattern>, std::string> read_lfs_patterns_json(
    std::string_view text);
// The trimmed pattern, or why git-lfs must not be given it.
std::expected<std::string, std::string> validate_lfs_pattern(std::string_view text);
std::expected<std::vector<GitLfsFile>, std::string> list_lfs_files(const std::string& root);

// Appends a pattern for every "filter=lfs" line of one attribute file.
void parse_lfs_attributes(std::string_view text, std::string_view source,
                          std::vector<GitLfsPattern>& patterns);
// One attribute file, named `source` in its patterns, as git reads it: a
// symlinked one in the working tree counts as missing (`follow_link` for
// files outside it), text that is not UTF-8 holds no pattern, and one too
// large to read is an error.
std::expected<void, std::string> read_attributes_file(const std::string& path,
                                                      std::string_view source,
                                                      std::vector<GitLfsPattern>& patterns,
                                                      bool follow_link = false);
// Patterns of the root's, the working tree's and the git directory's
// attribute files, sorted by source then pattern. A symlinked attributes
// file of the working tree is skipped, as git skips it; one too large to
// read is an error.
std::expected<std::vector<GitLfsPattern>, std::string> collect_lfs_attribute_patterns(
    const std::string& root);

std::expected<bool, std::string> is_gitattributes_ignored(const std::string& root);
std::expected<void, std::string> ensure_gitattributes_not_ignored(const std::string& root);
std::expected<void, std::string> activate_lfs_in_repository(const std::string& root);

std::expected<void, std::string> run_lfs_pull(const std::string& root,
                                              const std::optional<std::string>& remote,
                                              const std::optional<std::string>& username,
                                              const std::optional<std::string>& password);
// Downloads the large-file objects when the repository uses large files;
// with `install`, activates git-lfs in the repository first.
std::expected<void, std::string> pull_lfs_objects_if_used(
    const std::string& root, const std::optional<std::string>& remote,
    const std::optional<std::string>& username, const std::optional<std::string>& password,
    bool install);

}  // namespace quarn
