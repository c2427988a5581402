// The check a new branch name passes before a branch is created: trimmed,
// not empty, accepted (and normalised) by git's branch-name rules, and not
// the name of an existing local branch.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quarn {

// The normalised name, or the message that refuses it; creates nothing.
std::expected<std::string, std::string> validate_new_branch_name(const std::string& root,
                                                                 std::string_view name);

}  // namespace quarn
