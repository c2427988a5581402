#include "git/repository/open_repository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

TEST(BundlePageSize, Table) {
  EXPECT_EQ(first_history_page_size(std::nullopt), 100u);
  EXPECT_EQ(first_history_page_size(0), 1u);
  EXPECT_EQ(first_history_page_size(1), 1u);
  EXPECT_EQ(first_history_page_size(499), 499u);
  EXPECT_EQ(first_history_page_size(500), 500u);
  EXPECT_EQ(first_history_page_size(10000), 500u);
}

TEST(LoadRepositoryBundle, NewRepositoryHasEmptyHistoryLists) {
  auto repo = test::make_repo();
  test::write_file(repo.path(), "draft.txt", "x");
  auto bundle = test::invoke_command("open_repository_bundle", {{"path", repo.path()}});
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ((*bundle)["branches"], Json::array());
  EXPECT_EQ((*bundle)["tags"], Json::array());
  EXPECT_EQ((*bundle)["stashes"], Json::array());
  EXPECT_EQ((*bundle)["commits"], Json::array());
  EXPECT_EQ((*bundle)["files"].dump(),
            R"([{"path":"draft.txt","tracked":false,"status":"untracked"}])");
  EXPECT_TRUE((*bundle)["warning"].is_null());
  std::vector<std::string> keys;
  for (const auto& [key, value] : bundle->items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"status", "branches", "tags", "stashes", "commits",
                                            "files", "warning"}));
}

TEST(LoadRepositoryBundle, WholeRepositoryFromASubdirectoryWithPageLimit) {
  auto repo = test::make_repo_with_commit();
  test::commit_file(repo.path(), "sub/a.txt", "a\n");
  test::commit_file(repo.path(), "sub/b.txt", "b\n");
  test::run_git_in(repo.path(), {"tag", "v1"});
  test::write_file(repo.path(), "sub/a.txt", "changed\n");
  test::run_git_in(repo.path(), {"stash", "push", "-m", "keep"});

  auto bundle = test::invoke_command("open_repository_bundle",
                                     {{"path", repo.join("sub")}, {"commitLimit", 2}});
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ((*bundle)["status"]["repo_path"], repo.path());
  EXPECT_EQ((*bundle)["branches"].size(), 1u);
  EXPECT_EQ((*bundle)["tags"][0]["name"], "v1");
  EXPECT_EQ((*bundle)["stashes"][0]["message"], "keep");
  EXPECT_EQ((*bundle)["commits"].size(), 2u);
  EXPECT_EQ((*bundle)["files"].size(), 3u);

  // Without the file list: everything else as before, the files empty.
  auto slim =
      test::invoke_command("open_repository_bundle",
                           {{"path", repo.join("sub")}, {"commitLimit", 2}, {"withFiles", false}});
  ASSERT_TRUE(slim) << slim.error();
  EXPECT_EQ((*slim)["files"], Json::array());
  EXPECT_EQ((*slim)["status"], (*bundle)["status"]);
  EXPECT_EQ((*slim)["commits"], (*bundle)["commits"]);
  EXPECT_EQ((*slim)["tags"], (*bundle)["tags"]);

  auto one = load_repository_bundle(repo.path(), 0);
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(one->commits.size(), 1u);
  EXPECT_EQ(one->commits[0].hash, test::rev_parse(repo.path()));
}

TEST(LoadRepositoryBundle, OrphanBranchStillListsBranchesTagsAndStashes) {
  auto repo = test::make_repo_with_commit();
  test::run_git_in(repo.path(), {"tag", "v1"});
  test::write_file(repo.path(), "README.md", "changed\n");
  test::run_git_in(repo.path(), {"stash", "push"});
  test::run_git_in(repo.path(), {"checkout", "-q", "--orphan", "fresh"});
  auto bundle = load_repository_bundle(repo.path(), std::nullopt);
  ASSERT_TRUE(bundle) << bundle.error();
  ASSERT_EQ(bundle->branches.size(), 1u);
  EXPECT_EQ(bundle->branches[0].name, "main");
  EXPECT_EQ(bundle->tags.size(), 1u);
  EXPECT_EQ(bundle->stashes.size(), 1u);
  EXPECT_TRUE(bundle->commits.empty());
  EXPECT_EQ(bundle->status.current_branch, "fresh");
}

