// The checks a branch name passes before a branch is created, renamed,
// deleted or given an upstream: trimmed, not empty, accepted (and
// normalised) by git's branch-name rules, and tested against the local
// branches. Callers go on with the returned name, never with their input.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quarn {

// git's normalised form of a name (not trimmed), outside any repository.
std::expected<std::string, std::string> normalize_branch_name(std::string_view name);
// The normalised name of a branch that does not exist yet; creates nothing.
std::expected<std::string, std::string> validate_new_branch_name(const std::string& root,
                                                                 std::string_view name);
// The normalised name of an existing local branch.
std::expected<std::string, std::string> require_local_branch(const std::string& root,
                                                             std::string_view name);

}  // namespace quarn
