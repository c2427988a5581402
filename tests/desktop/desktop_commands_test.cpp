/*
 * Drives the desktop commands through the real dispatcher against a shell that records what it is
 * asked and can be told to fail. Each call comes back as one line of text, so that a test can
 * compare the answer first and then the requests, badges or started program left behind. The
 * browser tests put a recording program first on PATH, and one calls the function directly with a
 * PATH that finds nothing.
 */
#include "desktop/desktop_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_state.h"
#include "app/command_table.h"
#include "core/dispatcher.h"
#include "core/shell_handle.h"
#include "core/worker_pool.h"
#include "support/fake_shell.h"
#include "support/stand_in_program.h"

namespace quarn {

namespace {

std::string_view operation_name(WindowOperation operation) {
  switch (operation) {
    case WindowOperation::hide:
      return "hide";
    case WindowOperation::destroy:
      return "destroy";
    case WindowOperation::maximize:
      return "maximize";
    case WindowOperation::show:
      return "show";
    case WindowOperation::focus:
      return "focus";
  }
  // Without a default label a compiler can warn when a new enumerator has no case; this return
  // covers values outside the list.
  return "?";
}

using test::FakeShell;

// "label:operation" for each request the shell received, in order.
std::vector<std::string> requests_of(const FakeShell& shell) {
  std::vector<std::string> described;
  for (const auto& [label, operation] : shell.requests)
    described.push_back(label + ":" + std::string(operation_name(operation)));
  return described;
}

// The order of the members matters: the dispatcher is built from the three above it and, being
// last, is destroyed first.
struct Harness {
  AppState state;
  FakeShell shell;
  WorkerPool pool;
  Dispatcher dispatcher{state, shell, pool, command_table()};

