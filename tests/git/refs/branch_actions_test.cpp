/*
 * Exercises creating, renaming, deleting and checking out branches and setting their upstream, on
 * real repositories. Successful calls to the first four are mostly checked through the status they
 * return, and git is asked separately where a ref, an upstream or a file must have changed or
 * stayed. Refusals are compared by text, which also fixes the order of the checks when two
 * arguments are wrong at once. Tests about remote-tracking branches share a clone fixture, and the
 * last test repeats the operations through the command table with JSON arguments.
 */
#include "git/refs/branch_actions.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::rev_parse;
using test::run_git_in;
using test::try_git_in;

// Asks for the full ref name with --verify, so a tag or a remote-tracking branch with the same
// short name does not count. The exit code is the whole answer.
bool branch_exists(const std::string& dir, const std::string& name) {
  return try_git_in(dir, {"show-ref", "--verify", "--quiet", "refs/heads/" + name}).first == 0;
}

// A clone of a bare remote that has the branches main and topic.
struct ClonedRepo {
  test::TestRepo remote = test::make_bare_repo();
  test::TestRepo local;
  // The push has to come before the clone, or the clone would have no origin/main and
  // origin/topic. A clone makes a local branch only for the remote's HEAD, so topic starts out as
  // origin/topic alone.
  ClonedRepo() {
    auto seed = test::make_repo_with_commit();
    run_git_in(seed.path(), {"branch", "topic"});
    run_git_in(seed.path(), {"push", "--quiet", remote.path(), "main", "topic"});
    local = test::clone_repo(remote.path());
  }
};

TEST(CreateBranch, StartsAtHeadOrAtTheResolvedCommit) {
  auto repo = test::make_repo_with_commit();
  std::string first = rev_parse(repo.path());
  run_git_in(repo.path(), {"tag", "v1"});
  test::commit_file(repo.path(), "b.txt", "b\n");
  std::string head = rev_parse(repo.path());
  // A start that is absent, empty or blank means HEAD. The tag v1 was set before the second
  // commit, so it and the eight-digit prefix both lead to the first one.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
      {std::nullopt, head},
      {"", head},
      {" \t", head},
      {" v1 ", first},
      {first.substr(0, 8), first}};
  int n = 0;
  for (const auto& [start, expected] : cases) {
    // create_branch also switches to the new branch, so without this step the HEAD used by one
    // case would depend on the case before it.
    run_git_in(repo.path(), {"checkout", "--quiet", "main"});
    std::string name = "b" + std::to_string(n++);
    auto status = create_branch(repo.path(), "  " + name + " ", start);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->current_branch, name);
    EXPECT_EQ(rev_parse(repo.path(), name), expected) << name;
  }
}

TEST(CreateBranch, RefusalsCreateNothing) {
  auto repo = test::make_repo_with_commit();
  // Both arguments are wrong here, and the answer shows that the name is judged before the start
  // is resolved.
  EXPECT_EQ(create_branch(repo.path(), "main", "no-such").error(), "Branch 'main' already exists.");
  EXPECT_EQ(create_branch(repo.path(), "new", "no-such").error(),
            "Could not find commit: Git command failed: unknown error");
  EXPECT_EQ(create_branch(repo.path(), " ", std::nullopt).error(),
            "Branch name must not be empty.");
  // The start is resolved before the branch is made, so a failed lookup leaves no ref behind.
  EXPECT_FALSE(branch_exists(repo.path(), "new"));
}

