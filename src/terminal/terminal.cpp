#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "core/shell_handle.h"
#include "core/text.h"

namespace quarn {

struct TerminalChannel {
  // An eventfd that wakes the reader from its poll: input was queued, output
  // was delivered, or the session is closing.
  FileDescriptor wake{-1};
  std::mutex mutex;
  std::string input;   // accepted by terminal_write, not yet taken by the terminal
  std::string output;  // read from the terminal, not yet taken by the event loop
  bool delivery_pending = false;
  bool stop = false;    // closed: drain what is there and end
  bool silent = false;  // the program is ending: send nothing more
  bool finished = false;

  void wake_reader() const {
    std::uint64_t one = 1;
    (void)!::write(wake.get(), &one, sizeof one);
  }
};

namespace {

constexpr auto kill_check_pause = std::chrono::milliseconds(50);
constexpr int kill_checks = 5;
// Output read after a close, before the reader gives up on a job that
// survived the hang-up and keeps printing.
constexpr int drain_reads_after_close = 16;

const std::string no_longer_running = "This terminal session is no longer running.";

winsize terminal_size(std::uint16_t cols, std::uint16_t rows) {
  winsize size{};
  size.ws_row = rows == 0 ? 1 : rows;
  size.ws_col = cols == 0 ? 1 : cols;
  return size;
}

// SIGHUP, up to five checks 50 ms apart, then SIGKILL and a blocking wait,
// so the shell never stays behind as a zombie. The outcome is not reported.
void kill_terminal_shell(ChildProcess& child) {
  if (child.pid() <= 0) return;
  // Should even the hang-up fail, the handle's own end still kills and reaps.
  if (::kill(child.pid(), SIGHUP) != 0) return;
  for (int check = 0; check < kill_checks; ++check) {
    if (check > 0) std::this_thread::sleep_for(kill_check_pause);
    auto status = child.try_wait();
    if (!status || status->has_value()) return;
  }
  child.kill();
  (void)child.wait();
}

std::string login_shell() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_shell == nullptr)
    return {};
  return found->pw_shell;
}

struct PseudoTerminal {
  FileDescriptor master{-1};
  FileDescriptor slave{-1};
  std::string slave_path;
};

std::expected<PseudoTerminal, int> open_pseudo_terminal(std::uint16_t cols, std::uint16_t rows) {
  PseudoTerminal pair;
  pair.master = FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pair.master.valid()) return std::unexpected(errno);
  if (::grantpt(pair.master.get()) != 0 || ::unlockpt(pair.master.get()) != 0)
    return std::unexpected(errno);
  std::array<char, 128> name{};
  if (int error = ::ptsname_r(pair.master.get(), name.data(), name.size()); error != 0)
    return std::unexpected(error);
  pair.slave_path = name.data();
  winsize size = terminal_size(cols, rows);
  if (::ioctl(pair.master.get(), TIOCSWINSZ, &size) != 0) return std::unexpected(errno);
  pair.slave = FileDescriptor(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pair.slave.valid()) return std::unexpected(errno);
  return pair;
}

std::expected<ChildProcess, SystemError> start_shell(const PseudoTerminal& pair,
                                                     const std::string& cwd) {
  const char* configured = std::getenv("SHELL");
  ProcessSpec spec;
  spec.program = configured != nullptr && is_valid_utf8(configured) ? configured : "/bin/sh";
  spec.terminal = pair.slave_path;
  spec.working_directory = cwd;
  spec.stdin_mode = StdinMode::inherit;
  spec.stdout_mode = OutputMode::inherit;
  spec.stderr_mode = OutputMode::inherit;
  spec.set_env("TERM", "xterm-256color");
  spec.set_env("COLORTERM", "truecolor");
  if (configured == nullptr) {
    if (std::string shell = login_shell(); !shell.empty()) spec.set_env("SHELL", shell);
  }
  return ChildProcess::spawn(spec);
}

