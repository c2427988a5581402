/*
 * Runs real clones into temporary folders and checks the returned bundle, the files on disk, and
 * the errors and warnings. Most remotes are bare repositories filled by make_remote through a
 * throwaway seed, and clone_request builds the matching request. One fixture serves its remotes
 * over HTTP behind a password, to follow where credentials go and what is left behind afterwards.
 * The tests of large files are skipped when git-lfs is not installed.
 */
#include "git/repository/clone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "git/repository/lfs.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/git_http_server.h"

namespace quarn {
namespace {

// A bare remote on branch main holding the commits of a seed repository.
test::TestRepo make_remote(const std::function<void(const std::string& seed)>& fill) {
  // Only main and the tags are pushed, so whatever the callback adds must be committed on main or
  // tagged. The seed starts with one commit, which the tests' commit and file counts include.
  auto remote = test::make_bare_repo();
  auto seed = test::make_repo_with_commit();
  test::run_git_in(seed.path(), {"remote", "add", "origin", remote.path()});
  fill(seed.path());
  test::run_git_in(seed.path(), {"push", "--quiet", "--tags", "origin", "main"});
  return remote;
}

// Passing nullopt as the folder leaves the name to be inferred from the URL.
CloneRequest clone_request(std::string url, const test::TempDir& parent,
                           std::optional<std::string> folder) {
  CloneRequest request;
  request.remote_url = std::move(url);
  request.parent_path = parent.path();
  request.directory_name = std::move(folder);
  return request;
}

TEST(CloneRepository, LocalRemoteAnswersTheBundle) {
  auto remote = make_remote([](const std::string& seed) {
    test::commit_file(seed, "src/app.c", "int x;\n");
    test::run_git_in(seed, {"tag", "v1"});
  });
  test::TempDir parent;
  // The blanks around the URL and the folder name must be trimmed for the clone to land in "copy".
  // The remote has two commits, so the limit of 1 shows in the bundle.
  auto bundle = test::invoke_command("clone_repository", {{"remoteUrl", "  " + remote.path() + " "},
                                                          {"parentPath", parent.path()},
                                                          {"directoryName", " copy "},
                                                          {"commitLimit", 1}});
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ((*bundle)["status"]["repo_path"], parent.join("copy"));
  EXPECT_EQ((*bundle)["commits"].size(), 1u);
  EXPECT_EQ((*bundle)["tags"][0]["name"], "v1");
  EXPECT_EQ((*bundle)["files"].size(), 2u);
  EXPECT_TRUE((*bundle)["warning"].is_null());
  EXPECT_EQ(test::read_file(parent.join("copy/src/app.c")), "int x;\n");
}

TEST(CloneRepository, EmptyRemoteHasEmptyHistoryAndItsBranch) {
  auto remote = test::make_bare_repo();
  test::TempDir parent;
  CloneRequest request = clone_request(remote.path(), parent, "empty");
  auto bundle = clone_repository(request);
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_TRUE(bundle->commits.empty());
  // A branch without commits has no ref to list, yet the status below still names it.
  EXPECT_TRUE(bundle->branches.empty());
  EXPECT_FALSE(bundle->warning);
  // The branch without commits, with the upstream its first push will make.
  Json status = test::invoke_command("get_status", {{"path", parent.join("empty")}}).value();
  EXPECT_EQ(status["current_branch"], "main");
  EXPECT_EQ(status["upstream"], "origin/main");
  EXPECT_EQ(bundle->status.current_branch, "main");
}

// A user who allows every transport (protocol.allow=always): an address that
// a hosting service's list or a repository chose still never starts a
// program, whichever way it reaches git.
TEST(CloneRepository, CommandTransportsNeverRun) {
  test::TempDir parent;
  // The command would create this file if it ever ran. Its absence is checked at the end, after
  // every attempt.
  const std::string marker = parent.join("ran");
  // In an ext:: address "% " stands for a blank inside one argument, so the shell receives "touch"
  // and the path as a single command.
  const std::string command = "ext::sh -c touch% " + marker;
  test::GlobalConfig config("[protocol]\n\tallow = always\n[url \"" + command +
                            "\"]\n\tinsteadOf = hostile:\n");
  const std::string refused = "Remote URL must not use a command transport (ext:: or fd::).";
  // These two are refused by the check on the request itself, so the message is compared in full.
  // The later cases get past that check and end with git's own refusal, which is searched for
  // within a longer error.
  EXPECT_EQ(clone_repository(clone_request(command, parent, "typed")).error(), refused);
  EXPECT_EQ(clone_repository(clone_request("fd::0", parent, "fd")).error(), refused);

  // The user's alias makes git read "hostile:" as the command itself.
  auto aliased = clone_repository(clone_request("hostile:", parent, "aliased"));
  ASSERT_FALSE(aliased);
  EXPECT_NE(aliased.error().find("transport 'ext' not allowed"), std::string::npos)
      << aliased.error();
  {
    // Ranked above every setting by git: the clone takes the list without
    // the command transports.
    test::ScopedEnv env;
    env.set("GIT_ALLOW_PROTOCOL", "file:ext:fd");
    auto listed = clone_repository(clone_request("hostile:", parent, "listed"));
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().find("transport 'ext' not allowed"), std::string::npos)
        << listed.error();
  }

