/*
 * Checks the rules for branch names: which texts are accepted, which form comes back, and which
 * message explains a refusal. validate_new_branch_name and require_local_branch trim the name and
 * look at a repository's local branches, the first wanting the name free and the second wanting it
 * taken. normalize_branch_name does neither and judges the text alone. The last test runs a long
 * list of names past both these rules and git's check-ref-format, so that the two cannot drift
 * apart.
 */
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
  // Leaving previous for main makes it the branch that "@{-1}" stands for, the last one checked
  // out before the current.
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
    // With PATH set to an empty directory git cannot be started. The blank name still gets its own
    // message, so it is refused before git is needed, while "x" shows the failure to start. The
    // block ends before the checks below need git again.
    env.set("PATH", empty.path());
    EXPECT_EQ(validate_new_branch_name(repo.path(), " \n ").error(),
              "Branch name must not be empty.");
    EXPECT_EQ(validate_new_branch_name(repo.path(), "x").error(),
              "Could not start Git. Is Git installed? No such file or directory (os error 2)");
  }
  EXPECT_EQ(validate_new_branch_name(repo.path(), " main ").error(),
            "Branch 'main' already exists.");
  // None of these names a branch in the repository, so each refusal comes from the naming rules.
  // HEAD is well formed as a ref but is reserved and cannot name a branch.
  for (const char* name : {"a..b", "-x", "with space", "end.lock", "HEAD"}) {
    EXPECT_EQ(validate_new_branch_name(repo.path(), name).error(),
              "Invalid branch name: fatal: '" + std::string(name) + "' is not a valid branch name")
        << name;
  }
}

TEST(NormalizeBranchName, AsksGitWithoutTrimming) {
  EXPECT_EQ(normalize_branch_name("feature/x").value(), "feature/x");
  // The leading space is kept and makes the name invalid; validate_new_branch_name would have
  // trimmed it away.
  EXPECT_EQ(normalize_branch_name(" x").error(),
            "Invalid branch name: fatal: ' x' is not a valid branch name");
}

TEST(NormalizeBranchName, NeverAsksTheRepositoryOfTheProgramsDirectory) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"checkout", "--quiet", "-b", "previous"});
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  // The file is there to create the directory sub. Git searches upwards from where it runs, so a
  // subdirectory is enough to find the repository.
  test::write_file(repo.path(), "sub/keep", "");
  // The working directory belongs to the whole process. It is put back before the result is
  // checked, so that later tests and the removal of the repository do not run from inside it.
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(repo.join("sub"));
  // Inside that repository git would turn "@{-1}" into "previous".
  auto normalized = normalize_branch_name("@{-1}");
  std::filesystem::current_path(saved);
  EXPECT_EQ(normalized.error(), "Invalid branch name: fatal: '@{-1}' is not a valid branch name");
}

TEST(RequireLocalBranch, OnlyExistingLocalBranches) {
  auto repo = test::make_repo_with_commit();
  // The name topic exists only as a remote-tracking branch, which does not make it a local one.
  test::run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/topic", "HEAD"});
  EXPECT_EQ(require_local_branch(repo.path(), "  main ").value(), "main");
  EXPECT_EQ(require_local_branch(repo.path(), "topic").error(),
            "Local branch 'topic' was not found.");
  EXPECT_EQ(require_local_branch(repo.path(), "\t").error(), "Branch name must not be empty.");
  // A malformed name is reported as invalid and not as missing, so its form is judged before the
  // lookup.
  EXPECT_EQ(require_local_branch(repo.path(), "a..b").error(),
            "Invalid branch name: fatal: 'a..b' is not a valid branch name");
}

// The rules are judged without git; git's own check must agree on every
// rule, for branch names and for tag names alike.
TEST(RefNameRules, AgreeWithGit) {
  // The directory lies outside the repositories made by the tests, so git has no checkout history
  // from which to expand a name and judges only the text.
  test::TempDir outside;
  // Many entries come in near pairs that mark the edge of a rule. For example, "a.lock/b" is
  // refused because a path component ends in .lock, while "a.lockx" and "lock" pass.
  const std::vector<std::string> names{"a",
                                       "a/b",
                                       "a/b/c/d",
                                       "a..b",
                                       "a/.b",
                                       ".a",
                                       "a.",
                                       "a/",
                                       "/a",
                                       "a//b",
                                       "a.lock",
                                       "a.lock/b",
                                       "a/b.lock",
                                       "a.lockx",
                                       "lock",
                                       ".lock",
                                       "a@b",
                                       "@",
                                       "a/@",
                                       "@/a",
                                       "@@",
                                       "a@{b",
                                       "a{b",
                                       "{",
                                       "a b",
                                       "a:b",
                                       "a?b",
                                       "a*b",
                                       "a[b",
                                       "a]b",
                                       "a\\b",
                                       "a^b",
                                       "a~b",
                                       "HEAD",
                                       "head",
                                       "HEAD/x",
                                       "x/HEAD",
                                       "-a",
                                       "a-",
                                       "\xc3\xa9/\xc3\xbc",
                                       "a\tb",
                                       "a\x7f",
                                       "...",
                                       "a/./b",
                                       "a/../b",
                                       ".",
                                       "..",
                                       "a!b#c$d%e&f",
                                       "a'b\"c",
                                       "a(b);c",
                                       "a<b>=c|d",
                                       "a,b+c",
                                       "refs/heads/x",
                                       "a.b.c",
                                       "x.",
                                       "a/.lock"};
  for (const std::string& name : names) {
    // Git's exit code decides what is expected, so a new name can be added to the list without
    // writing down its answer.
    auto [branch_code, branch_text] =
        test::try_git_in(outside.path(), {"check-ref-format", "--branch", name});
    auto branch = normalize_branch_name(name);
    EXPECT_EQ(branch.has_value(), branch_code == 0) << name;
    if (branch) {
      // An accepted name has to come back unchanged, byte for byte.
      EXPECT_EQ(*branch, name);
    } else {
      // Git ends its message with a newline, which is cut off so that the rest can be compared
      // with the text after the prefix.
      std::string detail = branch_text;
      while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
      EXPECT_EQ(branch.error(), "Invalid branch name: " + detail) << name;
    }
    // Without --branch git applies only the general ref rules, so "-a" and "HEAD" are fine below
    // refs/tags/ though refused as branch names. That is why the two checks are compared
    // separately.
    auto [tag_code, tag_text] = test::try_git_in(
        outside.path(), {"check-ref-format", "--allow-onelevel", "refs/tags/" + name});
    EXPECT_EQ(is_valid_ref_name("refs/tags/" + name), tag_code == 0) << name;
  }
}

}  // namespace
}  // namespace quarn
