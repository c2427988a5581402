/*
 * Runs real programs through the process API and checks what comes back: both output streams, the
 * exit code or signal, and errors with their errno. Some tests use run_process, which starts a
 * child, feeds it and collects it in one call; others hold a ChildProcess and drive writing,
 * reading, waiting, killing or detaching themselves. Several look at process ids or /proc to see
 * that no zombie stays behind. The last ones cover the inactivity limit, a session of the child's
 * own and the bounded error output.
 */
#include "core/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace quarn {
namespace {

ProcessSpec shell(std::string script) {
  ProcessSpec spec;
  spec.program = "sh";
  spec.arg("-c").arg(std::move(script));
  return spec;
}

TEST(Process, DrainsBothStreamsPastThePipeBuffers) {
  // Each stream alone exceeds a pipe's buffer: reading one after the other
  // would stall the child.
  auto output = run_process(
      shell("head -c 300000 /dev/zero | tr '\\0' o; head -c 300000 /dev/zero | tr '\\0' e >&2; "
            "head -c 300000 /dev/zero | tr '\\0' o"));
  ASSERT_TRUE(output.has_value());
  // The script writes 300000 bytes of o before and after the block of e, hence 600000 here.
  EXPECT_EQ(output->stdout_bytes, std::string(600000, 'o'));
  EXPECT_EQ(output->stderr_bytes, std::string(300000, 'e'));
  EXPECT_TRUE(output->status.success());
}

TEST(Process, FeedsLargeInputWhileReading) {
  ProcessSpec spec;
  spec.program = "cat";
  spec.stdin_mode = StdinMode::pipe;
  // cat echoes while it reads, so writing all 2,000,000 bytes before reading anything would leave
  // both sides blocked on full pipes.
  std::string input(2'000'000, 'x');
  // A NUL in the middle shows that the data is passed by length and not as a C string.
  input[12345] = '\0';
  auto output = run_process(spec, input);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output->stdout_bytes, input);
}

TEST(Process, NullInputReadsEndOfFileAtOnce) {
  // stdin_mode stays at its default here; if the child inherited an open terminal instead, cat
  // would wait for typing.
  ProcessSpec spec;
  spec.program = "cat";
  auto output = run_process(spec);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output->stdout_bytes, "");
  EXPECT_EQ(output->status.code, 0);
}

TEST(Process, WriteIntoAnEndedChildIsAnErrorAndTheChildIsReaped) {
  ProcessSpec spec = shell("exit 3");
  spec.stdin_mode = StdinMode::pipe;
  auto child = ChildProcess::spawn(spec);
  ASSERT_TRUE(child.has_value());
  // The input is far larger than a pipe's usual buffer, so it cannot all be accepted before the
  // shell exits, and the writer has to meet the closed end.
  auto output = child->communicate(std::string(4'000'000, 'x'));
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().stage, ChildFailureStage::write_input);
  EXPECT_EQ(output.error().error.code, EPIPE);
  // ECHILD means there is no such child left to wait for, so communicate collected it even though
  // it failed.
  EXPECT_EQ(child->try_wait().error().code, ECHILD);
}

TEST(Process, ConversationOverASocketNeverWaitsAndEndsInEpipe) {
  // One request, one answer, then the child goes: a later write answers
  // EPIPE (no SIGPIPE, whatever the program does with it) and both output
  // streams report their end.
  ProcessSpec spec = shell("read line; echo \"got $line\"; echo bye >&2");
  spec.stdin_mode = StdinMode::socket;
  auto child = ChildProcess::spawn(spec);
  ASSERT_TRUE(child.has_value());
  ASSERT_EQ(child->write_some("ping\n"), 5u);
  std::string output;
  std::string errors;
  using Output = ChildProcess::Output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A descriptor below zero marks a stream that has ended. The deadline keeps a lost end of file
  // from hanging the test.
  while ((child->output_fd(Output::standard) >= 0 || child->output_fd(Output::errors) >= 0) &&
         std::chrono::steady_clock::now() < deadline) {
    // Both calls have to succeed in each round, also when nothing has arrived yet or when this
    // stream has ended and only the other one is still open.
    ASSERT_TRUE(child->read_some(Output::standard, output, 7).has_value());
    ASSERT_TRUE(child->read_some(Output::errors, errors, 64).has_value());
  }
  EXPECT_EQ(output, "got ping\n");
  EXPECT_EQ(errors, "bye\n");
  // Waiting first makes sure the child's end of the socket is gone before the late write.
  ASSERT_TRUE(child->wait().has_value());
  auto late = child->write_some(std::string(1'000'000, 'x'));
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().code, EPIPE);
}