  // The remote's own address is an ordinary path; just the submodule recorded in it names the
  // command. The failure therefore comes from fetching the submodule. The recorded commit merely
  // has to be a valid id, as nothing is fetched from that address.
  auto remote = make_remote([&](const std::string& seed) {
    test::commit_submodule_record(seed, command, test::rev_parse(seed));
  });
  auto with_submodule = clone_repository(clone_request(remote.path(), parent, "withsub"));
  ASSERT_FALSE(with_submodule);
  EXPECT_NE(with_submodule.error().find("transport 'ext' not allowed"), std::string::npos)
      << with_submodule.error();
  EXPECT_FALSE(test::path_exists(marker));
}

TEST(CloneRepository, GitFailureAndExistingDestination) {
  test::TempDir parent;
  // No folder is given, so "missing" is inferred from "missing.git".
  CloneRequest request = clone_request(parent.join("missing.git"), parent, std::nullopt);
  auto failed = clone_repository(request);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Git clone failed: fatal: ")) << failed.error();

  // Fills the inferred destination. The same request now stops at the destination check and no
  // longer reports git's failure.
  test::write_file(parent.path(), "missing/file", "x");
  EXPECT_EQ(clone_repository(request).error(),
            "Clone destination already exists and is not empty.");
}

TEST(CloneRepository, DestinationLinkIsRefused) {
  auto remote =
      make_remote([](const std::string& seed) { test::commit_file(seed, "a.txt", "a\n"); });
  test::TempDir parent;
  test::TempDir elsewhere;
  // One link leads to an existing empty folder and the other to nothing. Following the links would
  // make both look like usable destinations, so the link itself has to be noticed.
  std::filesystem::create_directory_symlink(elsewhere.path(), parent.join("link"));
  std::filesystem::create_directory_symlink(elsewhere.join("missing"), parent.join("dangling"));
  for (const char* name : {"link", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(clone_repository(clone_request(remote.path(), parent, name)).error(),
              "Clone destination is a symbolic link. Choose another folder name.");
  }
  // Shows that nothing was written through either link.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(CloneRepository, SparsePathsLimitTheWorkingTree) {
  auto remote = make_remote([](const std::string& seed) {
    test::commit_file(seed, "docs/a.md", "a\n");
    test::commit_file(seed, "src/b.c", "b\n");
    test::commit_file(seed, "tools/c.sh", "c\n");
  });
  test::TempDir parent;
  CloneRequest request = clone_request(remote.path(), parent, "sparse");
  // A leading slash is refused even when a blank stands before it. The refusal leaves the
  // destination free, so the same request can be used again below with corrected paths.
  request.options.sparse_paths = {" /docs/ ", "/docs/", "/tools/"};
  auto bundle = clone_repository(request);
  ASSERT_FALSE(bundle);
  EXPECT_EQ(bundle.error(), "Sparse checkout paths must be relative to the repository.");

  request.options.sparse_paths = {"docs/", " docs/ ", "tools/"};
  bundle = clone_repository(request);
  ASSERT_TRUE(bundle) << bundle.error();
  std::vector<std::string> paths;
  for (const RepositoryFile& file : bundle->files) paths.push_back(file.path);
  // README.md from the seed's first commit is missing too: files at the top level are not added
  // unless a path covers them.
  EXPECT_EQ(paths, (std::vector<std::string>{"docs/a.md", "tools/c.sh"}));
  EXPECT_FALSE(test::path_exists(parent.join("sparse/src/b.c")));
  EXPECT_EQ(test::read_file(parent.join("sparse/.git/info/sparse-checkout")), "docs/\ntools/\n");
}

TEST(CloneRepository, SubmodulesAreCloned) {
  auto library =
      make_remote([](const std::string& seed) { test::commit_file(seed, "lib.c", "lib\n"); });
  test::ScopedEnv env;
  // Git refuses local paths for submodules by default. The setting has to be in place before the
  // remote is built, because "submodule add" needs it as much as the clone under test.
  env.set("GIT_CONFIG_COUNT", "1")
      .set("GIT_CONFIG_KEY_0", "protocol.file.allow")
      .set("GIT_CONFIG_VALUE_0", "always");
  auto remote = make_remote([&](const std::string& seed) {
    test::run_git_in(seed, {"submodule", "--quiet", "add", library.path(), "lib"});
    test::run_git_in(seed, {"commit", "--quiet", "-m", "submodule"});
  });
  test::TempDir parent;
  CloneRequest request = clone_request(remote.path(), parent, "withsub");
  auto bundle = clone_repository(request);
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ(test::read_file(parent.join("withsub/lib/lib.c")), "lib\n");
}

// A remote that needs credentials, served on 127.0.0.1.
class AuthenticatedClone : public ::testing::Test {
 protected:
  AuthenticatedClone() : server_(remotes_.path(), "alice", "s3cret p@ss") {
    test::run_git_in(remotes_.path(), {"init", "--quiet", "--bare", "-b", "main", "remote.git"});
    auto seed = test::make_repo_with_commit();
    test::run_git_in(seed.path(), {"push", "--quiet", remotes_.join("remote.git"), "main"});
    // Temporary files of the clone go to a folder of their own, where leftovers can be seen. It is
    // set after the seed has been made and pushed, so that work leaves nothing there.
    env_.set("TMPDIR", tmp_.path());
  }
  CloneRequest request(std::string folder) {
    return clone_request(server_.url("remote.git"), parent_, std::move(folder));
  }
  // Members are built in the order of declaration, and server_ takes the path of remotes_, so
  // remotes_ must stay above it. Destruction runs the other way, so the server goes before the
  // folder it serves.
  test::TempDir remotes_;
  test::TempDir parent_;
  test::TempDir tmp_;
  test::ScopedEnv env_;
  test::GitHttpServer server_;
};

// Each attempt uses a folder of its own, so what one leaves behind cannot affect the next.
TEST_F(AuthenticatedClone, RefusedMissingAndAcceptedCredentials) {
  auto without = clone_repository(request("a"));
  ASSERT_FALSE(without);
  EXPECT_TRUE(without.error().starts_with("AUTH_FAILED:")) << without.error();

  CloneRequest wrong = request("b");
  wrong.username = "alice";
  wrong.password = "wrong";
  auto refused = clone_repository(wrong);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("AUTH_FAILED:")) << refused.error();
  // The password that was tried must not appear in the message.
  EXPECT_EQ(refused.error().find("wrong"), std::string::npos);

  CloneRequest right = request("c");
  right.username = "alice";
  right.password = "s3cret p@ss";
  auto bundle = clone_repository(right);
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ(bundle->commits.size(), 1u);
  // Neither the failed attempts nor the successful one may leave a temporary file behind.
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
}

TEST_F(AuthenticatedClone, SubmoduleOnAnotherHostGetsNoCredentials) {
  // The submodule's remote lies in the same served folder, so the host name is the only thing that
  // sets its address apart from one that would get the credentials.
  test::run_git_in(remotes_.path(), {"init", "--quiet", "--bare", "-b", "main", "sub.git"});
  auto sub_seed = test::make_repo_with_commit();
  test::run_git_in(sub_seed.path(), {"push", "--quiet", remotes_.join("sub.git"), "main"});
  auto seed = test::clone_repo(remotes_.join("remote.git"));
  // Recorded by hand: adding it would need the credentials here.
  const std::string other_host = "http://localhost:" + std::to_string(server_.port()) + "/sub.git";
  // Replaces nothing in the first commit's history; the record is pushed as a further commit on
  // main.
  test::commit_submodule_record(seed.path(), other_host, test::rev_parse(sub_seed.path()));
  test::run_git_in(seed.path(), {"push", "--quiet", "origin", "main"});

  CloneRequest with = request("d");
  with.username = "alice";
  with.password = "s3cret p@ss";
  auto result = clone_repository(with);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("AUTH_FAILED:")) << result.error();
  // Git asking for a user name for the other host shows that the supplied one was withheld there,
  // although the main repository had accepted it.
  EXPECT_NE(result.error().find("could not read Username for 'http://localhost:"),
            std::string::npos)
      << result.error();
}

