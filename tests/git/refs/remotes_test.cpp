#include "git/refs/remotes.h"

#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/quarn_invoke.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

using test::invoke_quarn;
using test::run_git_in;

Json remote(const std::string& name, const std::string& fetch, const std::string& push) {
  return Json(GitRemote{name, fetch, push});
}

TEST(ParseRemoteList, OneRecordPerRemote) {
  const std::string output =
      "nourl\t\n"
      "origin\thttps://h/a.git (fetch)\n"
      "origin\thttps://h/a.git (push)\n"
      "origin\thttps://second/b (push)\n"
      "p\t\r\n"
      "p\tssh://only/x (push)\n"
      "sp\thttps://h/a b (fetch) (fetch)\n"
      "sp\thttps://h/a b (fetch) (push)\n"
      "\n"
      "e\t (fetch)\n"
      "e\t (push)";
  const std::vector<GitRemote> expected{
      {"nourl", "nourl", "nourl"},
      {"origin", "https://h/a.git", "https://h/a.git"},
      {"p", "p", "ssh://only/x"},
      {"sp", "https://h/a b (fetch)", "https://h/a b (fetch)"},
      {"e", "", ""},
  };
  EXPECT_EQ(parse_remote_list(output), expected);
  EXPECT_TRUE(parse_remote_list("").empty());
}

TEST(MaskUrlPassword, KeepsTheUserName) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"https://alice:s3cret@host/r.git", "https://alice:***@host/r.git"},
      {"https://alice:p@ss@host:8443/r", "https://alice:***@host:8443/r"},
      {"https://alice@host/r", "https://alice@host/r"},
      {"https://ghp_0123456789abcdefABCDEF0123456789abcd@host/r", "https://***@host/r"},
      {"HTTP://glpat-abcdefgh@host/r", "HTTP://***@host/r"},
      {"https://0f3a9c1e2b4d5f60718293a4b5c6d7e8f9a0b1c2@host/r", "https://***@host/r"},
      {"https://my-org@dev.azure.com/my-org/p", "https://my-org@dev.azure.com/my-org/p"},
      {"ssh://git@host/r", "ssh://git@host/r"},
      {"https://alice:@host/r", "https://alice:@host/r"},
      {"https://host/r?x=a:b@c", "https://host/r?x=a:b@c"},
      {"git@host:owner/r.git", "git@host:owner/r.git"},
      {"/srv/r", "/srv/r"},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_url_password(c.url), c.expected) << c.url;
}

TEST(RemoteCommands, AddUpdateRemoveAndList) {
  auto repo = test::make_repo_with_commit();
  const std::string path = repo.path();
  EXPECT_EQ(invoke_quarn("list_remotes", {{"path", path}}).value(), Json::array());

  auto added = invoke_quarn(
      "add_remote",
      {{"path", path}, {"name", " origin "}, {"url", " https://alice:s3cret@host/r.git\n"}});
  EXPECT_EQ(added.value(), Json::array({remote("origin", "https://alice:***@host/r.git",
                                               "https://alice:***@host/r.git")}));
  EXPECT_EQ(test::run_git_in(path, {"remote", "get-url", "origin"}),
            "https://alice:s3cret@host/r.git\n");
  // The name is checked before the URL.
  EXPECT_EQ(invoke_quarn("add_remote", {{"path", path}, {"name", "origin"}, {"url", ""}}).error(),
            "Remote 'origin' already exists.");
  EXPECT_EQ(invoke_quarn("add_remote", {{"path", path}, {"name", "origin"}, {"url", "/srv/other"}})
                .error(),
            "Remote 'origin' already exists.");
  EXPECT_EQ(test::run_git_in(path, {"remote", "get-url", "origin"}),
            "https://alice:s3cret@host/r.git\n");
  EXPECT_EQ(invoke_quarn("add_remote", {{"path", path}, {"name", "b"}, {"url", " "}}).error(),
            "Remote URL must not be empty.");
  EXPECT_EQ(invoke_quarn("add_remote", {{"path", path}, {"name", "b"}, {"url", "ext::sh"}}).error(),
            "Remote URL uses an unsupported transport.");

  EXPECT_EQ(
      invoke_quarn("update_remote", {{"path", path}, {"name", "nope"}, {"url", "/srv/x"}}).error(),
      "Remote 'nope' was not found.");
  run_git_in(path, {"config", "remote.origin.pushurl", "ssh://git@host/r.git"});
  auto updated =
      invoke_quarn("update_remote", {{"path", path}, {"name", "origin"}, {"url", "/srv/new"}});
  EXPECT_EQ(updated.value(), Json::array({remote("origin", "/srv/new", "ssh://git@host/r.git")}));

  auto removed =
      test::run_quarn_invoke("remove_remote", R"({"path":")" + path + R"(","name":"origin"})");
  EXPECT_EQ(removed.exit_code, 0) << removed.err;
  EXPECT_EQ(removed.out, "[]");
  EXPECT_NE(removed.err.find("[INFO] [quarn::remote] remove_remote completed; remaining=[]"),
            std::string::npos)
      << removed.err;
}

