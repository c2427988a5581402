// The checks a branch name passes before a branch is created, renamed,
// deleted or given an upstream: trimmed, not empty, accepted (and
// normalised) by git's branch-name rules, and tested against the local
// branches. Callers go on with the returned name, never with their input.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace quarn {

// git's rules for a full ref name ("refs/tags/v1"), as its check-ref-format
// applies them without options: no empty component, none starting with "."
// or ending with ".lock", no "..", "@{", blank, control or
// `~^:?*[\` character, and no "." at the end.
bool is_valid_ref_name(std::string_view ref);

// "refs/heads/main" -> "main"; any other text unchanged. `repeated` also
// strips the prefix again while the rest still starts with it.
std::string strip_refs_heads(std::string_view ref, bool repeated = false);

// git's normalised form of a name (not trimmed), outside any repository.
std::expected<std::string, std::string> normalize_branch_name(std::string_view name);
// The normalised name of a branch that does not exist yet; creates nothing.
std::expected<std::string, std::string> validate_new_branch_name(const std::string& root,
                                                                 std::string_view name);
// The normalised name of an existing local branch.
std::expected<std::string, std::string> require_local_branch(const std::string& root,
                                                             std::string_view name);
// The normalised name of an existing local branch that HEAD does not name.
std::expected<std::string, std::string> require_deletable_branch(const std::string& root,
                                                                 std::string_view name);
// Both names of a rename, checked as require_local_branch and then
// validate_new_branch_name would, with one git run for both branches.
std::expected<std::pair<std::string, std::string>, std::string> require_rename_branch_names(
    const std::string& root, std::string_view old_name, std::string_view new_name);

}  // namespace quarn
