// Repositories whose branches "main" and "theirs" diverge on one file, and
// ones stopped in the middle of merging them, for the conflict, merge and
// revert tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/git_fixture.h"

namespace quarn::test {

// One file's content on the common ancestor, on "main" (ours) and on the
// branch "theirs"; nullopt means the file is absent on that side.
struct ConflictSides {
  std::optional<std::string> base;
  std::optional<std::string> ours;
  std::optional<std::string> theirs;
};

// Commits the sides of `file` and leaves "main" checked out, not merged yet.
TestRepo make_diverged_repo(std::string_view file, const ConflictSides& sides);
// The same, then `git merge theirs`, which must stop on conflicts.
TestRepo make_merge_conflict(std::string_view file, const ConflictSides& sides);

}  // namespace quarn::test