// Hands queued input to the terminal as far as it takes it now; input the
// terminal refuses for good (the shell has gone) is dropped.
void flush_queued_input(TerminalChannel& channel, int fd) {
  std::lock_guard lock(channel.mutex);
  while (!channel.input.empty()) {
    ssize_t written = ::write(fd, channel.input.data(), channel.input.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) channel.input.clear();
      return;
    }
    channel.input.erase(0, static_cast<std::size_t>(written));
  }
}

// Output goes out as one "terminal:data" per delivery of the event loop,
// carrying everything read until then.
void deliver_output(ShellHandle& shell, const std::string& id,
                    const std::shared_ptr<TerminalChannel>& channel, std::string text) {
  {
    std::lock_guard lock(channel->mutex);
    if (channel->silent) return;
    channel->output += text;
    if (channel->delivery_pending) return;
    channel->delivery_pending = true;
  }
  shell.emit_event_later("terminal:data", [channel, id]() {
    std::string data;
    {
      std::lock_guard lock(channel->mutex);
      data.swap(channel->output);
      channel->delivery_pending = false;
    }
    if (data.size() >= terminal_undelivered_limit) channel->wake_reader();
    return Json{{"id", id}, {"data", std::move(data)}};
  });
}

}  // namespace

std::string take_utf8_prefix(std::string& pending) {
  Utf8Break first = find_utf8_break(pending);
  if (first.valid == pending.size()) return std::exchange(pending, {});
  std::string text = pending.substr(0, first.valid);
  std::size_t at = first.valid;
  Utf8Break next = first;
  while (true) {
    if (next.cut_short) break;
    at += next.invalid;
    std::string_view rest = std::string_view(pending).substr(at);
    next = find_utf8_break(rest);
    text.append(rest.substr(0, next.valid));
    at += next.valid;
    if (at == pending.size()) break;
  }
  pending.erase(0, at);
  return text;
}

TerminalState::~TerminalState() {
  std::vector<TerminalSession> ending;
  {
    std::lock_guard lock(mutex);
    for (auto& [id, session] : sessions) ending.push_back(std::move(session));
    sessions.clear();
    for (Reader& reader : readers) {
      std::lock_guard channel_lock(reader.channel->mutex);
      reader.channel->silent = true;
      reader.channel->stop = true;
      reader.channel->wake_reader();
    }
  }
  for (TerminalSession& session : ending) kill_terminal_shell(session.child);
  for (Reader& reader : readers)
    if (reader.thread.joinable()) reader.thread.join();
}

