/*
 * Runs real shells through the terminal functions for opening, writing, resizing and closing, and
 * checks what they send back. Output and exits arrive on another thread as `terminal:data` and
 * `terminal:exit` events at a recorder, which stores them under a mutex and wakes the waiting
 * test. A test therefore writes a command, waits for a marker in the joined output, and only then
 * checks or goes on. Typed input is echoed into the same output, so markers are spelled
 * differently in the command than in its result. The last tests check the cutting of UTF-8 text as
 * a plain function and the same terminal calls as commands with JSON arguments.
 */
#include "terminal/terminal.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "core/shell_handle.h"
#include "support/command_harness.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnv;
using test::TempDir;

// Records events; in `deferred` mode the payloads of emit_event_later wait
// until the test delivers them, like a page that has not caught up yet.
class RecordingShell final : public ShellHandle {
 public:
  // Read without the mutex, so it must be set before a session is opened and left alone
  // afterwards.
  bool deferred = false;

  std::optional<std::string> desktop_unavailable() const override { return std::nullopt; }
  bool has_window(std::string_view) override { return false; }
  std::expected<void, std::string> window_request(std::string_view, WindowOperation) override {
    return {};
  }
  std::expected<void, std::string> set_badge_count(std::optional<std::uint64_t>) override {
    return {};
  }
  void emit_event(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(name), payload);
    changed_.notify_all();
  }
  // In deferred mode the function that builds the payload is kept uncalled, so the payload is
  // built at delivery and can hold output read in the meantime. The name is not kept; deliver()
  // sends each one as `terminal:data`.
  void emit_event_later(std::string_view name, std::function<Json()> make_payload) override {
    if (!deferred) return ShellHandle::emit_event_later(name, std::move(make_payload));
    std::lock_guard lock(mutex_);
    later_.push_back(std::move(make_payload));
    changed_.notify_all();
  }
  // Delivers what waits; answers how many events went out.
  std::size_t deliver() {
    std::deque<std::function<Json()>> waiting;
    {
      // The queue is only swapped out under the lock. emit_event() locks the same mutex, which is
      // not recursive, so delivering inside this block would deadlock. What is queued during the
      // delivery waits for the next call.
      std::lock_guard lock(mutex_);
      waiting.swap(later_);
    }
    for (auto& make : waiting) emit_event("terminal:data", make());
    return waiting.size();
  }
  std::size_t waiting() {
    std::lock_guard lock(mutex_);
    return later_.size();
  }

  std::string output(const std::string& id) {
    std::lock_guard lock(mutex_);
    return output_locked(id);
  }
  int exits(const std::string& id) {
    std::lock_guard lock(mutex_);
    return exits_locked(id);
  }
  // Counts `letter` in the output of the events from `next_event` on and
  // moves `next_event` past them, so a long transfer is counted once.
  std::size_t count_new_output(const std::string& id, char letter, std::size_t& next_event) {
    // With 5 events stored and `next_event` at 3, events 3 and 4 are looked at and `next_event`
    // ends at 5. Events of other ids are passed over for good, so one counter serves one id.
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (; next_event < events_.size(); ++next_event) {
      const auto& [name, payload] = events_[next_event];
      if (name != "terminal:data" || payload["id"] != id) continue;
      // A reference avoids copying a payload that may be megabytes long; it stays valid because
      // the lock is held.
      const auto& data = payload["data"].get_ref<const std::string&>();
      count += static_cast<std::size_t>(std::count(data.begin(), data.end(), letter));
    }
    return count;
  }
  // Returns a copy, so a test can loop over it without the lock while further events arrive.
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool wait_for_output(const std::string& id, std::string_view text,
                       std::chrono::milliseconds limit = 10s) {
    // The predicate runs with the mutex held, hence the `_locked` helper; output() would lock it a
    // second time. It searches the whole output joined together, so text split over two events is
    // found, and text that came earlier counts at once.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit,
                             [&] { return output_locked(id).find(text) != std::string::npos; });
  }
  bool wait_for_exit(const std::string& id, std::chrono::milliseconds limit = 10s) {
    // An exit recorded earlier for the same id satisfies this immediately, which matters when an
    // id is opened again.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return exits_locked(id) > 0; });
  }
  bool wait_for_waiting(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return !later_.empty(); });
  }

 private:
  // The caller must hold `mutex_`, as for exits_locked().
  std::string output_locked(const std::string& id) const {
    std::string all;
    for (const auto& [name, payload] : events_)
      if (name == "terminal:data" && payload["id"] == id) all += payload["data"].get<std::string>();
    return all;
  }
  int exits_locked(const std::string& id) const {
    int count = 0;
    for (const auto& [name, payload] : events_)
      if (name == "terminal:exit" && payload["id"] == id) ++count;
    return count;
  }

  // Guards `events_` and `later_`.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
  std::deque<std::function<Json()>> later_;
};

