#include "app/app.h"

#include <gtest/gtest.h>

#include "app/app_state.h"

namespace quarn {
namespace {

// The pointers borrow the strings' own buffers, so words must outlive the result and stay
// unmodified. The closing null follows the argv[argc] convention and is not counted: two words
// give three pointers and an argc of 2.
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
  bool shell_prepared = false;
  StartupSteps steps;
  steps.prepare_shell = [&] { shell_prepared = true; };
  steps.run_shell = [&](AppState&, int, char**) {
    shell_ran = true;
    return 0;
  };

  steps.git_editor_mode = [](int, char**) -> std::expected<EditorModeOutcome, std::string> {
    return EditorModeOutcome::handled;
  };
  EXPECT_EQ(run_app(2, argv.data(), steps), 0);
  EXPECT_FALSE(shell_ran);
  EXPECT_FALSE(shell_prepared);

  // Only the editor step is replaced, so the shell callbacks still record. An error must end the
  // run with status 1 and its text plus a newline on stderr.
  steps.git_editor_mode = [](int, char**) -> std::expected<EditorModeOutcome, std::string> {
    return std::unexpected(std::string("The reword queue is malformed."));
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_app(2, argv.data(), steps), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The reword queue is malformed.\n");
  EXPECT_FALSE(shell_ran);
}

// The shell may set environment variables while it is prepared, which is
// safe only while the process has a single thread.
TEST(RunApp, TheShellIsPreparedBeforeTelemetryStartsItsThreads) {
  std::vector<std::string> words{"quarn"};
  auto argv = make_argv(words);
  std::vector<std::string> order;
  StartupSteps steps;
  steps.prepare_shell = [&] { order.emplace_back("prepare"); };
  steps.start_telemetry = [&] { order.emplace_back("telemetry"); };
  steps.run_shell = [&](AppState&, int, char**) {
    order.emplace_back("shell");
    return 0;
  };
  EXPECT_EQ(run_app(1, argv.data(), steps), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"prepare", "telemetry", "shell"}));
}

TEST(RunApp, TheShellReceivesThePendingRequests) {
  std::vector<std::string> words{"quarn", "--repo=/srv/r", "--clone", "https://h/r.git", "/tmp/c"};
  auto argv = make_argv(words);
  StartupSteps steps;
  std::optional<std::string> repository;
  std::optional<StartupCloneRequest> clone;
  steps.run_shell = [&](AppState& state, int, char**) {
    // Taken inside the callback, because the state is only lent to the shell by reference.
    repository = state.startup_repository.take();
    clone = state.startup_clone.take();
    return 0;
  };
  EXPECT_EQ(run_app(5, argv.data(), steps), 0);
  EXPECT_EQ(repository, "/srv/r");
  ASSERT_TRUE(clone.has_value());
  // The directory name is the last component of the target path, so /tmp/c gives c.
  EXPECT_EQ(clone->directoryName, "c");
}

TEST(RunApp, WithoutAShellStartUpFailsWithStatus101) {
  std::vector<std::string> words{"quarn"};
  auto argv = make_argv(words);
  ::testing::internal::CaptureStderr();
  // Default steps hold no run_shell, which must yield 101 rather than a crash.
  EXPECT_EQ(run_app(1, argv.data(), StartupSteps{}), 101);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("error while running wobry application"),
            std::string::npos);
}

}  // namespace
}  // namespace quarn
