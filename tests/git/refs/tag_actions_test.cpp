/*
 * Covers creating, deleting and pushing tags, mostly by direct calls and at the end through the
 * command dispatcher. Each call gives a value or an error text: creating and deleting answer the
 * tag list as it stands afterwards, while a push reports just success, which the dispatcher
 * renders as JSON null. The tests prepare their repositories with plain git and read refs back the
 * same way, so a result is checked against the repository and not only against the answer. Pushes
 * go to local bare repositories, or to an HTTP server with a login where credentials matter.
 */
#include "git/refs/tag_actions.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/git_http_server.h"

namespace quarn {
namespace {

using test::rev_parse;
using test::run_git_in;
using test::try_git_in;

// The full ref path with --verify keeps a branch of the same name from counting as the tag. The
// exit status alone gives the answer.
bool tag_exists(const std::string& dir, const std::string& name) {
  return try_git_in(dir, {"show-ref", "--verify", "--quiet", "refs/tags/" + name}).first == 0;
}

TEST(TagNames, ChecksInOrder) {
  auto repo = test::make_repo_with_commit();
  run_git_in(repo.path(), {"tag", "v1"});
  // An existing name is reported before a bad target.
  const std::vector<std::pair<std::string, std::string>> cases{
      {" ", "Tag name must not be empty."},
      {"a..b", "Invalid tag name: Unknown error"},
      {"with space", "Invalid tag name: Unknown error"},
      {"-d", "Invalid tag name: a tag name must not start with '-'."},
      {"--list", "Invalid tag name: a tag name must not start with '-'."},
      {" v1 ", "Tag 'v1' already exists."},
  };
  // The unresolvable target goes along with each name, so the expected messages also show that the
  // name checks finish before the commit is looked up.
  for (const auto& [name, message] : cases) {
    EXPECT_EQ(create_tag(repo.path(), name, "no-such", std::nullopt).error(), message) << name;
  }
  EXPECT_EQ(delete_tag(repo.path(), " v2 ").error(), "Tag 'v2' was not found.");
  EXPECT_EQ(delete_tag(repo.path(), "-d").error(),
            "Invalid tag name: a tag name must not start with '-'.");
  // The name comes back trimmed, so callers can go on with "v1" where the user typed blanks around
  // it.
  EXPECT_EQ(require_existing_tag(repo.path(), "\tv1\n").value(), "v1");
  // None of the refused calls above may have added or removed a tag.
  EXPECT_EQ(run_git_in(repo.path(), {"tag", "--list"}), "v1\n");
}

TEST(CreateTag, LightweightAndAnnotated) {
  auto repo = test::make_repo_with_commit();
  // Two commits are needed to tell a tag on the default target, the newer one, from a tag on a
  // named target.
  std::string first = rev_parse(repo.path());
  test::commit_file(repo.path(), "b.txt", "b\n");
  std::string head = rev_parse(repo.path());

  // No target means HEAD, and a message of blanks counts as none, which makes the tag lightweight.
  auto light = create_tag(repo.path(), " light ", std::nullopt, "   ");
  ASSERT_TRUE(light) << light.error();
  ASSERT_FALSE(light->empty());
  EXPECT_EQ(light->front().name, "light");
  EXPECT_FALSE(light->front().annotated);
  EXPECT_EQ(light->front().hash, head);

  // An abbreviated hash with blanks around it is accepted as target, and the message is trimmed to
  // "Release" before it is stored.
  auto annotated = create_tag(repo.path(), "rel", " " + first.substr(0, 7) + " ", "\n Release \n");
  ASSERT_TRUE(annotated) << annotated.error();
  // Two tags exist by now, so the new one is looked up by name without relying on the order of the
  // list.
  auto rel = std::find_if(annotated->begin(), annotated->end(),
                          [](const GitTag& tag) { return tag.name == "rel"; });
  ASSERT_NE(rel, annotated->end());
  EXPECT_TRUE(rel->annotated);
  // For an annotated tag the list carries the hash of the tagged commit, not that of the tag
  // object.
  EXPECT_EQ(rel->hash, first);
  EXPECT_EQ(rel->message, "Release");
  // The first newline ends the stored message, the second is added by git after each listed entry.
  EXPECT_EQ(run_git_in(repo.path(), {"tag", "-l", "--format=%(contents)", "rel"}), "Release\n\n");

  // A target naming an annotated tag tags that tag's commit.
  ASSERT_TRUE(create_tag(repo.path(), "again", "rel", std::nullopt));
  EXPECT_EQ(rev_parse(repo.path(), "again"), first);

  EXPECT_TRUE(create_tag(repo.path(), "x", "no-such", std::nullopt)
                  .error()
                  .starts_with("Could not find commit: "));
  // A target that cannot be resolved must leave no tag behind.
  EXPECT_FALSE(tag_exists(repo.path(), "x"));
}

TEST(CreateTag, RepositoryWithoutCommits) {
  auto repo = test::make_repo();
  // The blank target falls back to HEAD, which names no commit yet, so the error is the same as
  // for an unknown target.
  EXPECT_TRUE(create_tag(repo.path(), "v1", "  ", std::nullopt)
                  .error()
                  .starts_with("Could not find commit: "));
}

TEST(DeleteTag, DeletesAndAnswersTheList) {
  auto repo = test::make_repo_with_commit();
  run_git_in(repo.path(), {"tag", "keep"});
  // The tag to delete is annotated while the remaining one is lightweight; the answer must list
  // just the latter.
  run_git_in(repo.path(), {"tag", "-a", "-m", "m", "drop"});
  auto tags = delete_tag(repo.path(), " drop ");
  ASSERT_TRUE(tags) << tags.error();
  ASSERT_EQ(tags->size(), 1u);
  EXPECT_EQ(tags->front().name, "keep");
}

TEST(PushTag, ChoosesTheRemote) {
  auto repo = test::make_repo_with_commit();
  run_git_in(repo.path(), {"tag", "v1"});
  EXPECT_EQ(push_tag(repo.path(), "v1", std::nullopt).error(),
            "This branch has no upstream and no remote is configured.");
  // There is still no remote at this point, so this message shows that the tag is checked before a
  // remote is chosen.
  EXPECT_EQ(push_tag(repo.path(), "v2", std::nullopt).error(), "Tag 'v2' was not found.");

  auto upstream = test::make_bare_repo();
  auto fork = test::make_bare_repo();
  run_git_in(repo.path(), {"remote", "add", "upstream", upstream.path()});
  run_git_in(repo.path(), {"remote", "add", "fork", fork.path()});
  // Without an upstream or an origin, the first remote that git lists is used. The test reads that
  // order from git: output beginning with "fork" selects the fork's path, otherwise upstream's.
  std::string first_listed =
      run_git_in(repo.path(), {"remote"}).substr(0, 4) == "fork" ? fork.path() : upstream.path();
  ASSERT_TRUE(push_tag(repo.path(), " v1 ", std::nullopt));
  EXPECT_TRUE(tag_exists(first_listed, "v1"));

  auto origin = test::make_bare_repo();
  run_git_in(repo.path(), {"remote", "add", "origin", origin.path()});
  // As soon as a remote called origin exists, it wins over the ones listed earlier.
  ASSERT_TRUE(push_tag(repo.path(), "v1", std::nullopt));
  EXPECT_EQ(rev_parse(origin.path(), "refs/tags/v1"), rev_parse(repo.path(), "v1"));

  // Never forced: a tag the remote has elsewhere is git's refusal.
  test::commit_file(repo.path(), "b.txt", "b\n");
  // Moves the local tag to the new commit, while origin still has it on the old one.
  run_git_in(repo.path(), {"tag", "-f", "v1"});
  auto refused = push_tag(repo.path(), "v1", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Git command failed: ")) << refused.error();
  // The two sides must still differ, since the refused push may not move the remote's tag.
  EXPECT_NE(rev_parse(origin.path(), "refs/tags/v1"), rev_parse(repo.path(), "v1"));
}

// A bare repository behind an HTTP server with a login, and a local repository with one tag to
// push. remotes_ is declared before server_ because the server is built from its path.
class PushTagOverHttp : public ::testing::Test {
 protected:
  PushTagOverHttp() : server_(remotes_.path(), "alice", "s3cret") {
    run_git_in(remotes_.path(), {"init", "--quiet", "--bare", "remote.git"});
    run_git_in(remotes_.path(), {"-C", "remote.git", "config", "http.receivepack", "true"});
    run_git_in(local_.path(), {"remote", "add", "origin", server_.url("remote.git")});
    run_git_in(local_.path(), {"tag", "v1"});
  }
  test::TempDir remotes_;
  test::TestRepo local_ = test::make_repo_with_commit();
  test::GitHttpServer server_;
};

TEST_F(PushTagOverHttp, RefusedOrMissingCredentialsAskForCredentials) {
  // A first push to a private remote sends none, and must still ask.
  struct Case {
    const char* name;
    std::optional<GitCredentials> credentials;
  } cases[] = {
      {"no_credentials", std::nullopt},
      {"empty_credentials_count_as_none", GitCredentials{"", ""}},
      {"wrong_password", GitCredentials{"alice", "wrong"}},
  };
  for (const Case& c : cases) {
    auto refused = push_tag(local_.path(), "v1", c.credentials);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_TRUE(refused.error().starts_with("AUTH_FAILED:")) << c.name << ": " << refused.error();
  }

  test::CommandHarness harness;
  // Sent through the dispatcher, where the credentials are separate fields: a user name without a
  // password must also end in a request for credentials.
  auto half =
      harness.call("push_tag", {{"path", local_.path()}, {"name", "v1"}, {"username", "alice"}});
  ASSERT_FALSE(half);
  EXPECT_TRUE(half.error().starts_with("AUTH_FAILED:")) << half.error();
  auto pushed = harness.call(
      "push_tag",
      {{"path", local_.path()}, {"name", "v1"}, {"username", "alice"}, {"password", "s3cret"}});
  ASSERT_TRUE(pushed) << pushed.error();
  EXPECT_EQ(*pushed, "null");
  // Looks into the served repository itself, since the "null" answer says nothing about where the
  // tag went.
  EXPECT_TRUE(tag_exists(remotes_.join("remote.git"), "v1"));
}

TEST(TagCommands, AnswerTheTagList) {
  auto repo = test::make_repo_with_commit();
  test::CommandHarness harness;
  auto created =
      harness.call("create_tag", {{"path", repo.path()}, {"name", "v1"}, {"message", nullptr}});
  ASSERT_TRUE(created) << created.error();
  // Only the beginning is compared, because the entry goes on with values such as the hash that
  // differ from run to run.
  EXPECT_TRUE(created->starts_with(R"([{"name":"v1",)")) << *created;
  EXPECT_EQ(harness.call("delete_tag", {{"path", repo.path()}, {"name", "v1"}}).value(), "[]");
}

}  // namespace
}  // namespace quarn
