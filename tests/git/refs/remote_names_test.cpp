#include "git/refs/remote_names.h"

#include <gtest/gtest.h>

#include "git/runner/network.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using test::run_git_in;

TEST(ValidateRemoteUrl, TransportsAndShape) {
  struct Case {
    const char* name;
    std::string url;
    std::expected<std::string, std::string> expected;
  } cases[] = {
      {"https_trimmed", " https://host/repo.git\n", "https://host/repo.git"},
      {"http", "http://127.0.0.1:8080/r", "http://127.0.0.1:8080/r"},
      {"ssh", "ssh://git@host:22/r.git", "ssh://git@host:22/r.git"},
      {"git_ssh_alias", "git+ssh://host/r", "git+ssh://host/r"},
      {"git_daemon", "git://host/r", "git://host/r"},
      {"file", "file:///srv/r.git", "file:///srv/r.git"},
      {"scp_like", "git@github.com:owner/repo.git", "git@github.com:owner/repo.git"},
      {"scp_like_without_user", "host:repo", "host:repo"},
      {"absolute_path", "/srv/git/repo.git", "/srv/git/repo.git"},
      {"relative_path", "../repo", "../repo"},
      {"blank_inside_kept", "/srv/my repo", "/srv/my repo"},
      {"empty", " \t\n", std::unexpected("Remote URL must not be empty.")},
      {"option", "  --upload-pack=x", std::unexpected("Remote URL contains invalid characters.")},
      {"nul_byte", std::string("/srv/a\0b", 8),
       std::unexpected("Remote URL contains invalid characters.")},
      // Remote helpers: "ext::" runs any command, "fd::" talks to open files.
      {"ext_helper", "ext::sh -c touch% /tmp/x",
       std::unexpected("Remote URL uses an unsupported transport.")},
      {"fd_helper", "fd::7", std::unexpected("Remote URL uses an unsupported transport.")},
      {"named_helper", "myhelper::https://host/r",
       std::unexpected("Remote URL uses an unsupported transport.")},
      {"other_scheme", "ftp://host/r",
       std::unexpected("Remote URL uses an unsupported transport.")},
      {"scheme_case_matters", "HTTPS://host/r",
       std::unexpected("Remote URL uses an unsupported transport.")},
  };
  for (const Case& c : cases) EXPECT_EQ(validate_remote_url(c.url), c.expected) << c.name;
}

TEST(CommandTransports, NamedByTheirPrefixInAnyCase) {
  for (const char* url : {"ext::sh -c x", "EXT::x", "fd::0", "Fd::1,2", "ext://h/x", "fd://3"})
    EXPECT_TRUE(names_command_transport(url)) << url;
  // A host named ext (scp form), a path holding the prefix, other helpers.
  for (const char* url : {"ext:repo.git", "https://h/ext::x", "/srv/fd::0", "extra::x", "file::x"})
    EXPECT_FALSE(names_command_transport(url)) << url;
}

TEST(ValidateRemoteName, ShapeThenExistence) {
  auto repo = test::make_repo_with_commit();
  run_git_in(repo.path(), {"remote", "add", "origin", "/srv/origin"});
  const std::string& root = repo.path();
  for (const char* name : {"", " \t", "-x", " --upload-pack=x", "a b",
                           "a\xC2\xA0"
                           "b"}) {
    EXPECT_EQ(validate_remote_name(root, name, true).error(), "Invalid remote name.") << name;
  }
  EXPECT_EQ(validate_remote_name(root, " origin\n", true).value(), "origin");
  EXPECT_EQ(validate_remote_name(root, "upstream", true).error(),
            "Remote 'upstream' was not found.");
  EXPECT_EQ(validate_remote_name(root, " origin ", false).error(),
            "Remote 'origin' already exists.");
  EXPECT_EQ(validate_remote_name(root, "upstream ", false).value(), "upstream");
}

TEST(RemoteLookups, UrlsAndFirstRemote) {
  auto repo = test::make_repo_with_commit();
  const std::string& root = repo.path();
  EXPECT_EQ(first_configured_remote(root), std::nullopt);
  run_git_in(root, {"remote", "add", "zeta", "/srv/zeta"});
  run_git_in(root, {"remote", "add", "alpha", "/srv/alpha"});
  run_git_in(root, {"config", "remote.alpha.pushurl", "ssh://host/alpha"});
  EXPECT_EQ(first_configured_remote(root), "alpha");
  EXPECT_EQ(get_remote_fetch_url(root, "alpha"), "/srv/alpha");
  EXPECT_EQ(get_remote_push_url(root, "alpha"), "ssh://host/alpha");
  EXPECT_EQ(get_remote_push_url(root, "zeta"), "/srv/zeta");
  EXPECT_EQ(get_remote_fetch_url(root, "missing"), std::nullopt);
}

// The one-run check a fetch makes answers exactly what the two separate
// lookups answer, over names git's pattern matching could confuse and
// remotes whose URL git has to resolve itself.
TEST(CheckNetworkRemote, AnswersAsTheSeparateLookups) {
  auto repo = test::make_repo_with_commit();
  const std::string& root = repo.path();
  run_git_in(root, {"remote", "add", "origin", "/srv/origin"});
  run_git_in(root, {"remote", "add", "aXb", "/srv/axb"});
  run_git_in(root, {"config", "remote.x[1].url", "/srv/x1"});
  run_git_in(root, {"config", "remote.fetchonly.fetch", "+refs/heads/*:refs/remotes/f/*"});
  run_git_in(root, {"config", "remote.blank.url", ""});
  run_git_in(root, {"config", "remote.two.url", "/srv/two-a"});
  run_git_in(root, {"config", "--add", "remote.two.url", "/srv/two-b"});
  const char* names[] = {"origin", " origin ", "a.b",     "aXb", "x[1]", "x1",    "fetchonly",
                         "blank",  "two",      "missing", "-x",  "a b",  "ORIGIN"};
  for (bool own_ssh : {false, true}) {
    if (own_ssh) run_git_in(root, {"config", "core.sshCommand", "ssh -i key"});
    for (const char* name : names) {
      NetworkRemote checked = check_network_remote(root, name);
      EXPECT_EQ(checked.name, validate_remote_name(root, name, true)) << name;
      if (checked.name) {
        EXPECT_EQ(checked.ssh, ssh_batch_mode_arguments(root)) << name;
      }
    }
    EXPECT_EQ(check_network_remote(root, "origin").ssh.empty(), own_ssh);
  }
}

}  // namespace
}  // namespace quarn