TEST(RenameBranch, CurrentBranchAndRefusals) {
  auto repo = test::make_repo_with_commit();
  run_git_in(repo.path(), {"branch", "other"});
  // Writing the ref directly gives a remote-tracking branch without needing a remote.
  run_git_in(repo.path(), {"update-ref", "refs/remotes/origin/remote-only", "HEAD"});
  // Renaming the branch that is checked out must carry HEAD along, so the status names trunk as
  // current.
  auto status = rename_branch(repo.path(), " main ", " trunk ");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->current_branch, "trunk");
  EXPECT_EQ(rename_branch(repo.path(), "trunk", "other").error(), "Branch 'other' already exists.");
  EXPECT_TRUE(branch_exists(repo.path(), "trunk"));
  EXPECT_EQ(rename_branch(repo.path(), "origin/remote-only", "x").error(),
            "Local branch 'origin/remote-only' was not found.");
  // The old name is judged first, and a name is never taken for the
  // branches below it.
  EXPECT_EQ(rename_branch(repo.path(), "missing", "other").error(),
            "Local branch 'missing' was not found.");
  EXPECT_EQ(rename_branch(repo.path(), "missing", "a..b").error(),
            "Local branch 'missing' was not found.");
  EXPECT_EQ(rename_branch(repo.path(), "trunk", "a..b").error(),
            "Invalid branch name: fatal: 'a..b' is not a valid branch name");
  // Renaming a branch to its own name gets no special treatment: the name is taken, so it is
  // refused.
  EXPECT_EQ(rename_branch(repo.path(), "trunk", "trunk").error(), "Branch 'trunk' already exists.");
  EXPECT_EQ(rename_branch(repo.path(), "origin", "x").error(),
            "Local branch 'origin' was not found.");
}

TEST(DeleteBranch, CurrentUnmergedAndDetached) {
  auto repo = test::make_repo_with_commit();
  // The commit added below exists only on topic, so topic is first the current branch and later,
  // seen from main, an unmerged one.
  run_git_in(repo.path(), {"checkout", "--quiet", "-b", "topic"});
  test::commit_file(repo.path(), "t.txt", "t\n");
  // Force lifts the check for unmerged commits but not the refusal to delete the current branch.
  for (bool force : {false, true}) {
    EXPECT_EQ(delete_branch(repo.path(), "topic", force).error(),
              "The current branch cannot be deleted.");
  }
  run_git_in(repo.path(), {"checkout", "--quiet", "main"});
  auto unmerged = delete_branch(repo.path(), "topic", false);
  ASSERT_FALSE(unmerged);
  EXPECT_TRUE(
      unmerged.error().starts_with("Git command failed: error: The branch 'topic' is not "
                                   "fully merged."))
      << unmerged.error();
  ASSERT_TRUE(delete_branch(repo.path(), " topic ", true));
  EXPECT_FALSE(branch_exists(repo.path(), "topic"));

  run_git_in(repo.path(), {"branch", "spare"});
  // With HEAD detached no branch is current, so even main may go. No force is needed because HEAD
  // still holds its commit, and spare remains as a branch.
  run_git_in(repo.path(), {"checkout", "--quiet", "--detach"});
  auto status = delete_branch(repo.path(), "main", false);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->current_branch, std::nullopt);
  EXPECT_FALSE(branch_exists(repo.path(), "main"));
}

TEST(CheckoutBranch, LocalAndRemoteTrackingBranches) {
  ClonedRepo repo;
  const std::string& dir = repo.local.path();
  // No local topic exists yet, so one is created with origin/topic as its upstream.
  auto tracking = checkout_branch(dir, " origin/topic ");
  ASSERT_TRUE(tracking) << tracking.error();
  EXPECT_EQ(tracking->current_branch, "topic");
  EXPECT_EQ(tracking->upstream, "origin/topic");

  // An existing local branch is taken as it is, upstream untouched.
  run_git_in(dir, {"checkout", "--quiet", "main"});
  // With the upstream removed, a checkout that set up tracking again would show in the status
  // below.
  run_git_in(dir, {"branch", "--unset-upstream", "topic"});
  auto existing = checkout_branch(dir, "origin/topic");
  ASSERT_TRUE(existing) << existing.error();
  EXPECT_EQ(existing->current_branch, "topic");
  EXPECT_EQ(existing->upstream, std::nullopt);

  // A local name wins over a remote-tracking branch of the same text.
  run_git_in(dir, {"branch", "origin/topic", "main"});
  auto local = checkout_branch(dir, "origin/topic");
  ASSERT_TRUE(local) << local.error();
  EXPECT_EQ(local->current_branch, "origin/topic");

  // A tag is not a branch, so checking it out detaches HEAD at the tagged commit and the status
  // has no current branch.
  run_git_in(dir, {"tag", "v1", "main"});
  auto detached = checkout_branch(dir, "v1");
  ASSERT_TRUE(detached) << detached.error();
  EXPECT_EQ(detached->current_branch, std::nullopt);
  EXPECT_EQ(rev_parse(dir), rev_parse(dir, "main"));
}

