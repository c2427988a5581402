#include "git/refs/remote_branches.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/quarn_invoke.h"

namespace quarn {
namespace {

using test::invoke_quarn;
using test::run_git_in;

// A bare remote with main, feature/a and feature/b, all fetched by `local`.
struct BranchRemote {
  test::TestRepo bare = test::make_bare_repo();
  test::TestRepo local = test::make_repo_with_commit();
  BranchRemote() {
    run_git_in(local.path(), {"remote", "add", "origin", bare.path()});
    run_git_in(local.path(),
               {"push", "--quiet", "origin", "main", "main:feature/a", "main:feature/b"});
    run_git_in(local.path(), {"fetch", "--quiet", "origin"});
  }
  bool on_remote(const std::string& branch) const {
    return test::try_git_in(bare.path(), {"rev-parse", "--verify", "refs/heads/" + branch}).first ==
           0;
  }
  bool tracked(const std::string& branch) const {
    return test::try_git_in(local.path(),
                            {"rev-parse", "--verify", "refs/remotes/origin/" + branch})
               .first == 0;
  }
};

TEST(ParseLsRemoteRefs, TakesTheTextAfterTheFirstTab) {
  EXPECT_EQ(parse_ls_remote_refs("abc\trefs/heads/a\r\nno tab here\ndef\trefs/heads/b \n"),
            (std::vector<std::string>{"refs/heads/a", "refs/heads/b"}));
}

TEST(AtomicPushUnsupported, AnyLetterCase) {
  EXPECT_TRUE(is_atomic_push_unsupported(
      "Git command failed: fatal: the receiving end does not support --atomic push"));
  EXPECT_TRUE(is_atomic_push_unsupported("Atomic Push Is Not Supported"));
  EXPECT_FALSE(is_atomic_push_unsupported("Git command failed: atomic transaction failed"));
}

TEST(DeleteRemoteBranches, DeletesWhatIsThereOnceAndPrunes) {
  BranchRemote remote;
  // feature/b vanished on the server since the last fetch.
  run_git_in(remote.bare.path(), {"update-ref", "-d", "refs/heads/feature/b"});
  Json status = invoke_quarn("delete_remote_branches",
                             {{"path", remote.local.path()},
                              {"remote", " origin "},
                              {"branches", {"feature/a", " feature/a ", "feature/b"}}})
                    .value();
  EXPECT_EQ(status["current_branch"], "main");
  EXPECT_FALSE(remote.on_remote("feature/a"));
  EXPECT_TRUE(remote.on_remote("main"));
  EXPECT_FALSE(remote.tracked("feature/a"));
  EXPECT_FALSE(remote.tracked("feature/b"));
}

TEST(DeleteRemoteBranches, RefusesBeforeTouchingTheRemote) {
  BranchRemote remote;
  const std::string path = remote.local.path();
  struct Case {
    const char* name;
    Json branches;
    std::string expected_prefix;
  } cases[] = {
      {"empty_list", Json::array(), "No remote branches were selected."},
      {"blank_name", {"feature/a", "  "}, "Invalid remote branch name."},
      {"option_after_valid_names", {"feature/a", "--exec=touch x"}, "Invalid remote branch name."},
      {"refused_by_git", {"feature/a", "bad..name"}, "Git command failed: "},
  };
  for (const Case& c : cases) {
    auto answer = invoke_quarn("delete_remote_branches",
                               {{"path", path}, {"remote", "origin"}, {"branches", c.branches}});
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_TRUE(answer.error().starts_with(c.expected_prefix)) << c.name << ": " << answer.error();
  }
  EXPECT_EQ(invoke_quarn("delete_remote_branch",
                         {{"path", path}, {"remote", "-u"}, {"branch", "feature/a"}})
                .error(),
            "Invalid remote name.");
  EXPECT_TRUE(remote.on_remote("feature/a"));
}

TEST(DeleteRemoteBranches, ServerWithoutAtomicPushGetsOneRegularPush) {
  BranchRemote remote;
  run_git_in(remote.bare.path(), {"config", "receive.advertiseAtomic", "false"});
  auto result = test::run_quarn_invoke(
      "delete_remote_branch",
      write_json(
          Json{{"path", remote.local.path()}, {"remote", "origin"}, {"branch", "feature/b"}}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("[WARN] [quarn::remote] remote origin does not support atomic "
                            "pushes; retrying branch-folder deletion as one regular push"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(remote.on_remote("feature/b"));
}

TEST(RenameRemoteBranch, MovesTheBranchAndItsTrackingRef) {
  BranchRemote remote;
  std::string commit = test::rev_parse(remote.local.path(), "origin/feature/a");
  Json status = invoke_quarn("rename_remote_branch", {{"path", remote.local.path()},
                                                      {"remote", "origin"},
                                                      {"oldBranch", " feature/a "},
                                                      {"newBranch", "feature/c"}})
                    .value();
  EXPECT_EQ(status["current_branch"], "main");
  EXPECT_FALSE(remote.on_remote("feature/a"));
  EXPECT_EQ(test::rev_parse(remote.bare.path(), "refs/heads/feature/c"), commit);
  EXPECT_FALSE(remote.tracked("feature/a"));
  EXPECT_EQ(test::rev_parse(remote.local.path(), "refs/remotes/origin/feature/c"), commit);
}

TEST(RenameRemoteBranch, ChecksAndLeasesRefuseWithoutChanges) {
  BranchRemote remote;
  const std::string path = remote.local.path();
  auto rename = [&](const std::string& from, const std::string& to) {
    return invoke_quarn(
        "rename_remote_branch",
        {{"path", path}, {"remote", "origin"}, {"oldBranch", from}, {"newBranch", to}});
  };
  EXPECT_EQ(rename("feature/a", " feature/a\t").error(),
            "The new remote branch name is unchanged.");
  EXPECT_EQ(rename("feature/x", "feature/y").error(),
            "Remote branch 'origin/feature/x' was not found.");
  EXPECT_EQ(rename("feature/a", "feature/b").error(),
            "Remote branch 'origin/feature/b' already exists.");
  EXPECT_EQ(rename("--delete", "feature/y").error(), "Invalid remote branch name.");
  EXPECT_EQ(rename("feature/a", "-f").error(), "Invalid remote branch name.");

  // Taken on the server only: the second lease refuses.
  auto other = test::clone_repo(remote.bare.path());
  run_git_in(other.path(), {"checkout", "--quiet", "feature/a"});
  test::commit_file(other.path(), "z.txt", "z\n");
  run_git_in(other.path(), {"push", "--quiet", "origin", "HEAD:refs/heads/feature/z"});
  auto taken = rename("feature/a", "feature/z");
  ASSERT_FALSE(taken.has_value());
  EXPECT_TRUE(taken.error().starts_with("Git command failed: ")) << taken.error();
  EXPECT_TRUE(remote.on_remote("feature/a"));

  // Somebody pushed to the old branch since the last fetch: the first lease refuses.
  std::string theirs = test::commit_file(other.path(), "x.txt", "x\n");
  run_git_in(other.path(), {"push", "--quiet", "origin", "HEAD:refs/heads/feature/a"});
  auto moved = rename("feature/a", "feature/c");
  ASSERT_FALSE(moved.has_value());
  EXPECT_TRUE(moved.error().starts_with("Git command failed: ")) << moved.error();
  EXPECT_EQ(test::rev_parse(remote.bare.path(), "refs/heads/feature/a"), theirs);
  EXPECT_FALSE(remote.on_remote("feature/c"));
  EXPECT_TRUE(remote.tracked("feature/a"));
}

}  // namespace
}  // namespace quarn