// The interface edits remotes from the masked list: what comes back masked
// keeps the stored secret, and "***" never becomes a password.
TEST(RemoteCommands, MaskedUrlsComingBackKeepTheStoredSecret) {
  auto repo = test::make_repo_with_commit();
  const std::string path = repo.path();
  const std::string token = "ghp_0123456789abcdefABCDEF0123456789abcd";
  struct Case {
    const char* name;
    std::string stored;
  } cases[] = {{"password", "https://alice:s3cret@host/r.git"},
               {"token", "https://" + token + "@host/r.git"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_git_in(path, {"remote", "add", c.name, c.stored});
    Json listed = invoke_quarn("list_remotes", {{"path", path}}).value();
    std::string shown = listed.back()["fetch_url"].get<std::string>();
    EXPECT_EQ(shown.find(c.name == std::string("token") ? token : "s3cret"), std::string::npos);
    EXPECT_EQ(invoke_quarn("get_remote_url", {{"path", path}, {"remote", c.name}}).value(), shown);

    ASSERT_TRUE(invoke_quarn("update_remote", {{"path", path}, {"name", c.name}, {"url", shown}})
                    .has_value());
    EXPECT_EQ(run_git_in(path, {"config", "remote." + std::string(c.name) + ".url"}),
              c.stored + "\n");
    // The mask moved to another address, or a new remote: refused, nothing written.
    std::string elsewhere = shown;
    elsewhere.replace(elsewhere.find("host"), 4, "other");
    const std::string refused =
        "The remote URL holds a hidden password (***). Enter the password again or remove it "
        "from the URL.";
    EXPECT_EQ(invoke_quarn("update_remote", {{"path", path}, {"name", c.name}, {"url", elsewhere}})
                  .error(),
              refused);
    EXPECT_EQ(
        invoke_quarn("add_remote", {{"path", path}, {"name", "copy"}, {"url", shown}}).error(),
        refused);
    EXPECT_EQ(run_git_in(path, {"config", "remote." + std::string(c.name) + ".url"}),
              c.stored + "\n");
    EXPECT_EQ(test::try_git_in(path, {"config", "remote.copy.url"}).first, 1);
  }
}

TEST(RemoteCommands, RemoveMissingRemoteLogsTheFailure) {
  auto repo = test::make_repo_with_commit();
  auto result = test::run_quarn_invoke("remove_remote",
                                       R"({"path":")" + repo.path() + R"(","name":"ghost\""})");
  EXPECT_EQ(result.exit_code, 1);
  const std::string& err = result.err;
  EXPECT_NE(err.find("remove_remote invoked: path=\"" + repo.path() + "\", name=\"ghost\\\"\""),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("remove_remote resolved repository: " + repo.path()), std::string::npos);
  EXPECT_EQ(err.find("remove_remote validated remote"), std::string::npos);
  EXPECT_NE(
      err.find("[ERROR] [quarn::remote] remove_remote failed: Remote 'ghost\"' was not found."),
      std::string::npos)
      << err;
}

TEST(RemoteCommands, ListRunsGitAFixedNumberOfTimes) {
  auto repo = test::make_repo_with_commit();
  for (const char* name : {"a", "b", "c", "d"}) {
    run_git_in(repo.path(), {"remote", "add", name, std::string("/srv/") + name});
  }
  test::TempDir log;
  std::string exec_path = test::run_git_in(repo.path(), {"--exec-path"});
  exec_path.pop_back();
  test::StandInProgram git(
      "git", "echo run >> '" + log.join("runs") + "'\nexec '" + exec_path + "/git' \"$@\"\n",
      {.first_on_path = true});
  auto listed = invoke_quarn("list_remotes", {{"path", repo.path()}});
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->size(), 4u);
  EXPECT_EQ((*listed)[3], remote("d", "/srv/d", "/srv/d"));
  EXPECT_EQ(test::read_file(log.join("runs")), "run\nrun\n");
}

TEST(GetRemoteUrl, ChoosesAndFallsBack) {
  auto repo = test::make_repo_with_commit();
  const std::string path = repo.path();
  EXPECT_EQ(invoke_quarn("get_remote_url", {{"path", path}}).value(), Json(nullptr));
  run_git_in(path, {"remote", "add", "backup", "https://bob:pw@host/backup"});
  run_git_in(path, {"remote", "add", "origin", "/srv/origin"});
  run_git_in(path, {"config", "remote.origin.pushurl", "/srv/origin-push"});
  // No upstream: origin; its push URL on request.
  EXPECT_EQ(invoke_quarn("get_remote_url", {{"path", path}, {"remote", "  "}}).value(),
            "/srv/origin");
  EXPECT_EQ(invoke_quarn("get_remote_url", {{"path", path}, {"push", true}}).value(),
            "/srv/origin-push");
  EXPECT_EQ(invoke_quarn("get_remote_url", {{"path", path}, {"remote", "backup"}}).value(),
            "https://bob:***@host/backup");
  EXPECT_EQ(invoke_quarn("get_remote_url", {{"path", path}, {"remote", "gone"}}).error(),
            "Remote 'gone' was not found.");
  // An upstream in the same repository has no URL: the first remote answers.
  run_git_in(path, {"config", "branch.main.remote", "."});
  EXPECT_EQ(invoke_quarn("get_remote_url", {{"path", path}}).value(),
            "https://bob:***@host/backup");
}

}  // namespace
}  // namespace quarn