std::expected<void, std::string> open_terminal_session(TerminalState& state, ShellHandle& shell,
                                                       const std::string& id,
                                                       const std::string& cwd, std::uint16_t cols,
                                                       std::uint16_t rows) {
  std::lock_guard lock(state.mutex);
  if (state.sessions.contains(id)) return {};

  struct stat info {};
  if (::stat(cwd.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return std::unexpected("Working directory does not exist: " + cwd);

  auto pair = open_pseudo_terminal(cols, rows);
  if (!pair)
    return std::unexpected("Could not open a pseudo terminal: " + os_error_text(pair.error()));

  auto child = start_shell(*pair, cwd);
  if (!child) return std::unexpected("Could not start the shell: " + child.error().text());
  pair->slave.close_now();

  // From here on a failure must not leave the started shell behind.
  auto fail = [&](std::string message) -> std::expected<void, std::string> {
    kill_terminal_shell(*child);
    return std::unexpected(std::move(message));
  };
  FileDescriptor reader(::fcntl(pair->master.get(), F_DUPFD_CLOEXEC, 0));
  if (!reader.valid()) return fail("Could not read from the terminal: " + os_error_text(errno));
  auto channel = std::make_shared<TerminalChannel>();
  channel->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!channel->wake.valid())
    return fail("Could not read from the terminal: " + os_error_text(errno));
  // The writer never blocks the main thread: what the terminal does not take
  // at once waits in the channel's queue.
  int flags = ::fcntl(pair->master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(pair->master.get(), F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("Could not write to the terminal: " + os_error_text(errno));

  // Finished readers are joined here, so their threads do not pile up.
  std::erase_if(state.readers, [](TerminalState::Reader& old) {
    std::lock_guard channel_lock(old.channel->mutex);
    if (!old.channel->finished) return false;
    old.thread.join();
    return true;
  });
  std::uint64_t generation = state.next_generation++;
  try {
    std::thread thread(terminal_reader_loop, std::ref(state), std::ref(shell), id, generation,
                       std::move(reader), channel);
    state.readers.push_back({std::move(thread), channel});
  } catch (const std::system_error& error) {
    return fail("Could not read from the terminal: " + os_error_text(error.code().value()));
  }
  state.sessions.emplace(
      id, TerminalSession{generation, std::move(pair->master), channel, std::move(*child)});
  return {};
}

std::expected<void, std::string> write_terminal_input(TerminalState& state, const std::string& id,
                                                      std::string_view data) {
  std::lock_guard lock(state.mutex);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return std::unexpected(no_longer_running);
  TerminalSession& session = found->second;
  TerminalChannel& channel = *session.channel;
  std::lock_guard channel_lock(channel.mutex);
  if (channel.input.size() + data.size() > terminal_input_limit)
    return std::unexpected("Could not send input to the terminal: input queue full");
  std::size_t written = 0;
  // Queued input goes first, so what is written now must queue behind it.
  while (channel.input.empty() && written < data.size()) {
    ssize_t result = ::write(session.master.get(), data.data() + written, data.size() - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      return std::unexpected("Could not send input to the terminal: " + os_error_text(errno));
    }
    written += static_cast<std::size_t>(result);
  }
  if (written < data.size()) {
    channel.input.append(data.substr(written));
    channel.wake_reader();
  }
  return {};
}

std::expected<void, std::string> resize_terminal_session(TerminalState& state,
                                                         const std::string& id, std::uint16_t cols,
                                                         std::uint16_t rows) {
  std::lock_guard lock(state.mutex);
  auto found = state.sessions.find(id);
  // A panel may resize a session that ended a moment ago: nothing to size.
  if (found == state.sessions.end()) return {};
  winsize size = terminal_size(cols, rows);
  if (::ioctl(found->second.master.get(), TIOCSWINSZ, &size) != 0)
    return std::unexpected("Could not resize the terminal: " + os_error_text(errno));
  return {};
}

std::expected<void, std::string> close_terminal_session(TerminalState& state,
                                                        const std::string& id) {
  std::lock_guard lock(state.mutex);
  auto found = state.sessions.find(id);
  if (found == state.sessions.end()) return {};
  TerminalSession session = std::move(found->second);
  state.sessions.erase(found);
  kill_terminal_shell(session.child);
  // A job that survived the hang-up still holds the terminal open; the
  // reader is told to end rather than wait for it.
  std::lock_guard channel_lock(session.channel->mutex);
  session.channel->stop = true;
  session.channel->wake_reader();
  return {};
}

void close_all_terminals(TerminalState& state) {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(state.mutex);
    for (const auto& [id, session] : state.sessions) ids.push_back(id);
  }
  for (const std::string& id : ids) (void)close_terminal_session(state, id);
  std::vector<TerminalState::Reader> readers;
  {
    std::lock_guard lock(state.mutex);
    readers.swap(state.readers);
  }
  for (TerminalState::Reader& reader : readers)
    if (reader.thread.joinable()) reader.thread.join();
}

void terminal_reader_loop(TerminalState& state, ShellHandle& shell, std::string id,
                          std::uint64_t generation, FileDescriptor reader,
                          std::shared_ptr<TerminalChannel> channel) {
  std::string pending;
  std::array<char, terminal_read_size> buffer;
  std::string end_message;
  int drain_reads = -1;  // counting down once the session is closed
  while (true) {
    bool paused = false;
    bool has_input = false;
    {
      std::lock_guard lock(channel->mutex);
      if (channel->silent) break;
      if (channel->stop && drain_reads < 0) drain_reads = drain_reads_after_close;
      paused = channel->output.size() >= terminal_undelivered_limit && drain_reads < 0;
      has_input = !channel->input.empty();
    }
    if (drain_reads == 0) break;
    std::array<pollfd, 2> watched{pollfd{channel->wake.get(), POLLIN, 0},
                                  pollfd{reader.get(), 0, 0}};
    if (!paused) watched[1].events |= POLLIN;
    if (has_input) watched[1].events |= POLLOUT;
    nfds_t count = watched[1].events == 0 ? 1 : 2;
    int timeout = drain_reads >= 0 ? 0 : -1;
    int ready = ::poll(watched.data(), count, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      end_message = os_error_text(errno);
      break;
    }
    if (ready == 0) break;  // closed, and nothing more to read
    if (watched[0].revents != 0) {
      std::uint64_t ignored = 0;
      (void)!::read(channel->wake.get(), &ignored, sizeof ignored);
    }
    if (count < 2 || watched[1].revents == 0) continue;
    if (has_input) flush_queued_input(*channel, reader.get());
    if (paused) continue;
    if ((watched[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    ssize_t got = ::read(reader.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      // Linux answers EIO on the master once the last holder of the slave
      // side is gone: the ordinary end of a shell, not a failure to report.
      if (errno != EIO) end_message = os_error_text(errno);
      break;
    }
    if (got == 0) break;
    if (drain_reads > 0) --drain_reads;
    pending.append(buffer.data(), static_cast<std::size_t>(got));
    std::string text = take_utf8_prefix(pending);
    if (!text.empty()) deliver_output(shell, id, channel, std::move(text));
  }
  reader.close_now();

  bool silent = false;
  {
    std::lock_guard channel_lock(channel->mutex);
    silent = channel->silent;
  }
  if (!silent) {
    std::lock_guard lock(state.mutex);
    auto found = state.sessions.find(id);
    // Only its own session: the id may already name a newer one.
    if (found != state.sessions.end() && found->second.generation == generation) {
      TerminalSession session = std::move(found->second);
      state.sessions.erase(found);
      kill_terminal_shell(session.child);
    }
  }
  std::lock_guard channel_lock(channel->mutex);
  if (!channel->silent)
    shell.emit_event("terminal:exit", Json{{"id", id}, {"message", end_message}});
  channel->finished = true;
}

CommandResult terminal_open_command(CommandContext& call, TerminalState& state) {
  QUARN_TRY(auto id, read_arg<std::string>(call, "id"));
  QUARN_TRY(auto cwd, read_arg<std::string>(call, "cwd"));
  QUARN_TRY(auto cols, read_arg<std::uint16_t>(call, "cols"));
  QUARN_TRY(auto rows, read_arg<std::uint16_t>(call, "rows"));
  auto done = open_terminal_session(state, call.shell, id, cwd, cols, rows);
  if (!done) return std::unexpected(std::move(done.error()));
  return nullptr;
}

CommandResult terminal_write_command(CommandContext& call, TerminalState& state) {
  QUARN_TRY(auto id, read_arg<std::string>(call, "id"));
  QUARN_TRY(auto data, read_arg<RawText>(call, "data"));
  auto done = write_terminal_input(state, id, data.text);
  if (!done) return std::unexpected(std::move(done.error()));
  return nullptr;
}

CommandResult terminal_resize_command(CommandContext& call, TerminalState& state) {
  QUARN_TRY(auto id, read_arg<std::string>(call, "id"));
  QUARN_TRY(auto cols, read_arg<std::uint16_t>(call, "cols"));
  QUARN_TRY(auto rows, read_arg<std::uint16_t>(call, "rows"));
  auto done = resize_terminal_session(state, id, cols, rows);
  if (!done) return std::unexpected(std::move(done.error()));
  return nullptr;
}

CommandResult terminal_close_command(CommandContext& call, TerminalState& state) {
  QUARN_TRY(auto id, read_arg<std::string>(call, "id"));
  auto done = close_terminal_session(state, id);
  if (!done) return std::unexpected(std::move(done.error()));
  return nullptr;
}

}  // namespace quarn