// A killed process keeps its /proc entry as a zombie until its parent waits for it, so true means
// reaped and not merely dead.
bool process_gone(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

class TerminalTest : public ::testing::Test {
 protected:
  // Fixes the shell and its prompt, so that results do not depend on the environment of whoever
  // runs the tests.
  TerminalTest() { env_.set("SHELL", "/bin/sh").set("PS1", "$ "); }

  // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
  void open(const std::string& id, std::uint16_t cols = 80, std::uint16_t rows = 24) {
    auto opened = open_terminal_session(state_, shell_, id, dir_.path(), cols, rows);
    ASSERT_TRUE(opened.has_value()) << opened.error();
  }
  void write(const std::string& id, std::string_view data) {
    auto written = write_terminal_input(state_, id, data);
    ASSERT_TRUE(written.has_value()) << written.error();
  }
  // Must be called while the session exists: at() throws for an unknown id.
  pid_t shell_pid(const std::string& id) {
    std::lock_guard lock(state_.mutex);
    return state_.sessions.at(id).child.pid();
  }

  ScopedEnv env_;
  TempDir dir_;
  RecordingShell shell_;
  // Declared last and so destroyed first: sessions still open end while the recorder they report
  // to and their folder exist.
  TerminalState state_;
};

TEST_F(TerminalTest, RunsTheShellInTheFolderWithTheTerminalVariables) {
  open("t");
  // Quotes split the marker, so the echoed input cannot match it.
  write("t", "echo \"[$TERM $COLORTERM $(pwd)]\"''done\n");
  std::string expected = "[xterm-256color truecolor " + dir_.path() + "]done";
  EXPECT_TRUE(shell_.wait_for_output("t", expected)) << shell_.output("t");
  // No descriptor of the program reaches the shell: no terminal master, no
  // wake-up descriptor of a reader.
  write("t", "ls -l /proc/$$/fd; echo li''sted\n");
  // The marker is printed after the listing, so the two checks for absent text look at a complete
  // listing.
  ASSERT_TRUE(shell_.wait_for_output("t", "listed"));
  EXPECT_EQ(shell_.output("t").find("ptmx"), std::string::npos) << shell_.output("t");
  EXPECT_EQ(shell_.output("t").find("eventfd"), std::string::npos) << shell_.output("t");
}

TEST_F(TerminalTest, WithoutShellTheLoginShellIsNamedInsideSh) {
  env_.unset("SHELL");
  open("t");
  // The expected name comes from the user's entry in the password database, since the variable is
  // gone from the environment.
  passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  write("t", "echo \"<$SHELL>\"''done\n");
  EXPECT_TRUE(shell_.wait_for_output("t", "<" + std::string(entry->pw_shell) + ">done"))
      << shell_.output("t");
}

TEST_F(TerminalTest, ExitEndsTheSessionBeforeItsOneExitEvent) {
  open("t");
  // Read before the exit, because afterwards the session can no longer be looked up.
  pid_t pid = shell_pid("t");
  write("t", "exit\n");
  ASSERT_TRUE(shell_.wait_for_exit("t"));
  // The session is gone before the event: the interface may write at once.
  EXPECT_EQ(write_terminal_input(state_, "t", "x"),
            std::unexpected(std::string("This terminal session is no longer running.")));
  // Resizing an ended session does nothing and succeeds, as for one never opened.
  EXPECT_TRUE(resize_terminal_session(state_, "t", 10, 10).has_value());
  EXPECT_TRUE(resize_terminal_session(state_, "never", 10, 10).has_value());
  // Gives a second exit event time to show up; without the pause a count of one would prove
  // little.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(shell_.exits("t"), 1);
  EXPECT_TRUE(process_gone(pid)) << "the shell was left as a zombie";
  // A plain exit is the normal end: no error text for the interface to show.
  for (const auto& [name, payload] : shell_.events()) {
    if (name == "terminal:exit") {
      EXPECT_EQ(payload["message"], "");
    }
  }
}

TEST_F(TerminalTest, CloseKillsAndReapsTheShellAndStillSendsOneExit) {
  open("t");
  pid_t pid = shell_pid("t");
  EXPECT_TRUE(close_terminal_session(state_, "t").has_value());
  // Checked without waiting, so the close must have reaped the shell before it returned. The exit
  // event may come later and is waited for.
  EXPECT_TRUE(process_gone(pid));
  ASSERT_TRUE(shell_.wait_for_exit("t"));
  EXPECT_TRUE(close_terminal_session(state_, "t").has_value());
  EXPECT_TRUE(close_terminal_session(state_, "never-opened").has_value());
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(shell_.exits("t"), 1);
}

TEST_F(TerminalTest, AShellAndAJobIgnoringTheHangUpDoNotHoldUpTheClose) {
  open("t");
  pid_t pid = shell_pid("t");
  // The background job keeps the terminal open for 30 s after the shell.
  write("t", "trap '' HUP; (trap '' HUP; exec sleep 30) & echo st''arted\n");
  // Closing before the traps are set would let the hang-up end the shell, and the test would pass
  // without testing anything.
  ASSERT_TRUE(shell_.wait_for_output("t", "started"));
  auto begun = std::chrono::steady_clock::now();
  EXPECT_TRUE(close_terminal_session(state_, "t").has_value());
  EXPECT_TRUE(process_gone(pid));
  EXPECT_TRUE(shell_.wait_for_exit("t", 5s));
  // Far below the 30 s of the job, so a close or reader that waits for the job to let go of the
  // terminal fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 5s);
}

TEST_F(TerminalTest, AnIdOpenedAgainKeepsItsNewSessionWhenTheOldReaderEnds) {
  open("t");
  EXPECT_TRUE(close_terminal_session(state_, "t").has_value());
  open("t");
  ASSERT_TRUE(shell_.wait_for_exit("t"));
  // Time for the old reader to finish whatever follows its exit event; had it removed the session
  // by id, the next write would fail.
  std::this_thread::sleep_for(200ms);
  write("t", "echo sec''ond\n");
  EXPECT_TRUE(shell_.wait_for_output("t", "second")) << shell_.output("t");
}

TEST_F(TerminalTest, SizesAtOpenAndResizeWithZeroRaisedToOne) {
  open("t", 0, 0);
  write("t", "stty size; echo si''ze\n");
  ASSERT_TRUE(shell_.wait_for_output("t", "1 1"));
  // The call takes columns first, while `stty size` prints rows first: 100 and 30 come back as "30
  // 100".
  EXPECT_TRUE(resize_terminal_session(state_, "t", 100, 30).has_value());
  write("t", "stty size\n");
  EXPECT_TRUE(shell_.wait_for_output("t", "30 100")) << shell_.output("t");
  EXPECT_TRUE(resize_terminal_session(state_, "t", 65535, 65535).has_value());
  write("t", "stty size\n");
  EXPECT_TRUE(shell_.wait_for_output("t", "65535 65535")) << shell_.output("t");
}

TEST_F(TerminalTest, OpenErrorsAndAnOpenIdIgnoringItsArguments) {
  std::string file = dir_.join("file");
  test::write_file(dir_.path(), "file", "x");
  // A missing path, a regular file and an empty path get the same error.
  for (const std::string& cwd : {dir_.join("missing"), file, std::string()}) {
    EXPECT_EQ(open_terminal_session(state_, shell_, "bad", cwd, 80, 24),
              std::unexpected("Working directory does not exist: " + cwd));
  }
  open("t");
  pid_t pid = shell_pid("t");
  // The missing folder would be an error for a new id; here the call succeeds and the running
  // shell keeps its pid.
  EXPECT_TRUE(open_terminal_session(state_, shell_, "t", dir_.join("missing"), 1, 1).has_value());
  EXPECT_EQ(shell_pid("t"), pid);
  env_.set("SHELL", dir_.join("no-such-shell"));
  auto failed = open_terminal_session(state_, shell_, "other", dir_.path(), 80, 24);
  ASSERT_FALSE(failed.has_value());
  // The shell fails to start in the child process, yet the reason must reach the caller of the
  // open.
  EXPECT_TRUE(failed.error().starts_with("Could not start the shell: No such file or directory"))
      << failed.error();
}

TEST_F(TerminalTest, InputTheShellDoesNotReadQueuesUpToItsLimitWithoutBlocking) {
  open("t");
  // In canonical mode the line discipline drops what does not fit a line, so
  // the terminal would take any amount; raw mode makes it push back.
  write("t", "stty raw -echo; echo re\"\"ady; sleep 30\n");
  ASSERT_TRUE(shell_.wait_for_output("t", "ready")) << shell_.output("t");
  // If the limit were 1000, the first write would be 500 bytes and the second 1000, too many as
  // long as part of the first still waits.
  std::string chunk(terminal_input_limit / 2, 'x');
  auto begun = std::chrono::steady_clock::now();
  write("t", chunk);
  auto refused = write_terminal_input(state_, "t", chunk + chunk);
  EXPECT_EQ(refused,
            std::unexpected(std::string("Could not send input to the terminal: input queue full")));
  // The shell reads nothing for 30 s, so a write that waited for it would overrun this by far.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
  EXPECT_TRUE(close_terminal_session(state_, "t").has_value());
  EXPECT_TRUE(shell_.wait_for_exit("t"));
}

TEST_F(TerminalTest, OutputWaitingForDeliveryGoesOutAsOneEventAndPausesTheReader) {
  shell_.deferred = true;
  open("t");
  // 10 MB of 'Q' (octal 121), a letter the echoed command does not hold.
  write("t", "head -c 10000000 /dev/zero | tr '\\0' '\\121'\n");
  ASSERT_TRUE(shell_.wait_for_waiting());
  // Time for the reader to reach its limit even on a loaded machine under the
  // sanitizers, where the producer itself is slow: 10 MB take well under a
  // second otherwise.
  std::this_thread::sleep_for(3s);
  // Much output was read by now, but it must have gathered behind a single pending event.
  ASSERT_EQ(shell_.waiting(), 1u) << "output waiting for delivery goes out as one event";
  ASSERT_EQ(shell_.deliver(), 1u);
  std::size_t next_event = 0;
  std::size_t first = shell_.count_new_output("t", 'Q', next_event);
  // The reader may stop up to one read short of the limit or run less than two reads over it. Only
  // 'Q' is counted, so the prompt and the echoed command are not in this number.
  EXPECT_GE(first, terminal_undelivered_limit - terminal_read_size);
  EXPECT_LT(first, terminal_undelivered_limit + 2 * terminal_read_size)
      << "the reader went on reading while nothing was delivered";
  // Generous: the sanitizers and a loaded machine slow the producer and the
  // reader many times over; the rest is counted as it arrives.
  auto deadline = std::chrono::steady_clock::now() + 120s;
  std::size_t total = first;
  while (total < 10000000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    // Each delivery makes room for the paused reader, so the transfer moves on only as this loop
    // turns.
    shell_.deliver();
    total += shell_.count_new_output("t", 'Q', next_event);
  }
  // Equality shows that nothing was lost or sent twice across the pauses.
  EXPECT_EQ(total, 10000000u);
}

TEST(TerminalStateEnd, KillsAndReapsEveryShellWithoutEvents) {
  ScopedEnv env;
  env.set("SHELL", "/bin/sh");
  TempDir dir;
  RecordingShell shell;
  pid_t pid = -1;
  {
    TerminalState state;
    ASSERT_TRUE(open_terminal_session(state, shell, "t", dir.path(), 80, 24).has_value());
    // Declared after `state`, so it is released before the state is destroyed at the end of the
    // block.
    std::lock_guard lock(state.mutex);
    pid = state.sessions.at("t").child.pid();
  }
  // The end of the block destroyed the state, which must have waited for its shell. The recorder
  // lives outside the block, so an event sent during that destruction would be seen.
  EXPECT_TRUE(process_gone(pid));
  EXPECT_EQ(shell.exits("t"), 0);
}

// `pending` goes in, `text` is returned and `left` remains for the next read. `name` becomes part
// of the test name, so it must be unique and hold only letters, digits and underscores.
struct Utf8Case {
  const char* name;
  std::string pending;
  std::string text;
  std::string left;
};

class TakeUtf8Prefix : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(TakeUtf8Prefix, SendsCompleteTextDropsInvalidBytesKeepsAnIncompleteTail) {
  // A copy, because the call removes from its argument what it has dealt with and the parameter is
  // const.
  std::string pending = GetParam().pending;
  EXPECT_EQ(take_utf8_prefix(pending), GetParam().text);
  EXPECT_EQ(pending, GetParam().left);
}

// E2 opens a three-byte character: after E2 82 the end of the input leaves it incomplete and kept,
// while an 'x' proves it broken and both bytes are dropped. ED A0 80 would be the surrogate
// U+D800, which UTF-8 does not allow. Some literals are split because a hex escape swallows every
// hex digit after it, as in "\xFF" before "cd".
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeUtf8Prefix,
    ::testing::Values(Utf8Case{"all_valid", "ab\xC3\xA4", "ab\xC3\xA4", ""},
                      Utf8Case{"character_split_by_a_read", "ab\xE2\x82", "ab", "\xE2\x82"},
                      Utf8Case{"only_an_incomplete_character", "\xF0\x9F\x98", "", "\xF0\x9F\x98"},
                      Utf8Case{"every_invalid_byte_dropped_in_one_call",
                               "ab\xFF"
                               "cd\xFE\xC0"
                               "ef",
                               "abcdef", ""},
                      Utf8Case{"invalid_then_incomplete",
                               "a\x80"
                               "b\xE2\x82",
                               "ab", "\xE2\x82"},
                      Utf8Case{"broken_sequence_before_text",
                               "\xE2\x82"
                               "x",
                               "x", ""},
                      Utf8Case{"surrogate_dropped",
                               "\xED\xA0\x80"
                               "z",
                               "z", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TerminalCommands, ReadTheirArgumentsAndAnswerNull) {
  ScopedEnv env;
  env.set("SHELL", "/bin/sh");
  TempDir dir;
  test::CommandHarness harness;
  EXPECT_EQ(harness.call("terminal_open", {{"id", "a"}, {"cwd", dir.path()}, {"cols", 80}}),
            std::unexpected(std::string("invalid args `rows` for command `terminal_open`: command "
                                        "terminal_open missing required key rows")));
  // 70000 does not fit the 16-bit size and must be refused; cut to 16 bits it would quietly become
  // 4464.
  EXPECT_FALSE(
      harness
          .call("terminal_open", {{"id", "a"}, {"cwd", dir.path()}, {"cols", 70000}, {"rows", 1}})
          .has_value());
  EXPECT_EQ(
      harness.call("terminal_open", {{"id", "a"}, {"cwd", dir.path()}, {"cols", 80}, {"rows", 24}}),
      "null");
  EXPECT_EQ(harness.call("terminal_write", {{"id", "a"}, {"data", "echo hi\n"}}), "null");
  EXPECT_EQ(harness.call("terminal_resize", {{"id", "a"}, {"cols", 90}, {"rows", 20}}), "null");
  EXPECT_EQ(harness.call("terminal_close", {{"id", "a"}}), "null");
  // After the close a resize still answers null while a write is an error, the same difference the
  // direct calls show.
  EXPECT_EQ(harness.call("terminal_resize", {{"id", "a"}, {"cols", 90}, {"rows", 20}}), "null");
  EXPECT_EQ(harness.call("terminal_write", {{"id", "a"}, {"data", "x"}}),
            std::unexpected(std::string("This terminal session is no longer running.")));
}

}  // namespace
}  // namespace quarn
