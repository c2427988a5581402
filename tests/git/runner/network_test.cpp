/*
 * Checks which credentials count as usable and how git runs that talk to a remote report failure.
 * A fake ssh first on PATH logs its arguments and refuses the login, so the tests see both the
 * command git would use and the error made from the refusal. A refused login gets the prefix
 * AUTH_FAILED:, while a failure of another kind keeps the ordinary git message.
 */
#include "git/runner/network.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/git_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::run_git_in;

TEST(UsableCredentials, BothGivenAndNotBothEmpty) {
  using Text = std::optional<std::string>;
  // Both values must be present, and one of them may be empty: a token with no username is usable,
  // while two empty texts are not.
  struct Case {
    Text username;
    Text password;
    bool usable;
  } cases[] = {
      {"alice", "s3cret", true},
      {"", "token", true},
      {"alice", "", true},
      {"", "", false},
      {"alice", std::nullopt, false},
      {std::nullopt, "x", false},
  };
  for (const Case& c : cases) {
    auto credentials = usable_credentials(c.username, c.password);
    EXPECT_EQ(credentials.has_value(), c.usable)
        << c.username.value_or("<none>") << "/" << c.password.value_or("<none>");
    // Never trimmed.
    if (credentials) {
      EXPECT_EQ(credentials->username, *c.username);
    }
  }
}

// An ssh on PATH that records its arguments and fails like a refused login.
class SshRemote : public ::testing::Test {
 protected:
  SshRemote() {
    env_.unset("GIT_SSH_COMMAND").unset("GIT_SSH");
    run_git_in(repo_.path(), {"remote", "add", "origin", "ssh://git@example.invalid/r.git"});
  }
  std::string calls() const { return test::read_file(log_.join("calls")); }
  test::TempDir log_;
  // The script embeds the path of the log, so log_ has to be declared, and thereby built, before
  // ssh_. Exit status 255 is what ssh itself uses for its own errors.
  test::StandInProgram ssh_{"ssh",
                            "echo \"$*\" >> '" + log_.join("calls") +
                                "'\necho 'Permission denied (publickey).' >&2\nexit 255",
                            {.first_on_path = true}};
  test::ScopedEnv env_;
  test::TestRepo repo_ = test::make_repo_with_commit();
};

TEST_F(SshRemote, BatchModeUnlessTheUserChoseAnSshCommand) {
  auto fetched =
      run_remote_git(repo_.path(), {"fetch", "--end-of-options", "origin"}, std::nullopt);
  ASSERT_FALSE(fetched.has_value());
  // Refused without credentials having been sent: the interface asks for them.
  EXPECT_TRUE(fetched.error().starts_with("AUTH_FAILED:")) << fetched.error();
  // In batch mode ssh fails at once instead of asking for a password that nobody could type.
  EXPECT_NE(calls().find("-o BatchMode=yes"), std::string::npos) << calls();

  auto with_credentials =
      run_remote_git(repo_.path(), {"fetch", "origin"}, GitCredentials{"alice", "s3cret"});
  ASSERT_FALSE(with_credentials.has_value());
  EXPECT_TRUE(with_credentials.error().starts_with("AUTH_FAILED:")) << with_credentials.error();

  test::write_file(log_.path(), "calls", "");
  run_git_in(repo_.path(), {"config", "core.sshCommand", "ssh -i key"});
  ASSERT_FALSE(run_remote_git(repo_.path(), {"fetch", "origin"}, std::nullopt).has_value());
  EXPECT_NE(calls().find("-i key"), std::string::npos) << calls();
  EXPECT_EQ(calls().find("BatchMode"), std::string::npos) << calls();

  test::write_file(log_.path(), "calls", "");
  // With the setting gone, the environment variable is the only choice left to respect.
  run_git_in(repo_.path(), {"config", "--unset", "core.sshCommand"});
  test::ScopedEnv own;
  own.set("GIT_SSH_COMMAND", "ssh -o Own=yes");
  ASSERT_FALSE(run_remote_git(repo_.path(), {"fetch", "origin"}, std::nullopt).has_value());
  EXPECT_NE(calls().find("Own=yes"), std::string::npos) << calls();
  EXPECT_EQ(calls().find("BatchMode"), std::string::npos) << calls();
}

TEST(RemoteRuns, FailuresFollowTheNetworkRule) {
  auto repo = test::make_repo_with_commit();
  // The remote is a local path that does not exist, so the fetch fails without any login being
  // involved.
  run_git_in(repo.path(), {"remote", "add", "origin", repo.join("missing")});
  auto failed = run_remote_git(repo.path(), {"fetch", "origin"}, std::nullopt);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("Git command failed: ")) << failed.error();
  // This variant returns the whole output with its exit status. "." makes the repository its own
  // remote, so no network is needed.
  auto output = run_remote_git_output(repo.path(), {"ls-remote", "--heads", "."}, std::nullopt);
  ASSERT_TRUE(output.has_value());
  EXPECT_TRUE(output->success());
  EXPECT_NE(output->stdout_bytes.find("refs/heads/main"), std::string::npos);
}

}  // namespace
}  // namespace quarn
