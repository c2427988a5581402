// Child processes without a shell: a description (program, argv, changes to
// the inherited environment, what each standard stream is connected to), a
// posix_spawn start, and a poll loop that feeds standard input and drains
// both output pipes together so no stream can stall the child. Failures keep
// their errno so callers can write the "{} (os error {})" texts.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/signal_cleanup.h"

namespace quarn {

// An errno value; `text()` is "{description} (os error {n})".
struct SystemError {
  int code = 0;
  std::string text() const;
};
std::string os_error_text(int code);

// How a child ended: an exit code, or the signal that ended it.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;
  bool core_dumped = false;
  bool success() const { return code.has_value() && *code == 0; }
};

// `socket`: for a child that takes requests on standard input for a long
// time; a write to it after it has gone answers EPIPE instead of raising
// SIGPIPE, whatever the program does with that signal.
enum class StdinMode { null, pipe, socket, inherit };
enum class OutputMode { capture, null, inherit, file };

struct ProcessSpec {
  // A bare name is looked up on the PATH of the child's environment.
  std::string program;
  std::vector<std::string> args;
  // Applied in order on top of the inherited environment; nullopt removes.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::optional<std::string> working_directory;
  StdinMode stdin_mode = StdinMode::null;
  OutputMode stdout_mode = OutputMode::capture;
  OutputMode stderr_mode = OutputMode::capture;
  // Descriptors for OutputMode::file; the caller keeps ownership.
  int stdout_fd = -1;
  int stderr_fd = -1;
  // A pseudo-terminal's slave device: the child starts a new session with it
  // as controlling terminal and standard streams (the modes above unused).
  std::optional<std::string> terminal;
  // A new session without a controlling terminal: nothing the child starts
  // (a hook, a credential prompt) can open /dev/tty and wait on it, nor be
  // stopped for reading from the program's own terminal.
  bool own_session = false;
  // When not 0, a captured standard error keeps only about its last this
  // many bytes (from a line start): the end, where a failing program says
  // why. What a hook prints without end never fills the memory.
  std::size_t stderr_tail = 0;
  // When set, a child whose process group neither reads, writes nor
  // computes anything for this long (a remote that accepted the connection
  // and then says nothing) is ended; its output says so.
  std::optional<std::chrono::milliseconds> inactivity_limit;

  ProcessSpec& arg(std::string value) {
    args.push_back(std::move(value));
    return *this;
  }
  ProcessSpec& set_env(std::string name, std::string value) {
    env.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // The value the child will see for `name`, after the changes above.
  std::optional<std::string> env_value(std::string_view name) const;
};

// Everything a finished child wrote, with how it ended.
struct ProcessOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  ExitStatus status;
  // Ended by the inactivity limit of its description.
  bool ended_inactive = false;
};

// Which step of talking to a running child failed.
enum class ChildFailureStage { write_input, read_output, wait };
struct ChildFailure {
  ChildFailureStage stage;
  SystemError error;
};

// Every child leads its own process group, so ending it (a cancellation, or
// a signal that ends the program) also ends what it started, such as git's
// remote helpers and the askpass script.
class ChildProcess {
 public:
  static std::expected<ChildProcess, SystemError> spawn(const ProcessSpec& spec);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child that was never waited for is killed and reaped, so none outlives
  // its owner as a zombie.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  bool has_stdin_pipe() const { return stdin_fd_ >= 0; }

  // For a child that keeps talking (requests in, answers as they come):
  // the descriptors to poll, -1 once closed, and transfers that never wait.
  enum class Output { standard, errors };
  int stdin_fd() const { return stdin_fd_; }
  int output_fd(Output stream) const {
    return stream == Output::standard ? stdout_fd_ : stderr_fd_;
  }
  // Writes what standard input takes now: the count written, 0 when it is
  // full. A child that has gone answers EPIPE.
  std::expected<std::size_t, SystemError> write_some(std::string_view bytes);
  // Appends at most `limit` bytes of what `stream` holds now to `sink`:
  // false at its end. The stream is closed at its end and on an error.
  std::expected<bool, SystemError> read_some(Output stream, std::string& sink, std::size_t limit);
  void close_stdin();

  // Writes `input` to a piped standard input (then closes it) while draining
  // the captured streams, then waits. A failed write still drains and reaps
  // the child before the write error is answered.
  std::expected<ProcessOutput, ChildFailure> communicate(std::string_view input = {});
  // Non-blocking: the status once the child has ended, nullopt while it runs.
  std::expected<std::optional<ExitStatus>, SystemError> try_wait();
  std::expected<ExitStatus, SystemError> wait();
  // Waits at most `timeout` for the child to end: its status, or nullopt
  // while it still runs.
  std::expected<std::optional<ExitStatus>, SystemError> wait_for(std::chrono::milliseconds timeout);
  // Forced termination of the child's process group; the caller still
  // waits for the child.
  void kill();
  // Lets the child run on unwatched (a launched browser or tool): our pipe
  // ends are closed and a background thread reaps it when it ends.
  void detach();

 private:
  ChildProcess() = default;
  void close_pipes();
  void reap_if_running();
  void mark_reaped();

  pid_t pid_ = -1;
  int pid_fd_ = -1;  // -1 where the kernel has no process descriptors
  bool reaped_ = false;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::size_t stderr_tail_ = 0;
  std::optional<std::chrono::milliseconds> inactivity_limit_;
  SignalCleanupEntry cleanup_;
};

// Starts the child and communicates with it. `started` is false when the
// child could not be started at all (the error is the start failure).
struct RunFailure {
  bool started = false;
  ChildFailure failure;
};
std::expected<ProcessOutput, RunFailure> run_process(const ProcessSpec& spec,
                                                     std::string_view input = {});

// Starts the child without waiting for it (a launched browser, file manager
// or tool); a watcher thread reaps it when it ends, so no zombie is left.
std::expected<pid_t, SystemError> spawn_detached(const ProcessSpec& spec);
// argv[0] (looked up on PATH) with standard input from /dev/null and the
// program's own output streams; the error is the system's error text.
std::expected<pid_t, std::string> spawn_detached(const std::vector<std::string>& argv);

}  // namespace quarn