  // "value JSON" or "error MESSAGE", so that failures read well.
  std::string call(const std::string& command, Json args = Json::object()) {
    // The callback writes to this local by reference, so call() suits only commands that answer
    // before handle_ipc_invoke returns. A later answer would write to a variable that is gone.
    std::optional<Answer> answer;
    bool found = dispatcher.handle_ipc_invoke(
        Call{command, std::move(args), false, [&](Answer result) { answer = std::move(result); }});
    EXPECT_TRUE(found);
    EXPECT_TRUE(answer.has_value()) << command << " is inline and answers at once";
    if (!answer) return "no answer";
    // The first star opens the optional, the second the Answer inside it, which holds either JSON
    // text or an error message.
    return *answer ? "value " + **answer : "error " + answer->error();
  }
};

TEST(CloseSplashscreen, HandsOverToTheMainWindowAndIsRepeatable) {
  Harness h;
  EXPECT_EQ(h.call("close_splashscreen"), "value null");
  EXPECT_EQ(requests_of(h.shell),
            (std::vector<std::string>{"splashscreen:hide", "splashscreen:destroy", "main:maximize",
                                      "main:show", "main:focus"}));
  // Cleared so that the next comparison sees the second call alone, when the splash window is
  // already destroyed.
  h.shell.requests.clear();
  EXPECT_EQ(h.call("close_splashscreen"), "value null");
  EXPECT_EQ(requests_of(h.shell),
            (std::vector<std::string>{"main:maximize", "main:show", "main:focus"}));
}

TEST(CloseSplashscreen, FailuresThatStopTheHandOver) {
  Harness h;
  h.shell.failures[{"splashscreen", WindowOperation::destroy}] = "window is gone";
  EXPECT_EQ(h.call("close_splashscreen"),
            "error "
            "failed to destroy splashscreen: window is gone");
  // The failed destroy is still in the list, because the shell records a request even when it
  // refuses it.
  EXPECT_EQ(requests_of(h.shell),
            (std::vector<std::string>{"splashscreen:hide", "splashscreen:destroy"}))
      << "the main window stays untouched";

  Harness show;
  // Maximize and hide fail here as well, yet the error names show: those two failures do not stop
  // the hand-over, a failed show does.
  for (auto operation : {WindowOperation::show, WindowOperation::maximize})
    show.shell.failures[{"main", operation}] = "window is gone";
  show.shell.failures[{"splashscreen", WindowOperation::hide}] = "window is gone";
  EXPECT_EQ(show.call("close_splashscreen"),
            "error "
            "failed to show main window: window is gone");
  EXPECT_EQ(requests_of(show.shell).back(), "main:show") << "no focus after a failed show";
}

TEST(CloseSplashscreen, MissingWindowsAreNoError) {
  Harness h;
  h.shell.windows.clear();
  EXPECT_EQ(h.call("close_splashscreen"), "value null");
  EXPECT_TRUE(h.shell.requests.empty());
}

TEST(SetSyncBadge, SumsWithSaturationAndRemovesAtZero) {
  Harness h;
  EXPECT_EQ(h.call("set_sync_badge", {{"ahead", 4294967295u}, {"behind", 1u}, {"changes", 5u}}),
            "value null");
  EXPECT_EQ(h.call("set_sync_badge", {{"ahead", 2u}, {"behind", 3u}, {"changes", 4u}}),
            "value null");
  EXPECT_EQ(h.call("set_sync_badge", {{"ahead", 0u}, {"behind", 0u}, {"changes", 0u}}),
            "value null");
  // The first sum, 4294967295 + 1 + 5, does not fit in 32 bits and stays at the maximum. The
  // second is 2 + 3 + 4 = 9, and a sum of zero is passed on as no badge.
  EXPECT_EQ(h.shell.badges,
            (std::vector<std::optional<std::uint64_t>>{4294967295u, 9u, std::nullopt}));
}

TEST(SetSyncBadge, ArgumentErrorsAndShellFailures) {
  Harness h;
  // Arguments are read in order, so the missing ahead is reported before the wrong type of behind.
  EXPECT_EQ(h.call("set_sync_badge", {{"behind", "x"}}),
            "error "
            "invalid args `ahead` for command `set_sync_badge`: command "
            "set_sync_badge missing required key ahead");
  EXPECT_EQ(h.call("set_sync_badge", {{"ahead", -1}, {"behind", 0u}, {"changes", 0u}}),
            "error "
            "invalid args `ahead` for command `set_sync_badge`: invalid "
            "value: integer `-1`, expected u32");
  h.shell.badge_failure = "no launcher";
  EXPECT_EQ(h.call("set_sync_badge", {{"ahead", 1u}, {"behind", 0u}, {"changes", 0u}}),
            "error "
            "Could not set taskbar badge: no launcher");
  // badge_failure is still set, so a null answer proves that the shell was not asked.
  h.shell.windows.erase("main");
  EXPECT_EQ(h.call("set_sync_badge", {{"ahead", 1u}, {"behind", 0u}, {"changes", 0u}}),
            "value null")
      << "without a main window nothing is asked of the shell";
}

// A recording xdg-open first on PATH.
class FakeBrowser : public ::testing::Test {
 protected:
  // What it was started with, as "$*" would show it.
  std::optional<std::string> wait_for_opened() {
    // The program may record its run after the command has answered, hence the wait.
    auto run = browser_.wait_for_run(std::chrono::seconds(10));
    if (!run) return std::nullopt;
    std::string opened;
    for (const std::string& arg : run->args) opened += (opened.empty() ? "" : " ") + arg;
    return opened;
  }

  test::StandInProgram browser_{"xdg-open", "", {.first_on_path = true, .record = true}};
};

TEST_F(FakeBrowser, OpensTheCleanedUrlWithXdgOpen) {
  Harness h;
  // Both the outer spaces and the trailing slash are removed before the URL is handed over.
  EXPECT_EQ(h.call("open_in_browser", {{"url", " https://example.com/issues/1/ "}}), "value null");
  EXPECT_EQ(wait_for_opened(), "https://example.com/issues/1");
}

TEST_F(FakeBrowser, RefusedUrlStartsNothing) {
  Harness h;
  EXPECT_EQ(h.call("open_in_browser", {{"url", "file:///etc/passwd"}}),
            "error "
            "The integration URL must start with http:// or https://.");
  EXPECT_EQ(h.call("open_in_browser", Json::object()),
            "error "
            "invalid args `url` for command `open_in_browser`: command "
            "open_in_browser missing required key url");
  // That nothing happens cannot be waited for, so a wrongly started program gets a short time to
  // leave its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(browser_.recorded_run().has_value());
}

TEST(OpenInBrowser, MissingProgramIsReportedWithTheSystemText) {
  const char* path = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  std::string saved = path ? path : "";
  ::setenv("PATH", "/nonexistent-quarn-dir", 1);
  auto opened = open_in_browser("https://example.com");
  ::setenv("PATH", saved.c_str(), 1);
  // Checked only after PATH is restored, since a failing ASSERT leaves the test at once.
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "Could not open the browser: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quarn
