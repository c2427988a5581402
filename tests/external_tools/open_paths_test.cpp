#include "external_tools/open_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/command_harness.h"
#include "support/git_fixture.h"
#include "support/stand_in_program.h"

namespace quarn {
namespace {

// A recording xdg-open first on PATH.
class OpenPaths : public ::testing::Test {
 protected:
  OpenPaths() : xdg_open_("xdg-open", "", {.first_on_path = true, .record = true}) {}
  // Gives nothing if no run was recorded or if there was not exactly one argument, so a surplus
  // argument fails a comparison just as a missing run does.
  std::optional<std::string> opened() {
    auto run = xdg_open_.wait_for_run();
    if (!run || run->args.size() != 1) return std::nullopt;
    return run->args[0];
  }

  test::StandInProgram xdg_open_;
  test::CommandHarness harness_;
};

TEST_F(OpenPaths, OpensTheRepositoryFolder) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "src/x", "x");
  // Asked from a subfolder, the command still opens the top folder of the repository.
  EXPECT_EQ(harness_.call("open_repo_in_explorer", {{"path", repo.join("src")}}), "null");
  EXPECT_EQ(opened(), repo.path());
}

TEST_F(OpenPaths, OpensTheFolderHoldingAFile) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "src/main.c", "x");
  std::string root = std::filesystem::canonical(repo.path()).string();
  EXPECT_EQ(harness_.call("open_repository_file", {{"path", repo.path()}, {"file", "src/main.c"}}),
            "null");
  // xdg-open gets the folder and not the file, which it would open in some editor or viewer.
  EXPECT_EQ(opened(), root + "/src");
}

TEST_F(OpenPaths, ATopLevelFileOpensTheRepositoryFolder) {
  auto repo = test::make_repo_with_commit();
  std::string root = std::filesystem::canonical(repo.path()).string();
  // The leading "./" must not survive into the folder: the expected value is the bare root,
  // without "/." at its end.
  EXPECT_EQ(harness_.call("open_repository_file", {{"path", repo.path()}, {"file", "./README.md"}}),
            "null");
  EXPECT_EQ(opened(), root);
}

TEST_F(OpenPaths, RefusesFilesThatAreNotThere) {
  auto repo = test::make_repo_with_commit();
  test::write_file(repo.path(), "src/main.c", "x");
  test::TempDir outside;
  test::write_file(outside.path(), "secret", "x");
  std::filesystem::create_symlink(outside.join("secret"), repo.join("link"));
  // The paths fail at different stages: on their text, on a lookup that finds nothing, on being a
  // directory, or on a link whose target is outside. "src/../README.md" is refused for its text
  // although the file exists.
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {"", "File list contains an empty path."},
      {"../x", "File path must stay within the repository."},
      {"/etc/hosts", "File path must stay within the repository."},
      {"src/../README.md", "File path must stay within the repository."},
      {"nope.md", "Could not resolve file path: No such file or directory (os error 2)"},
      {"src", "'src' is not a file."},
      {"link", "File path lies outside the repository."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(harness_.call("open_repository_file", {{"path", repo.path()}, {"file", c.file}}),
              std::unexpected(c.message))
        << c.file;
  test::TempDir plain;
  auto not_repo = harness_.call("open_repo_in_explorer", {{"path", plain.path()}});
  ASSERT_FALSE(not_repo.has_value());
  EXPECT_TRUE(not_repo.error().starts_with("Not a Git repository or unreachable: "))
      << not_repo.error();
  // One look at the end covers all the refusals above: none of them may have started xdg-open.
  EXPECT_FALSE(xdg_open_.recorded_run().has_value());
}

TEST(OpenPathsWithoutXdgOpen, SayTheFileManagerCouldNotStart) {
  auto repo = test::make_repo_with_commit();
  // Only git on PATH.
  test::TempDir bin;
  // Git prints the directory of its own programs followed by a line break, which has to go before
  // the text can serve as a path.
  std::string git = test::run_git_in(repo.path(), {"--exec-path"});
  git.erase(git.find_last_not_of('\n') + 1);
  std::filesystem::create_symlink(git + "/git", bin.join("git"));
  // PATH is narrowed after the fixture calls, since they need git themselves. Git stays reachable
  // so that the commands get past finding the repository and fail at the file manager.
  test::ScopedEnv env;
  env.set("PATH", bin.path());
  test::CommandHarness harness;
  std::string message = "Could not launch file manager: No such file or directory (os error 2)";
  EXPECT_EQ(harness.call("open_repo_in_explorer", {{"path", repo.path()}}),
            std::unexpected(message));
  EXPECT_EQ(harness.call("open_repository_file", {{"path", repo.path()}, {"file", "README.md"}}),
            std::unexpected(message));
}

}  // namespace
}  // namespace quarn