TEST(Process, MissingProgramKeepsItsErrno) {
  ProcessSpec spec;
  spec.program = "quarn-no-such-program";
  auto output = run_process(spec);
  ASSERT_FALSE(output.has_value());
  // Tells a program that could not be started from one that started and then failed in the
  // exchange.
  EXPECT_FALSE(output.error().started);
  EXPECT_EQ(output.error().failure.error.text(), "No such file or directory (os error 2)");
}

TEST(Process, ProgramIsLookedUpOnTheChildsPath) {
  ProcessSpec spec;
  spec.program = "sh";
  spec.arg("-c").arg("true");
  // The test's own PATH still finds sh, so the run fails only if the lookup uses the child's
  // value.
  spec.set_env("PATH", "/nonexistent");
  EXPECT_FALSE(run_process(spec).has_value());
}

TEST(Process, EnvironmentChangesApplyInOrder) {
  // ${QUARN_B-unset} gives "unset" only for a variable that does not exist; an empty one would
  // print nothing after the bar.
  ProcessSpec spec = shell("printf '%s|%s' \"$QUARN_A\" \"${QUARN_B-unset}\"");
  spec.set_env("QUARN_A", "first").set_env("QUARN_A", "second");
  spec.set_env("QUARN_B", "x");
  // An entry without a value removes the variable, undoing the "x" set just before.
  spec.env.emplace_back("QUARN_B", std::nullopt);
  auto output = run_process(spec);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output->stdout_bytes, "second|unset");
}

TEST(Process, EndBySignalHasNoExitCode) {
  auto output = run_process(shell("kill -9 $$"));
  ASSERT_TRUE(output.has_value());
  EXPECT_FALSE(output->status.code.has_value());
  EXPECT_EQ(output->status.signal, SIGKILL);
  EXPECT_FALSE(output->status.success());
}

TEST(Process, ChildStartsWithDefaultBrokenPipeHandling) {
  // The test process ignores SIGPIPE like the program does; a child must not
  // inherit that, or it would loop on write errors instead of ending.
  ASSERT_EQ(::signal(SIGPIPE, SIG_IGN), SIG_IGN);
  ProcessSpec spec;
  spec.program = "cat";
  spec.arg("/proc/self/status");
  auto output = run_process(spec);
  ASSERT_TRUE(output.has_value());
  auto at = output->stdout_bytes.find("SigIgn:\t");
  ASSERT_NE(at, std::string::npos);
  // The label takes 8 characters and the mask 16 hex digits. Signal n is bit n-1, so SIGPIPE, 13
  // on Linux, is tested with 0x1000.
  unsigned long long ignored = std::stoull(output->stdout_bytes.substr(at + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0U);
}

TEST(Process, KillEndsARunningChild) {
  ProcessSpec spec;
  spec.program = "sleep";
  spec.arg("30");
  auto child = ChildProcess::spawn(spec);
  ASSERT_TRUE(child.has_value());
  auto running = child->try_wait();
  ASSERT_TRUE(running.has_value());
  // The outer value says that the query worked, the empty inner one that the child is still
  // running.
  EXPECT_FALSE(running->has_value());
  child->kill();
  auto status = child->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGKILL);
}

