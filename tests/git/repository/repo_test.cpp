#include "git/repository/repo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::TempDir;

TEST(ResolveRepoRoot, BlankPathIsRefusedWithoutGit) {
  TempDir empty;
  test::ScopedEnv env;
  env.set("PATH", empty.path());
  for (const char* path : {"", "   ", "\t\n"}) {
    EXPECT_EQ(resolve_repo_root(path).error(), "Repository path must not be empty.");
  }
}

TEST(ResolveRepoRoot, SubdirectoryAnswersTheTopLevel) {
  auto repo = test::make_repo();
  std::filesystem::create_directories(repo.join("a/b"));
  EXPECT_EQ(resolve_repo_root(repo.join("a/b")).value(), repo.path());
}

TEST(ResolveRepoRoot, BlanksAroundTheDirectoryNameAreKept) {
  TempDir parent;
  std::string path = parent.join(" spaced repo ");
  std::filesystem::create_directory(path);
  test::run_git_in(path, {"init", "--quiet"});
  EXPECT_EQ(resolve_repo_root(path).value(), path);
  // The path goes to git untrimmed: without its trailing blank it names
  // another, missing directory.
  EXPECT_FALSE(resolve_repo_root(parent.join(" spaced repo")).has_value());
}

TEST(ResolveRepoRoot, OutsideARepositoryNamesTheContext) {
  TempDir outside;
  auto root = resolve_repo_root(outside.path());
  ASSERT_FALSE(root.has_value());
  EXPECT_TRUE(
      root.error().starts_with("Not a Git repository or unreachable: fatal: not a git repository"))
      << root.error();
  auto missing = resolve_repo_root(outside.join("missing"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("Not a Git repository or unreachable: fatal: cannot"))
      << missing.error();
}

TEST(ResolveCommit, NamesAndPeelsToCommits) {
  auto repo = test::make_repo_with_commit();
  std::string head = test::rev_parse(repo.path());
  test::run_git_in(repo.path(), {"tag", "-a", "-m", "annotated", "v1"});
  EXPECT_EQ(resolve_commit(repo.path(), "  HEAD  ").value(), head);
  EXPECT_EQ(resolve_commit(repo.path(), "v1").value(), head);
}

TEST(ResolveCommit, Failures) {
  auto repo = test::make_repo_with_commit();
  std::string tree = test::rev_parse(repo.path(), "HEAD^{tree}");
  EXPECT_EQ(resolve_commit(repo.path(), " \t").error(), "Commit must not be empty.");
  EXPECT_TRUE(resolve_commit(repo.path(), tree)
                  .error()
                  .starts_with("Could not find commit: Git command failed: error: "));
  for (const char* revision : {"no-such-name", "--output=x", "-h"}) {
    SCOPED_TRACE(revision);
    EXPECT_EQ(resolve_commit(repo.path(), revision).error(),
              "Could not find commit: Git command failed: unknown error");
  }
  EXPECT_FALSE(test::path_exists(repo.join("x^{commit}")));
}

TEST(GitRefExists, AnswersTrueFalseOrAnError) {
  auto repo = test::make_repo_with_commit();
  EXPECT_EQ(git_ref_exists(repo.path(), "refs/heads/main").value(), true);
  EXPECT_EQ(git_ref_exists(repo.path(), "refs/heads/other").value(), false);
  TempDir outside;
  auto error = git_ref_exists(outside.path(), "refs/heads/main");
  ASSERT_FALSE(error.has_value());
  EXPECT_TRUE(error.error().starts_with("Could not verify Git ref: fatal: not a git repository"))
      << error.error();
}

TEST(ReadRefPresence, ExactNamesOnlyAndWhereHeadIs) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"branch", "topic/deep"});
  test::run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/main", "HEAD"});
  // "topic" and "refs/remotes/origin" match refs below them, "ma*" matches
  // main as a pattern: none of them is a ref of that name.
  auto found = read_ref_presence(
      repo.path(), {"refs/heads/main", "refs/heads/topic/deep", "refs/heads/topic",
                    "refs/remotes/origin", "refs/heads/ma*", "refs/remotes/origin/main"});
  ASSERT_TRUE(found) << found.error();
  std::vector<std::pair<bool, bool>> answers;
  for (const RefPresence& ref : *found) answers.emplace_back(ref.exists, ref.head);
  EXPECT_EQ(answers, (std::vector<std::pair<bool, bool>>{{true, true},
                                                         {true, false},
                                                         {false, false},
                                                         {false, false},
                                                         {false, false},
                                                         {true, false}}));
  TempDir outside;
  auto error = read_ref_presence(outside.path(), {"refs/heads/main"});
  ASSERT_FALSE(error.has_value());
  EXPECT_TRUE(error.error().starts_with("Could not verify Git ref: fatal: not a git repository"))
      << error.error();
}

