#include "app/app.h"

#include <gtest/gtest.h>

#include "app/app_state.h"

namespace quarn {
namespace {

std::vector<char*> make_argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

TEST(RunApp, EditorModeDecidesBeforeTheCommandLineIsRead) {
  std::vector<std::string> words{"quarn", "--repo=/srv/r"};
  auto argv = make_argv(words);
  bool shell_ran = false;
  StartupSteps steps;
  steps.run_shell = [&](AppState&, int, char**) {
    shell_ran = true;
    return 0;
  };

  steps.git_editor_mode = [](int, char**) -> std::expected<EditorModeOutcome, std::string> {
    return EditorModeOutcome::handled;
  };
  EXPECT_EQ(run_app(2, argv.data(), steps), 0);
  EXPECT_FALSE(shell_ran);

  steps.git_editor_mode = [](int, char**) -> std::expected<EditorModeOutcome, std::string> {
    return std::unexpected(std::string("The reword queue is malformed."));
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_app(2, argv.data(), steps), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The reword queue is malformed.\n");
  EXPECT_FALSE(shell_ran);
}

TEST(RunApp, TheShellReceivesThePendingRequests) {
  std::vector<std::string> words{"quarn", "--repo=/srv/r", "--clone", "https://h/r.git", "/tmp/c"};
  auto argv = make_argv(words);
  StartupSteps steps;
  std::optional<std::string> repository;
  std::optional<StartupCloneRequest> clone;
  steps.run_shell = [&](AppState& state, int, char**) {
    repository = state.startup_repository.take();
    clone = state.startup_clone.take();
    return 0;
  };
  EXPECT_EQ(run_app(5, argv.data(), steps), 0);
  EXPECT_EQ(repository, "/srv/r");
  ASSERT_TRUE(clone.has_value());
  EXPECT_EQ(clone->directoryName, "c");
}

TEST(RunApp, WithoutAShellStartUpFailsWithStatus101) {
  std::vector<std::string> words{"quarn"};
  auto argv = make_argv(words);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_app(1, argv.data(), StartupSteps{}), 101);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("error while running wobry application"),
            std::string::npos);
}

}  // namespace
}  // namespace quarn
