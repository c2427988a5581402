/*
 * Builds two branches that differ in one file by committing each side in turn, and can then start
 * a merge that has to stop. Both sides start from the same commit, which is the merge's common
 * ancestor.
 */
#include "support/conflict_fixture.h"

#include <stdexcept>

namespace quarn::test {
namespace {

void commit_side(const std::string& dir, std::string_view file,
                 const std::optional<std::string>& base, const std::optional<std::string>& side,
                 std::string_view message) {
  // An unchanged side gets no commit, as git refuses an empty one.
  if (side == base) return;
  if (side) {
    // Here base is present, since side differs from it, so git has a file to remove.
    commit_file(dir, file, *side, message);
  } else {
    run_git_in(dir, {"rm", "--quiet", "--", std::string(file)});
    run_git_in(dir, {"commit", "--quiet", "-m", std::string(message)});
  }
}

}  // namespace

TestRepo make_diverged_repo(std::string_view file, const ConflictSides& sides) {
  TestRepo repo = make_repo_with_commit();
  if (sides.base) commit_file(repo.path(), file, *sides.base, "base");
  // Branches off before "ours" is committed, so that commit stays on main alone.
  run_git_in(repo.path(), {"branch", "theirs"});
  commit_side(repo.path(), file, sides.base, sides.ours, "ours");
  run_git_in(repo.path(), {"checkout", "--quiet", "theirs"});
  commit_side(repo.path(), file, sides.base, sides.theirs, "theirs");
  run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  return repo;
}

TestRepo make_merge_conflict(std::string_view file, const ConflictSides& sides) {
  TestRepo repo = make_diverged_repo(file, sides);
  auto [code, output] = try_git_in(repo.path(), {"merge", "--no-edit", "theirs"});
  if (code == 0) throw std::runtime_error("the merge did not stop on conflicts: " + output);
  return repo;
}

}  // namespace quarn::test