TEST_F(AuthenticatedClone, CredentialsReachTheHostOfAUrlAlias) {
  // The alias names the server by another name, so only the rewritten URL's
  // host matches what git asks for.
  test::GlobalConfig config("[url \"http://localhost:" + std::to_string(server_.port()) +
                            "/\"]\n\tinsteadOf = team:\n");
  CloneRequest aliased = clone_request("team:remote.git", parent_, "aliased");
  aliased.username = "alice";
  aliased.password = "s3cret p@ss";
  auto bundle = clone_repository(aliased);
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ(bundle->commits.size(), 1u);
  // Looks just for names with this prefix, so other temporary entries do not matter.
  EXPECT_TRUE(test::names_starting_with(tmp_.path(), "quarn-askpass-").empty());
}

TEST_F(AuthenticatedClone, RefusedLargeFileCredentialsAreSentOnceAndWarn) {
  if (!git_lfs_version()) GTEST_SKIP() << "git-lfs is not installed";
  auto seed = test::clone_repo(remotes_.join("remote.git"));
  test::commit_lfs_pointer(seed.path());
  test::run_git_in(seed.path(), {"push", "--quiet", "origin", "main"});
  // Git requests still succeed with the right password; large file requests are turned down, so
  // the clone itself works and the download after it fails.
  server_.refuse_large_files();

  // Without and with git-lfs installed in the user's configuration (which
  // downloads during the checkout unless told not to).
  const std::pair<const char*, std::string> setups[] = {
      {"plain", ""},
      {"lfs_installed",
       "[filter \"lfs\"]\n\tclean = git-lfs clean -- %f\n\tsmudge = git-lfs smudge -- %f\n"
       "\tprocess = git-lfs filter-process\n\trequired = true\n"},
  };
  for (const auto& [name, addition] : setups) {
    SCOPED_TRACE(name);
    // With the second setup the filter is marked as required, so a download failing during the
    // checkout would make the checkout fail instead of ending in a warning.
    test::GlobalConfig config(addition);
    // Both rounds share one server, so the count is compared with its value before this clone. A
    // rise of exactly one rules out a second attempt with the same refused credentials.
    int sent_before = server_.large_file_requests_with_credentials();
    CloneRequest with = request(name);
    with.username = "alice";
    with.password = "s3cret p@ss";
    auto bundle = clone_repository(with);
    ASSERT_TRUE(bundle) << bundle.error();
    ASSERT_TRUE(bundle->warning);
    EXPECT_TRUE(bundle->warning->starts_with(
        "Repository cloned, but Git LFS objects could not be downloaded automatically: "
        "AUTH_FAILED:"))
        << *bundle->warning;
    EXPECT_EQ(bundle->warning->find("s3cret"), std::string::npos);
    EXPECT_EQ(server_.large_file_requests_with_credentials(), sent_before + 1);
    EXPECT_EQ(bundle->commits.size(), 2u);
    EXPECT_TRUE(test::names_starting_with(tmp_.path(), "quarn-askpass-").empty());
  }
}

