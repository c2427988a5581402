// The notes sync with a remote behind Basic authentication on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "git/history/notes.h"
#include "support/git_fixture.h"
#include "support/git_http_server.h"

namespace quarn {
namespace {

using test::run_git_in;
using test::TempDir;

// GoogleTest builds this fixture anew for each test: an empty bare remote behind the server, and a
// local repository whose commit carries a note, so every push has something to send.
class NotesOverHttp : public ::testing::Test {
 protected:
  NotesOverHttp() : server_(remotes_.path(), "alice", "s3cret") {
    run_git_in(remotes_.path(), {"init", "--quiet", "--bare", "remote.git"});
    // git's HTTP backend takes pushes only from authenticated clients unless this setting is on;
    // with it, the push service does not depend on how the server reports the user.
    run_git_in(remotes_.path(), {"-C", "remote.git", "config", "http.receivepack", "true"});
    run_git_in(local_.path(), {"remote", "add", "origin", server_.url("remote.git")});
    head_ = test::rev_parse(local_.path());
    run_git_in(local_.path(), {"notes", "add", "-m", "over http", head_});
  }
  // Must stay above server_: members are built in declaration order and destroyed in reverse, so
  // the directory exists before the server receives its path and outlives it.
  TempDir remotes_;
  test::TestRepo local_ = test::make_repo_with_commit();
  test::GitHttpServer server_;
  std::string head_;
};

TEST_F(NotesOverHttp, PushAndFetchWithCredentials) {
  auto pushed = push_commit_notes_ref(local_.path(), "origin", "alice", "s3cret");
  ASSERT_TRUE(pushed.has_value()) << pushed.error();
  EXPECT_EQ(test::rev_parse(remotes_.join("remote.git"), "refs/notes/commits"),
            test::rev_parse(local_.path(), "refs/notes/commits"));

  // A separate repository, not a clone, without notes of its own: after the fetch its ref can
  // equal the local one without a merge.
  auto other = test::make_repo_with_commit();
  run_git_in(other.path(), {"remote", "add", "origin", server_.url("remote.git")});
  auto fetched = fetch_commit_notes_ref(other.path(), "origin", "alice", "s3cret");
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  EXPECT_EQ(test::rev_parse(other.path(), "refs/notes/commits"),
            test::rev_parse(local_.path(), "refs/notes/commits"));
}

TEST_F(NotesOverHttp, RefusedCredentialsAreMarked) {
  auto pushed = push_commit_notes_ref(local_.path(), "origin", "alice", "wrong");
  ASSERT_FALSE(pushed.has_value());
  EXPECT_TRUE(pushed.error().starts_with("AUTH_FAILED:")) << pushed.error();
  auto fetched = fetch_commit_notes_ref(local_.path(), "origin", "alice", "wrong");
  ASSERT_FALSE(fetched.has_value());
  EXPECT_TRUE(fetched.error().starts_with("AUTH_FAILED:")) << fetched.error();
  // rev-parse --verify exits non-zero for a missing ref, so this shows that the refused fetch
  // leaves no temporary sync ref behind.
  EXPECT_NE(
      test::try_git_in(local_.path(), {"rev-parse", "--verify", "refs/pelvark/notes-sync"}).first,
      0);
}

TEST_F(NotesOverHttp, WithoutUsableCredentialsTheRunIsPlain) {
  // Only one of the two, or both empty: no askpass, no AUTH_FAILED mark.
  struct Case {
    std::optional<std::string> username;
    std::optional<std::string> password;
  } cases[] = {{"alice", std::nullopt}, {std::nullopt, "s3cret"}, {"", ""}};
  for (const Case& c : cases) {
    // The server turns all three runs away, but the error keeps the general git prefix; two empty
    // strings count as no credentials.
    auto pushed = push_commit_notes_ref(local_.path(), "origin", c.username, c.password);
    ASSERT_FALSE(pushed.has_value());
    EXPECT_TRUE(pushed.error().starts_with("Git command failed: ")) << pushed.error();
  }
}

}  // namespace
}  // namespace quarn