TEST(Process, DetachedChildOutlivesItsHandleAndIsReaped) {
  ProcessSpec spec;
  spec.program = "sleep";
  spec.arg("0.3");
  pid_t pid = 0;
  {
    auto child = ChildProcess::spawn(spec);
    ASSERT_TRUE(child.has_value());
    pid = child->pid();
    child->detach();
  }
  // Signal 0 delivers nothing and only asks whether the pid exists, which is also true for a
  // zombie.
  EXPECT_EQ(::kill(pid, 0), 0);
  // Gone, zombie included, once it has ended.
  for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Process, OsErrorTextFollowsTheTemplate) {
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

bool process_exists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(SpawnDetached, TheChildIsReapedWithoutWaitingForIt) {
  auto pid = spawn_detached(std::vector<std::string>{"true"});
  ASSERT_TRUE(pid.has_value()) << pid.error();
  // A zombie keeps its /proc entry until it is reaped.
  for (int i = 0; i < 2000 && process_exists(*pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(process_exists(*pid)) << "the finished child was left as a zombie";
}

// The inactivity limit ends a child whose processes all wait, and never one
// that still moves, however little and however it moves (limits scaled
// down from the remote runs' minutes).
TEST(Process, InactivityLimitEndsOnlyAWaitingChild) {
  using namespace std::chrono_literals;
  // The pid in the name keeps test processes running at the same time from sharing the file.
  std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("quarn-inactive-" + std::to_string(::getpid()));
  struct Case {
    const char* name;
    std::string script;
    bool ended;
  } cases[] = {
      {"waits", "sleep 5", true},
      {"waits_in_a_grandchild", "sh -c 'sleep 5'; echo never", true},
      {"writes_a_file_slowly",
       "i=0; while [ $i -lt 12 ]; do printf x >> '" + scratch.string() +
           "'; sleep 0.1; i=$((i+1)); done",
       false},
      {"prints_slowly", "i=0; while [ $i -lt 12 ]; do printf x; sleep 0.1; i=$((i+1)); done",
       false},
      {"computes", "i=0; while [ $i -lt 150000 ]; do i=$((i+1)); done", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessSpec spec = shell(c.script);
    // The slow writers take 12 steps of 0.1 s, at least 1.2 s in all. They outlast the 400 ms
    // limit three times over, yet no single pause reaches it.
    spec.inactivity_limit = 400ms;
    auto started = std::chrono::steady_clock::now();
    auto output = run_process(spec);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->ended_inactive, c.ended);
    EXPECT_EQ(output->status.success(), !c.ended);
    // Four seconds is less than the shortest sleep of the waiting cases, so they pass only by
    // being cut off, not by finishing.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
  }
  std::filesystem::remove(scratch);
}

// A child in its own session has no controlling terminal to wait on.
TEST(Process, OwnSessionLeavesTheTerminalBehind) {
  // The sixth field of stat is the session id, and it equals the process's own pid only in a
  // session leader. read is a shell builtin, so $$ stays the process being looked at.
  ProcessSpec spec = shell(
      "read -r pid comm state ppid pgrp sid rest < /proc/$$/stat; "
      "[ \"$sid\" = \"$$\" ] && printf own");
  spec.own_session = true;
  auto output = run_process(spec);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output->stdout_bytes, "own");
}

// Only the end of a long error output is kept, from a line start.
TEST(Process, StderrTailKeepsTheEnd) {
  ProcessSpec spec = shell(
      "head -c 3000000 /dev/zero | tr '\\0' x >&2; echo >&2; "
      "echo 'first reason' >&2; echo 'last reason' >&2");
  // The last 4096 bytes hold 4070 x, a newline and the 25 bytes of the two reasons. The cut line
  // of x is dropped, as its start is lost.
  spec.stderr_tail = 4096;
  auto output = run_process(spec);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output->stderr_bytes, "first reason\nlast reason\n");
}

}  // namespace
}  // namespace quarn