class LargeFileClone : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running.
    if (!git_lfs_version()) GTEST_SKIP() << "git-lfs is not installed";
  }
};

TEST_F(LargeFileClone, ObjectsAreDownloadedAfterTheClone) {
  auto remote = make_remote([](const std::string& seed) {
    // The filters and the tracking rule must exist before the file is added. Only then does git
    // store a pointer in the commit and keep the content as a large file object, which the push
    // uploads.
    test::run_git_in(seed, {"lfs", "install", "--local"});
    test::run_git_in(seed, {"lfs", "track", "*.bin"});
    test::write_file(seed, "data.bin", "large content\n");
    test::run_git_in(seed, {"add", ".gitattributes", "data.bin"});
    test::run_git_in(seed, {"commit", "--quiet", "-m", "large"});
  });
  test::TempDir parent;
  CloneRequest request = clone_request(remote.path(), parent, "large");
  auto bundle = clone_repository(request);
  ASSERT_TRUE(bundle) << bundle.error();
  // The message is evaluated only when the check fails, that is when a warning exists, so reading
  // it is valid there.
  EXPECT_FALSE(bundle->warning) << *bundle->warning;
  // The real content, not the pointer text, must be in the working tree.
  EXPECT_EQ(test::read_file(parent.join("large/data.bin")), "large content\n");
  EXPECT_NE(test::read_file(parent.join("large/.git/config")).find("[lfs]"), std::string::npos);
}

TEST_F(LargeFileClone, FailedDownloadBecomesTheWarning) {
  auto remote = make_remote([](const std::string& seed) {
    // A pointer whose object was never uploaded.
    test::commit_lfs_pointer(seed);
  });
  test::TempDir parent;
  auto bundle = test::invoke_command("clone_repository",
                                     {{"remoteUrl", remote.path()}, {"parentPath", parent.path()}});
  // The missing object does not fail the command: the clone is kept and the problem is reported
  // beside it.
  ASSERT_TRUE(bundle) << bundle.error();
  ASSERT_TRUE((*bundle)["warning"].is_string());
  EXPECT_TRUE((*bundle)["warning"].get<std::string>().starts_with(
      "Repository cloned, but Git LFS objects could not be downloaded automatically: Git LFS "
      "pull failed: "))
      << (*bundle)["warning"];
  EXPECT_EQ((*bundle)["commits"].size(), 2u);
}

}  // namespace
}  // namespace quarn