TEST(CheckoutBranch, NamesNeverActAsPathsOrOptions) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "src/a.txt", "a\n");
  run_git_in(repo.path(), {"add", "."});
  run_git_in(repo.path(), {"commit", "--quiet", "-m", "src"});
  test::write_file(repo.path(), "README.md", "changed\n");
  // The uncommitted edits are what is at stake: git checkout given a path such as "src" would
  // restore the file from the index and lose the change.
  test::write_file(repo.path(), "src/a.txt", "changed\n");
  // Names of existing files and directories reach git but are read as references only, so they
  // fail as invalid ones. A leading dash is refused with a separate text, since -f as an option
  // would throw local edits away.
  const std::vector<std::pair<std::string, std::string>> cases{
      {".", "Git command failed: fatal: invalid reference: ."},
      {"README.md", "Git command failed: fatal: invalid reference: README.md"},
      {" src ", "Git command failed: fatal: invalid reference: src"},
      {"-f", "Branch name must not start with '-'."},
      {"--orphan", "Branch name must not start with '-'."},
      {" \n", "Branch name must not be empty."},
  };
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(checkout_branch(repo.path(), name).error(), message) << name;
  }
  EXPECT_EQ(test::read_file(repo.join("README.md")), "changed\n");
  EXPECT_EQ(test::read_file(repo.join("src/a.txt")), "changed\n");
}

TEST(SetBranchUpstream, SetsAndRemoves) {
  ClonedRepo repo;
  const std::string& dir = repo.local.path();
  // With --no-track the branch starts without an upstream, so the one read back below can only
  // come from the call under test.
  run_git_in(dir, {"branch", "--quiet", "--no-track", "work"});
  auto set = set_branch_upstream(dir, " work ", " origin/topic ");
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(run_git_in(dir, {"rev-parse", "--abbrev-ref", "work@{u}"}), "origin/topic\n");

  // No value and a blank text both mean removal. The second pass finds no upstream left and must
  // still succeed, although git's own --unset-upstream fails in that case.
  for (const std::optional<std::string>& upstream : {std::optional<std::string>{}, {"  "}}) {
    ASSERT_TRUE(set_branch_upstream(dir, "work", upstream));
    EXPECT_NE(try_git_in(dir, {"rev-parse", "--abbrev-ref", "work@{u}"}).first, 0);
  }
  // The branch main exists locally, but an upstream has to be a remote-tracking branch.
  EXPECT_EQ(set_branch_upstream(dir, "work", "main").error(),
            "Remote branch 'main' was not found.");
  // Both names are wrong here; the branch is judged before the upstream.
  EXPECT_EQ(set_branch_upstream(dir, "origin/topic", "main").error(),
            "Local branch 'origin/topic' was not found.");
}

TEST(BranchCommands, AnswerThroughTheTable) {
  auto repo = test::make_repo_with_commit();
  test::CommandHarness harness;
  // The start point is left out, which is allowed and means HEAD. The new branch is then current,
  // so the delete that follows must fail.
  auto created = harness.call("create_branch", {{"path", repo.path()}, {"branch", "x"}});
  ASSERT_TRUE(created) << created.error();
  EXPECT_NE(created->find(R"("current_branch":"x")"), std::string::npos) << *created;
  EXPECT_EQ(harness.call("delete_branch", {{"path", repo.path()}, {"branch", "x"}}).error(),
            "The current branch cannot be deleted.");
  // Leaving x is what makes the later delete possible.
  EXPECT_EQ(harness.call("checkout_branch", {{"path", repo.path()}, {"branch", "main"}})
                    .value()
                    .find(R"("current_branch":"main")") != std::string::npos,
            true);
  // A null force is accepted and x sits on main's commit, so an unforced delete is enough.
  EXPECT_TRUE(
      harness.call("delete_branch", {{"path", repo.path()}, {"branch", "x"}, {"force", nullptr}}));
  EXPECT_EQ(harness.call("rename_branch", {{"path", repo.path()}, {"oldBranch", "main"}}).error(),
            "invalid args `newBranch` for command `rename_branch`: command rename_branch missing "
            "required key newBranch");
  EXPECT_TRUE(harness.call("set_branch_upstream",
                           {{"path", repo.path()}, {"branch", "main"}, {"upstream", nullptr}}));
}

}  // namespace
}  // namespace quarn