TEST(GitPathExists, SeesAStoppedMergeAndNeverFails) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"checkout", "--quiet", "-b", "side"});
  test::commit_file(repo.path(), "README.md", "side\n");
  test::run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  test::commit_file(repo.path(), "README.md", "main\n");
  EXPECT_FALSE(git_path_exists(repo.path(), "MERGE_HEAD"));
  test::try_git_in(repo.path(), {"merge", "side"});
  EXPECT_TRUE(git_path_exists(repo.path(), "MERGE_HEAD"));
  TempDir outside;
  EXPECT_FALSE(git_path_exists(outside.path(), "MERGE_HEAD"));
}

TEST(GitConfigValue, AnswersTheLastNonBlankValue) {
  auto repo = test::make_repo();
  test::run_git_in(repo.path(), {"config", "quarn.blank", "  "});
  test::run_git_in(repo.path(), {"config", "--add", "quarn.multi", "first"});
  test::run_git_in(repo.path(), {"config", "--add", "quarn.multi", " last "});
  EXPECT_EQ(git_config_value(repo.path(), "quarn.unset"), std::nullopt);
  EXPECT_EQ(git_config_value(repo.path(), "quarn.blank"), std::nullopt);
  EXPECT_EQ(git_config_value(repo.path(), "quarn.multi"), "last");
  EXPECT_EQ(git_config_value(repo.path(), "user.name"), "Quarn Test");
}

TEST(ResolveGitDir, LinkedWorktreeHasItsOwn) {
  auto repo = test::make_repo_with_commit();
  EXPECT_EQ(resolve_git_dir(repo.path()).value(), repo.join(".git"));
  TempDir parent;
  test::run_git_in(repo.path(), {"worktree", "add", "--quiet", parent.join("wt")});
  EXPECT_EQ(resolve_git_dir(parent.join("wt")).value(), repo.join(".git/worktrees/wt"));
  TempDir outside;
  EXPECT_TRUE(resolve_git_dir(outside.path()).error().starts_with("Git command failed: "));
}

TEST(IsAncestorCommit, Answers) {
  auto repo = test::make_repo_with_commit();
  std::string first = test::rev_parse(repo.path());
  std::string second = test::commit_file(repo.path(), "b.txt", "b\n");
  EXPECT_TRUE(is_ancestor_commit(repo.path(), first, first));
  EXPECT_TRUE(is_ancestor_commit(repo.path(), first, second));
  EXPECT_FALSE(is_ancestor_commit(repo.path(), second, first));
  EXPECT_FALSE(is_ancestor_commit(repo.path(), "no-such", second));
}

TEST(TrimGitUrlSuffix, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {" https://host/org/repo.git/ ", "https://host/org/repo"},
      {"https://host/org/repo.git.git", "https://host/org/repo"},
      {"https://host/org/repo.GIT", "https://host/org/repo.GIT"},
      {"https://host/org/repo///", "https://host/org/repo"},
      {"/srv/repo.git/.git", "/srv/repo.git/"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(trim_git_url_suffix(input), expected) << input;
  }
}

}  // namespace
}  // namespace quarn
