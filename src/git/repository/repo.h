// The repository root behind a working-tree path, and the small questions
// many features ask git before they act: which commit a revision names,
// whether a ref or a git-directory entry exists, a configuration value, the
// git directory, ancestry, and remote URLs normalised for comparison.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The top-level directory of the working tree holding `path`. The path goes
// to git exactly as given; only git's trailing white space is removed.
std::expected<std::string, std::string> resolve_repo_root(std::string_view path);
// The full id of the commit a revision names (tags are peeled).
std::expected<std::string, std::string> resolve_commit(std::string_view root,
                                                       std::string_view revision);
// Whether a full ref ("refs/heads/main") exists.
std::expected<bool, std::string> git_ref_exists(std::string_view root, std::string_view ref);
// Whether each of several full refs exists, and whether it is the branch
// HEAD names, asked of one git run. Each ref starts with "refs/"; a ref
// holding glob characters counts only for a ref of exactly that name.
struct RefPresence {
  bool exists = false;
  bool head = false;
};
std::expected<std::vector<RefPresence>, std::string> read_ref_presence(
    std::string_view root, const std::vector<std::string>& refs);
// Whether an entry of the git directory ("MERGE_HEAD", "rebase-merge")
// exists; every failure answers false.
bool git_path_exists(std::string_view root, std::string_view name);
// git_path_exists for several names, asked of one git run.
std::vector<bool> git_paths_exist(std::string_view root, std::span<const std::string_view> names);
// The (last) value of a configuration key; nothing when unset, blank or on
// any failure.
std::optional<std::string> git_config_value(std::string_view root, std::string_view key);
// The absolute git directory (a linked worktree's own one).
std::expected<std::string, std::string> resolve_git_dir(std::string_view root);
// Whether `ancestor` is an ancestor of (or the same as) `descendant`; every
// failure answers false.
bool is_ancestor_commit(std::string_view root, std::string_view ancestor,
                        std::string_view descendant);
// The URL trimmed, without trailing "/" and trailing ".git" suffixes.
std::string_view trim_git_url_suffix(std::string_view url);

}  // namespace quarn
