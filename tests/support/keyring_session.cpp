/*
 * Makes a test run itself again under a private session bus and keyring. The parent starts its own
 * executable with a filter for the current test, and a marker variable tells the child to go on
 * instead of starting another session.
 */
#include "support/keyring_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/process.h"
#include "support/git_fixture.h"

namespace quarn::test {
namespace {

constexpr const char* session_marker = "QUARN_KEYRING_SESSION";

// Started by dbus-run-session: unlocks a fresh login keyring, waits until it
// owns its bus name, then runs the test. The keyring daemon leaves with the
// bus when dbus-run-session ends.
constexpr const char* session_script = R"(set -e
printf 'quarn-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'; do
  tries=$((tries + 1))
  [ "$tries" -lt 400 ] || { echo 'gnome-keyring did not start' >&2; exit 1; }
  sleep 0.05
done
exec "$@"
)";

bool on_path(const std::string& program) {
  ProcessSpec spec;
  spec.program = "sh";
  // The name is passed as $0 rather than pasted into the script, so it needs no quoting.
  spec.arg("-c").arg("command -v \"$0\" >/dev/null").arg(program);
  auto output = run_process(spec);
  return output && output->status.success();
}

}  // namespace

bool rerun_in_keyring_session() {
  if (std::getenv(session_marker) != nullptr) return false;
  for (const char* program : {"dbus-run-session", "gnome-keyring-daemon", "dbus-send"}) {
    if (!on_path(program)) {
      // GTEST_SKIP returns from the function it stands in and needs a void one; the lambda takes
      // that return so that this function can still answer true.
      [program] {
        GTEST_SKIP() << "needs " << program
                     << " for a private Secret Service session (installed by scripts/setup)";
      }();
      return true;
    }
  }
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  TempDir session;
  std::filesystem::create_directory(session.join("run"));
  ::chmod(session.join("run").c_str(), 0700);
  ProcessSpec spec;
  spec.program = "dbus-run-session";
  // The second "sh" becomes the script's $0, which leaves "$@" as exactly the test binary and its
  // filter.
  spec.arg("--").arg("sh").arg("-c").arg(session_script).arg("sh");
  // Resolved in the parent, because in the child /proc/self/exe would name another program.
  spec.arg(std::filesystem::read_symlink("/proc/self/exe").string());
  spec.arg(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
  spec.set_env(session_marker, "1");
  spec.set_env("XDG_RUNTIME_DIR", session.join("run"));
  spec.set_env("XDG_DATA_HOME", session.join("data"));
  // Removes the inherited address so that the child cannot reach the user's own bus.
  spec.env.emplace_back("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  auto output = run_process(spec);
  if (!output) {
    ADD_FAILURE() << "could not start dbus-run-session: " << output.error().failure.error.text();
    return true;
  }
  // Exit status 0 is not enough: a run that skipped the test or matched none also succeeds, but
  // prints "0 tests".
  bool passed = output->status.success() &&
                output->stdout_bytes.find("[  PASSED  ] 1 test") != std::string::npos;
  EXPECT_TRUE(passed) << "the test failed inside its keyring session:\n"
                      << output->stdout_bytes << output->stderr_bytes;
  return true;
}

}  // namespace quarn::test
