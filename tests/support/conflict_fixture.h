// Repositories stopped in the middle of a merge, for the conflict, merge and
// revert tests, and a runner of quarn-invoke for the command-level checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/json.h"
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

// quarn-invoke COMMAND ARGS: {exit code, stdout (exit 0) or stderr}.
std::pair<int, std::string> invoke(std::string_view command, const Json& args);
// The parsed result of a command that must succeed.
Json invoke_ok(std::string_view command, const Json& args);

}  // namespace quarn::test
