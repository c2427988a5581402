#include "git/refs/branch_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/git_fixture.h"

namespace quarn {
namespace {

TEST(ValidateNewBranchName, TrimsAndNormalises) {
  auto repo = test::make_repo_with_commit();
  EXPECT_EQ(validate_new_branch_name(repo.path(), "  feature/one \t").value(), "feature/one");
  // Only local branches count: a remote-tracking branch of that name does not.
  test::run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/topic", "HEAD"});
  EXPECT_EQ(validate_new_branch_name(repo.path(), "topic").value(), "topic");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "-b", "previous"});
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  // git turns "@{-1}" into the branch it names, which exists.
  EXPECT_EQ(validate_new_branch_name(repo.path(), "@{-1}").error(),
            "Branch 'previous' already exists.");
}

TEST(ValidateNewBranchName, Refusals) {
  auto repo = test::make_repo_with_commit();
  {
    test::TempDir empty;
    test::ScopedEnv env;
    env.set("PATH", empty.path());
    EXPECT_EQ(validate_new_branch_name(repo.path(), " \n ").error(),
              "Branch name must not be empty.");
    EXPECT_EQ(validate_new_branch_name(repo.path(), "x").error(),
              "Could not start Git. Is Git installed? No such file or directory (os error 2)");
  }
  EXPECT_EQ(validate_new_branch_name(repo.path(), " main ").error(),
            "Branch 'main' already exists.");
  for (const char* name : {"a..b", "-x", "with space", "end.lock", "HEAD"}) {
    EXPECT_EQ(validate_new_branch_name(repo.path(), name).error(),
              "Invalid branch name: fatal: '" + std::string(name) + "' is not a valid branch name")
        << name;
  }
}

TEST(NormalizeBranchName, AsksGitWithoutTrimming) {
  EXPECT_EQ(normalize_branch_name("feature/x").value(), "feature/x");
  EXPECT_EQ(normalize_branch_name(" x").error(),
            "Invalid branch name: fatal: ' x' is not a valid branch name");
}

TEST(NormalizeBranchName, NeverAsksTheRepositoryOfTheProgramsDirectory) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"checkout", "--quiet", "-b", "previous"});
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  test::write_file(repo.path(), "sub/keep", "");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(repo.join("sub"));
  // Inside that repository git would turn "@{-1}" into "previous".
  auto normalized = normalize_branch_name("@{-1}");
  std::filesystem::current_path(saved);
  EXPECT_EQ(normalized.error(), "Invalid branch name: fatal: '@{-1}' is not a valid branch name");
}

TEST(RequireLocalBranch, OnlyExistingLocalBranches) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/topic", "HEAD"});
  EXPECT_EQ(require_local_branch(repo.path(), "  main ").value(), "main");
  EXPECT_EQ(require_local_branch(repo.path(), "topic").error(),
            "Local branch 'topic' was not found.");
  EXPECT_EQ(require_local_branch(repo.path(), "\t").error(), "Branch name must not be empty.");
  EXPECT_EQ(require_local_branch(repo.path(), "a..b").error(),
            "Invalid branch name: fatal: 'a..b' is not a valid branch name");
}

}  // namespace
}  // namespace quarn