TEST(RunBundleWorkers, FirstErrorInJoinOrderAndStoppedWorkers) {
  auto repo = test::make_repo_with_commit();
  std::promise<std::expected<RepoStatus, std::string>> status_read;
  status_read.set_value(RepoStatus{});
  PendingStatus status = status_read.get_future().share();
  RepositoryLoaders loaders = repository_loaders();
  loaders.tags = [](const std::string&) -> std::expected<std::vector<GitTag>, std::string> {
    return std::unexpected(std::string("tag failure"));
  };
  loaders.stashes = [](const std::string&) -> std::expected<std::vector<GitStash>, std::string> {
    return std::unexpected(std::string("stash failure"));
  };
  EXPECT_EQ(run_repository_loaders(repo.path(), 10, status, loaders).error(), "tag failure");

  loaders = repository_loaders();
  loaders.history = [](const std::string&,
                       std::uint32_t) -> std::expected<std::vector<CommitInfo>, std::string> {
    throw std::runtime_error("crash");
  };
  EXPECT_EQ(run_repository_loaders(repo.path(), 10, status, loaders).error(),
            "The history Git worker stopped unexpectedly.");

  loaders = repository_loaders();
  loaders.files =
      [](const std::string&,
         const PendingStatus&) -> std::expected<std::vector<RepositoryFile>, std::string> {
    throw std::runtime_error("crash");
  };
  EXPECT_EQ(load_repository_bundle(repo.path(), std::nullopt, loaders).error(),
            "The file tree Git worker stopped unexpectedly.");
}

TEST(OpenRepositoryBundle, Errors) {
  test::TempDir plain;
  EXPECT_EQ(test::invoke_command("open_repository_bundle", {{"path", " "}}).error(),
            "Repository path must not be empty.");
  EXPECT_TRUE(test::invoke_command("open_repository_bundle", {{"path", plain.path()}})
                  .error()
                  .starts_with("Not a Git repository or unreachable: fatal: "));
  EXPECT_EQ(
      test::invoke_command("open_repository_bundle", {{"path", plain.path()}, {"commitLimit", -1}})
          .error(),
      "invalid args `commitLimit` for command `open_repository_bundle`: invalid value: integer "
      "`-1`, expected u32");
}

TEST(OpenRepository, AnswersTheStatus) {
  auto repo = test::make_repo_with_commit();
  auto status = test::invoke_command("open_repository", {{"path", repo.path()}});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["repo_path"], repo.path());
  EXPECT_EQ((*status)["current_branch"], "main");
}

TEST(InitRepository, CreatesFoldersAndBranch) {
  test::TempDir dir;
  const std::string nested = dir.join("a/b/repo");
  auto status = test::invoke_command("init_repository", {{"path", "  " + nested + " "}});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["repo_path"], nested);
  EXPECT_EQ((*status)["current_branch"], "main");

  auto named = test::invoke_command("init_repository",
                                    {{"path", dir.join("x")}, {"initialBranch", " dev "}});
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ((*named)["current_branch"], "dev");

  EXPECT_EQ(
      test::invoke_command("init_repository", {{"path", dir.join("blank")}, {"initialBranch", " "}})
          .error(),
      "Initial branch must not be empty.");
  EXPECT_TRUE(std::filesystem::is_directory(dir.join("blank")));
  EXPECT_EQ(test::invoke_command("init_repository", {{"path", "\t"}}).error(),
            "Repository path must not be empty.");
  EXPECT_TRUE(test::invoke_command("init_repository",
                                   {{"path", dir.join("bad")}, {"initialBranch", "a..b"}})
                  .error()
                  .starts_with("Could not initialize repository: fatal: "));
  test::write_file(dir.path(), "file", "x");
  EXPECT_EQ(test::invoke_command("init_repository", {{"path", dir.join("file/sub")}}).error(),
            "Could not create repository folder: Not a directory (os error 20)");
}

}  // namespace
}  // namespace quarn
