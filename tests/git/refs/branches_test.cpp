/*
 * Checks how git's list of refs becomes GitBranch values, first on recorded text and then on real
 * repositories. parse_branch_list turns each usable line into one entry in the order given and
 * drops the rest, and list_branches returns such entries for a repository or git's error message.
 * current_branch_name is tested beside it because the two differ when HEAD is detached or its
 * branch has no commit yet.
 */
#include "git/refs/branches.h"

#include <gtest/gtest.h>

#include "support/git_fixture.h"

namespace quarn {
namespace {

using std::string_literals::operator""s;

TEST(ParseBranchList, ClassifiesMarksAndSkips) {
  // Each line holds a ref, a mark and an upstream, split at the first two tabs only, so
  // "up\tstream" stays whole. Only "*" marks the current branch. Remote HEAD entries, tags and
  // blank lines are dropped, a remote branch loses its upstream field, and the last line shows
  // that missing fields and a missing newline are allowed.
  const std::string output =
      "refs/heads/feature/login\t \torigin/feature/login\n"
      "refs/heads/main\t*\t\r\n"
      "refs/remotes/origin/HEAD\t\t\n"
      "refs/remotes/origin/topic/HEAD\t\t\n"
      "refs/remotes/origin/feature/login\t\tignored\n"
      "refs/tags/v1\t\t\n"
      "\n"
      "refs/heads/odd\t*\tup\tstream\n"
      "refs/heads/last";
  const std::vector<GitBranch> expected{
      {"feature/login", false, false, "origin/feature/login"},
      {"main", true, false, std::nullopt},
      {"origin/feature/login", false, true, std::nullopt},
      {"odd", true, false, "up\tstream"},
      {"last", false, false, std::nullopt},
  };
  EXPECT_EQ(parse_branch_list(output), expected);
  EXPECT_TRUE(parse_branch_list("").empty());
}

TEST(ParseBranchList, InvalidUtf8IsReplaced) {
  // The byte 0xFF can never occur in UTF-8, so it becomes U+FFFD, the three bytes EF BF BD.
  auto branches = parse_branch_list("refs/heads/a\xff\t*\t\n");
  ASSERT_EQ(branches.size(), 1u);
  EXPECT_EQ(branches[0].name, "a\xEF\xBF\xBD");
}

TEST(GitBranchJson, KeysInOrderWithNullUpstream) {
  EXPECT_EQ(write_json(Json(GitBranch{"main", true, false, std::nullopt})),
            R"({"name":"main","current":true,"remote":false,"upstream":null})");
}

TEST(ListBranches, RealRepository) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"branch", "feature"});
  // The remote is never contacted. It has to be configured because git accepts origin/main as an
  // upstream only if a remote's fetch rule maps to that ref.
  test::run_git_in(repo.path(), {"remote", "add", "origin", "/nonexistent"});
  test::run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/main", "HEAD"});
  // This alias for origin/main is what a clone would create, and it must not appear as a branch of
  // its own.
  test::run_git_in(repo.path(),
                   {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  test::run_git_in(repo.path(), {"branch", "--set-upstream-to=origin/main", "main"});
  auto branches = list_branches(repo.path());
  ASSERT_TRUE(branches) << branches.error();
  const std::vector<GitBranch> expected{
      {"feature", false, false, std::nullopt},
      {"main", true, false, "origin/main"},
      {"origin/main", false, true, std::nullopt},
  };
  EXPECT_EQ(*branches, expected);
  EXPECT_EQ(current_branch_name(repo.path()).value_or(""), "main");

  // On a detached HEAD the branches are still listed but none is current, and asking for the
  // current name is an error.
  test::run_git_in(repo.path(), {"checkout", "--detach"});
  auto detached = list_branches(repo.path());
  ASSERT_TRUE(detached);
  for (const auto& branch : *detached) EXPECT_FALSE(branch.current);
  EXPECT_EQ(current_branch_name(repo.path()).error(), "Git command failed: unknown error");
}

// Before the first commit HEAD already names main, but no ref exists for it, so the list is empty
// while the name is known.
TEST(ListBranches, UnbornBranchHasNoRefButAName) {
  auto repo = test::make_repo();
  EXPECT_TRUE(list_branches(repo.path()).value().empty());
  EXPECT_EQ(current_branch_name(repo.path()).value_or(""), "main");
}

TEST(ListBranches, FailureIsRunnerMessage) {
  test::TempDir plain;
  auto branches = list_branches(plain.path());
  ASSERT_FALSE(branches);
  EXPECT_TRUE(branches.error().starts_with("Git command failed: fatal: not a git repository"s))
      << branches.error();
}

}  // namespace
}  // namespace quarn
