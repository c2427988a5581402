/*
 * Starts child processes with posix_spawn, exchanges data with them and reaps them. `spawn` checks
 * the spec, finds the program, collects descriptor changes and attributes, and returns a
 * ChildProcess that owns the pid and the parent's pipe ends. From there a caller either streams
 * with write_some, read_some and the wait methods, or lets `communicate` do it all in one poll
 * loop. The `reaped_` flag guards every later signal or wait, because a reaped pid may belong to
 * another process. Unless detached, a child still running when its owner is destroyed is killed
 * with its group.
 */
#include "core/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "core/file_descriptor.h"
#include "core/text.h"

extern char** environ;

namespace quarn {
namespace {

// The '=' must follow directly: "PATHS=x" does not match the name "PATH", while "PATH=x" does.
bool env_entry_has_name(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
         entry[name.size()] == '=';
}

// Changes are applied in order, and old entries are erased before a new one is added, so a name
// set twice ends up once with its last value. A change without a value only removes the variable.
std::vector<std::string> child_environment(const ProcessSpec& spec) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : spec.env) {
    std::erase_if(entries,
                  [&](const std::string& entry) { return env_entry_has_name(entry, name); });
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// execvp's rules, but on the PATH the child will see: empty entries mean the
// current directory, a found file that is not executable gives EACCES.
std::expected<std::string, SystemError> find_program(const ProcessSpec& spec) {
  if (spec.program.empty()) return std::unexpected(SystemError{ENOENT});
  // A name with a slash is not searched or checked here; if it cannot be run, posix_spawn reports
  // the error.
  if (spec.program.find('/') != std::string::npos) return spec.program;
  // The default applies both when PATH is unset and when the spec removes it.
  std::string search_path = spec.env_value("PATH").value_or("/bin:/usr/bin");
  int error = ENOENT;
  std::size_t start = 0;
  while (true) {
    std::size_t end = search_path.find(':', start);
    std::string directory =
        search_path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // For the program "x", the path "/a::/b" gives "/a/x", "./x" and "/b/x" in turn.
    std::string candidate = (directory.empty() ? "." : directory) + "/" + spec.program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      // Only remembered, since a later directory may still hold an executable one.
      error = EACCES;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::unexpected(SystemError{error});
}

// Setting -1 makes a second call harmless; without it, the same number could by then be another
// open file.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Closes whatever ends it still holds when it goes out of scope, which covers the early error
// returns in `spawn` as well as the child's ends after success.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  ~Pipe() {
    close_fd(read_end);
    close_fd(write_end);
  }
};

std::expected<void, SystemError> open_pipe(Pipe& pipe) {
  int fds[2];
  // Close-on-exec is set as part of creation, so a child started by another thread at the same
  // moment cannot inherit an end and hold the pipe open. The dup2 action in the child makes a copy
  // without that flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(SystemError{errno});
  pipe.read_end = fds[0];
  pipe.write_end = fds[1];
  return {};
}

// A child either exited with a code or was ended by a signal, so only one of the two fields is
// set.
ExitStatus decode_wait_status(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (WIFSIGNALED(status) && WCOREDUMP(status)) result.core_dumped = true;
  return result;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  // The two structures may own memory that the destructor frees, so a copy would free it twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Only records what the child will do to descriptor `target`; nothing is changed in this process
// except that capture opens the pipe. The caller keeps ownership of `file_fd`.
std::expected<void, SystemError> connect_output(SpawnSetup& setup, OutputMode mode, int target,
                                                int file_fd, Pipe& pipe) {
  int result = 0;
  switch (mode) {
    case OutputMode::capture: {
      auto opened = open_pipe(pipe);
      if (!opened) return opened;
      result = ::posix_spawn_file_actions_adddup2(&setup.actions_, pipe.write_end, target);
      break;
    }
    case OutputMode::null:
      result =
          ::posix_spawn_file_actions_addopen(&setup.actions_, target, "/dev/null", O_WRONLY, 0);
      break;
    case OutputMode::file:
      if (file_fd < 0) return std::unexpected(SystemError{EBADF});
      result = ::posix_spawn_file_actions_adddup2(&setup.actions_, file_fd, target);
      break;
    case OutputMode::inherit:
      break;
  }
  // The posix_spawn functions return their error number instead of setting errno, so `result` is
  // the code to pass on.
  if (result != 0) return std::unexpected(SystemError{result});
  return {};
}

// For "rchar: 42\n" the blank is skipped, the digits build 4 and then 42, and the newline ends the
// number. A missing name gives no value.
std::optional<std::uint64_t> io_counter(std::string_view io, std::string_view name) {
  std::size_t at = io.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t index = at + name.size(); index < io.size(); ++index) {
    char c = io[index];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::string small_file(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // A process can end between the listing of /proc and this open. Its file then reads as empty,
  // and group_activity counts nothing for it.
  if (!file.valid()) return {};
  char buffer[1024];
  ssize_t got = ::read(file.get(), buffer, sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// Everything the processes of a group have done so far: CPU ticks and bytes
// read and written, summed. It stands still only while all of them wait.
std::uint64_t group_activity(pid_t group) {
  std::uint64_t total = 0;
  DIR* processes = ::opendir("/proc");
  // With no samples to compare, every call returns 0, and `communicate` sees activity only through
  // the pipes.
  if (processes == nullptr) return 0;
  while (dirent* entry = ::readdir(processes)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string folder = std::string("/proc/") + entry->d_name + "/";
    std::string stat = small_file(folder + "stat");
    // The fields after the command name, which may hold blanks: state is
    // the first, the group the third, user and system time the 12th and 13th.
    std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::vector<std::uint64_t> fields;
    // Skips the parenthesis and the blank after it. In "12 (a b) S 1 12 ..." the fields start at
    // "S", giving 0, 1 and 12, so fields[2] is the group.
    std::size_t at = name_end + 2;
    while (at < stat.size() && fields.size() < 13) {
      std::size_t end = stat.find(' ', at);
      if (end == std::string::npos) end = stat.size();
      std::uint64_t value = 0;
      for (std::size_t index = at; index < end; ++index) {
        // Characters other than digits are passed over, so the state letter becomes 0 but still
        // takes up its position in the list.
        if (stat[index] >= '0' && stat[index] <= '9')
          value = value * 10 + static_cast<std::uint64_t>(stat[index] - '0');
      }
      fields.push_back(value);
      at = end + 1;
    }
    if (fields.size() < 13 || fields[2] != static_cast<std::uint64_t>(group)) continue;
    total += fields[11] + fields[12];
    std::string io = small_file(folder + "io");
    // If the io file cannot be read, the process still counts with its CPU time.
    total += io_counter(io, "rchar:").value_or(0) + io_counter(io, "wchar:").value_or(0);
  }
  ::closedir(processes);
  return total;
}

}  // namespace

// Code 2, for example, gives "No such file or directory (os error 2)".
std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* description = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(code) + ")";
}

std::string SystemError::text() const { return os_error_text(code); }

// Searched from the back so that the last change to a name wins, as in child_environment. A change
// that removes the variable returns no value and does not fall through to the inherited one.
std::optional<std::string> ProcessSpec::env_value(std::string_view name) const {
  for (auto change = env.rbegin(); change != env.rend(); ++change) {
    if (change->first == name) return change->second;
  }
  const char* inherited = ::getenv(std::string(name).c_str());
  if (inherited == nullptr) return std::nullopt;
  return std::string(inherited);
}

// The file actions run in the child in the order they are added here, so the standard streams are
// connected before all higher descriptors are closed. On an early return the local objects close
// every descriptor opened so far.
std::expected<ChildProcess, SystemError> ChildProcess::spawn(const ProcessSpec& spec) {
  // A NUL byte would silently cut a C string short: a path "a\0b" would
  // name "a" to the child. Such a command is refused rather than started.
  auto has_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  bool cut_short =
      has_nul(spec.program) || std::any_of(spec.args.begin(), spec.args.end(), has_nul);
  for (const auto& [name, value] : spec.env)
    cut_short = cut_short || has_nul(name) || (value && has_nul(*value));
  if (cut_short) return std::unexpected(SystemError{EINVAL});

  auto program = find_program(spec);
  if (!program) return std::unexpected(program.error());

  SpawnSetup setup;
  Pipe input;
  Pipe output;
  Pipe error_output;
  int result = 0;
  switch (spec.stdin_mode) {
    case StdinMode::null:
      result = ::posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY, 0);
      break;
    case StdinMode::pipe: {
      auto opened = open_pipe(input);
      if (!opened) return std::unexpected(opened.error());
      result = ::posix_spawn_file_actions_adddup2(&setup.actions_, input.read_end, 0);
      break;
    }
    case StdinMode::socket: {
      int ends[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return std::unexpected(SystemError{errno});
      // The two ends are equal, so which one plays the write end is free to choose. Stored in a
      // Pipe, they are handed over and closed like those of a real pipe.
      input.write_end = ends[0];
      input.read_end = ends[1];
      result = ::posix_spawn_file_actions_adddup2(&setup.actions_, input.read_end, 0);
      break;
    }
    case StdinMode::inherit:
      break;
  }
  if (result != 0) return std::unexpected(SystemError{result});
  if (auto connected = connect_output(setup, spec.stdout_mode, 1, spec.stdout_fd, output);
      !connected)
    return std::unexpected(connected.error());
  if (auto connected = connect_output(setup, spec.stderr_mode, 2, spec.stderr_fd, error_output);
      !connected)
    return std::unexpected(connected.error());
  // These actions come after the stdin, stdout and stderr modes and therefore replace all three
  // with the terminal.
  if (spec.terminal) {
    // Opened after the new session has begun, so it becomes the session's
    // controlling terminal.
    result =
        ::posix_spawn_file_actions_addopen(&setup.actions_, 0, spec.terminal->c_str(), O_RDWR, 0);
    if (result == 0) result = ::posix_spawn_file_actions_adddup2(&setup.actions_, 0, 1);
    if (result == 0) result = ::posix_spawn_file_actions_adddup2(&setup.actions_, 0, 2);
    if (result != 0) return std::unexpected(SystemError{result});
  }
  // Descriptors the program did not mean to hand over (its own, or ones it
  // inherited) stay out of every child.
  result = ::posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3);
  if (result != 0) return std::unexpected(SystemError{result});
  if (spec.working_directory) {
    result =
        ::posix_spawn_file_actions_addchdir_np(&setup.actions_, spec.working_directory->c_str());
    if (result != 0) return std::unexpected(SystemError{result});
  }

  // The program ignores SIGPIPE and worker threads may block signals; a
  // child must start with the defaults, as after a fresh exec.
  sigset_t empty_mask;
  sigemptyset(&empty_mask);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  for (int number : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM})
    sigaddset(&default_signals, number);
  ::posix_spawnattr_setsigmask(&setup.attributes_, &empty_mask);
  ::posix_spawnattr_setsigdefault(&setup.attributes_, &default_signals);
  ::posix_spawnattr_setpgroup(&setup.attributes_, 0);
  // A session leader also leads its own process group.
  short group_flag = spec.terminal || spec.own_session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
  ::posix_spawnattr_setflags(&setup.attributes_,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | group_flag);

  // envp and argv hold pointers into these strings, so the string vectors must stay alive and
  // unchanged until posix_spawn returns.
  std::vector<std::string> environment = child_environment(spec);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments;
  arguments.reserve(spec.args.size() + 1);
  // The child sees the name as given in the spec as its argv[0], while the path found by
  // find_program is what gets executed.
  arguments.push_back(spec.program);
  arguments.insert(arguments.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  result = ::posix_spawn(&pid, program->c_str(), &setup.actions_, &setup.attributes_, argv.data(),
                         envp.data());
  if (result != 0) return std::unexpected(SystemError{result});

  ChildProcess child;
  child.pid_ = pid;
  // The child leads its own group, so its pid also names the group that is killed on a signal.
  child.cleanup_ = register_child_group(pid);
  // If the call fails, the value is -1 and wait_for falls back to sleeping.
  child.pid_fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // The swaps leave -1 in the Pipe objects, which then close only the child's ends on return. If
  // this process kept a write end of stdout or stderr, reading it would never reach the end of the
  // stream.
  std::swap(child.stdin_fd_, input.write_end);
  std::swap(child.stdout_fd_, output.read_end);
  std::swap(child.stderr_fd_, error_output.read_end);
  child.stderr_tail_ = spec.stderr_tail;
  child.inactivity_limit_ = spec.inactivity_limit;
  // With a blocking descriptor, a large input could stop this process in write while the child is
  // itself stuck on a full output pipe that nobody reads.
  if (child.stdin_fd_ >= 0) {
    int flags = ::fcntl(child.stdin_fd_, F_GETFL);
    if (flags >= 0) ::fcntl(child.stdin_fd_, F_SETFL, flags | O_NONBLOCK);
  }
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

// A child held so far is killed and reaped before the new one is taken over. The source is left
// with pid -1, so its destructor neither signals nor waits.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this == &other) return *this;
  close_pipes();
  reap_if_running();
  pid_ = std::exchange(other.pid_, -1);
  pid_fd_ = std::exchange(other.pid_fd_, -1);
  reaped_ = std::exchange(other.reaped_, false);
  stdin_fd_ = std::exchange(other.stdin_fd_, -1);
  stdout_fd_ = std::exchange(other.stdout_fd_, -1);
  stderr_fd_ = std::exchange(other.stderr_fd_, -1);
  stderr_tail_ = std::exchange(other.stderr_tail_, 0);
  inactivity_limit_ = std::exchange(other.inactivity_limit_, std::nullopt);
  cleanup_ = std::move(other.cleanup_);
  return *this;
}

ChildProcess::~ChildProcess() {
  close_pipes();
  reap_if_running();
}

// This includes the pid descriptor, so a later wait_for uses its sleeping path. waitpid needs only
// the pid and still works.
void ChildProcess::close_pipes() {
  close_fd(pid_fd_);
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
  close_fd(stderr_fd_);
}

// Must follow every successful waitpid: it stops `kill` and the signal cleanup from hitting a
// group whose number may have been reused.
void ChildProcess::mark_reaped() {
  reaped_ = true;
  cleanup_.release();
}

void ChildProcess::reap_if_running() {
  if (pid_ <= 0 || reaped_) return;
  kill();
  int status = 0;
  // Only an interrupted call is repeated; any other error means there is nothing to wait for.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  mark_reaped();
}

void ChildProcess::detach() {
  close_pipes();
  if (pid_ <= 0 || reaped_) return;
  // A launched browser or tool outlives the program.
  mark_reaped();
  // Something must still collect the exit status, or the child would remain a zombie while this
  // program runs. The thread gets its own copy of the pid because the object may be gone by then.
  std::thread([pid = pid_] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void ChildProcess::close_stdin() { close_fd(stdin_fd_); }

// Returns how many bytes were taken, which may be fewer than given. 0 means that the buffer is
// full for now, and the caller should offer the same bytes again later.
std::expected<std::size_t, SystemError> ChildProcess::write_some(std::string_view bytes) {
  if (stdin_fd_ < 0) return std::unexpected(SystemError{EPIPE});
  while (true) {
    // send() only works on the socket; both descriptors never block.
    ssize_t written = ::send(stdin_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A pipe refuses send with ENOTSOCK, so the same bytes go through write instead. errno then
    // belongs to whichever call was last.
    if (written < 0 && errno == ENOTSOCK) written = ::write(stdin_fd_, bytes.data(), bytes.size());
    if (written >= 0) return static_cast<std::size_t>(written);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return std::unexpected(SystemError{errno});
  }
}

// True means the stream is still open, even if an interrupted read added nothing; false means it
// has ended. This blocks until data arrives, since the output pipes are not set to non-blocking.
// `limit` must be above 0, because a read of 0 bytes looks like the end of the stream.
std::expected<bool, SystemError> ChildProcess::read_some(Output stream, std::string& sink,
                                                         std::size_t limit) {
  int& fd = stream == Output::standard ? stdout_fd_ : stderr_fd_;
  if (fd < 0) return false;
  const std::size_t old_size = sink.size();
  // Room is made at the end for the read, then cut back to what arrived: 10 old bytes, a limit of
  // 100 and 30 read leave 40. Existing content is untouched.
  sink.resize(old_size + limit);
  ssize_t got = ::read(fd, sink.data() + old_size, limit);
  sink.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got > 0) return true;
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got < 0) {
    SystemError error{errno};
    close_fd(fd);
    return std::unexpected(error);
  }
  close_fd(fd);
  return false;
}

void ChildProcess::kill() {
  // Until it is reaped, the child's pid (its group's id) cannot be reused.
  if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGKILL);
}

// An empty optional means the child is still running. The status can be fetched once; later calls
// give ECHILD without asking the system, as the pid may be in use again.
std::expected<std::optional<ExitStatus>, SystemError> ChildProcess::try_wait() {
  if (reaped_) return std::unexpected(SystemError{ECHILD});
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return std::unexpected(SystemError{errno});
  if (result == 0) return std::optional<ExitStatus>{};
  mark_reaped();
  return std::optional<ExitStatus>{decode_wait_status(status)};
}

// Blocks without a limit. A child waiting for more input, or for space in an output pipe, will not
// end while this call waits.
std::expected<ExitStatus, SystemError> ChildProcess::wait() {
  if (reaped_) return std::unexpected(SystemError{ECHILD});
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return std::unexpected(SystemError{errno});
  mark_reaped();
  return decode_wait_status(status);
}

std::expected<std::optional<ExitStatus>, SystemError> ChildProcess::wait_for(
    std::chrono::milliseconds timeout) {
  // The pid descriptor becomes readable when the child exits, so the wait ends at that moment. On
  // a timeout or an interrupting signal try_wait simply reports that it is still running.
  if (pid_fd_ >= 0) {
    pollfd watched{pid_fd_, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(timeout.count())) < 0 && errno != EINTR) {
      return std::unexpected(SystemError{errno});
    }
    return try_wait();
  }
  auto status = try_wait();
  if (!status || status->has_value()) return status;
  // Without a pid descriptor the full timeout is slept through, even if the child exits earlier.
  std::this_thread::sleep_for(timeout);
  return try_wait();
}

// Feeds the input and collects both outputs in one loop, because handling them one after another
// could leave the child blocked on the stream not being served. The child is waited for on every
// path, also after a failure.
std::expected<ProcessOutput, ChildFailure> ChildProcess::communicate(std::string_view input) {
  ProcessOutput output;
  std::optional<ChildFailure> failure;
  std::size_t written = 0;
  // With nothing to send, closing at once lets the child see the end of its input.
  if (stdin_fd_ >= 0 && input.empty()) close_fd(stdin_fd_);

  std::array<char, 65536> buffer;
  using Clock = std::chrono::steady_clock;
  auto last_activity = Clock::now();
  std::uint64_t last_sample = inactivity_limit_ ? group_activity(pid_) : 0;
  // Checked a few times within the limit, at most once a second.
  int poll_timeout = -1;
  if (inactivity_limit_) {
    // A limit of 2000 ms is checked every 500 ms, one of 20 ms every 10 instead of 5, and one of
    // 30000 ms every 1000.
    poll_timeout =
        static_cast<int>(std::clamp<std::int64_t>(inactivity_limit_->count() / 4, 10, 1000));
  }
  // Goes on until all streams are closed, not until the child exits; a process that inherited an
  // output pipe can keep it running.
  while (stdin_fd_ >= 0 || stdout_fd_ >= 0 || stderr_fd_ >= 0) {
    // Rebuilt in each round, so closed streams drop out. `owners` points at the members
    // themselves, and closing through it sets them to -1, which ends the loop.
    std::array<pollfd, 3> watched{};
    nfds_t count = 0;
    int* owners[3] = {};
    std::string* sinks[3] = {};
    auto watch = [&](int& fd, short events, std::string* sink) {
      if (fd < 0) return;
      watched[count] = pollfd{fd, events, 0};
      owners[count] = &fd;
      sinks[count] = sink;
      ++count;
    };
    watch(stdin_fd_, POLLOUT, nullptr);
    watch(stdout_fd_, POLLIN, &output.stdout_bytes);
    watch(stderr_fd_, POLLIN, &output.stderr_bytes);
    int ready = ::poll(watched.data(), count, poll_timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      failure = ChildFailure{ChildFailureStage::read_output, SystemError{errno}};
      break;
    }
    if (inactivity_limit_) {
      std::uint64_t sample = group_activity(pid_);
      // Compared for any difference, not for growth, since the sum falls when a process of the
      // group ends.
      if (ready > 0 || sample != last_sample) last_activity = Clock::now();
      last_sample = sample;
      if (Clock::now() - last_activity >= *inactivity_limit_) {
        // Whatever still holds the pipes open is not waited for.
        kill();
        output.ended_inactive = true;
        break;
      }
    }
    for (nfds_t index = 0; index < count; ++index) {
      // A hang-up or error is reported even though it was not requested. It has to reach the read
      // or write below, which then closes the stream; skipping it would make poll return at once
      // forever.
      if (watched[index].revents == 0) continue;
      int& fd = *owners[index];
      if (sinks[index] == nullptr) {
        ssize_t result = ::write(fd, input.data() + written, input.size() - written);
        if (result < 0) {
          if (errno == EINTR || errno == EAGAIN) continue;
          // Only the first failure is kept. The output streams are still read to their end, so the
          // child can finish, but the call then returns this failure instead of the output.
          if (!failure) failure = ChildFailure{ChildFailureStage::write_input, SystemError{errno}};
          close_fd(fd);
          continue;
        }
        written += static_cast<std::size_t>(result);
        // Closing after the last byte tells the child that the input is complete. Until then
        // `written` marks where the next partial write continues.
        if (written == input.size()) close_fd(fd);
        continue;
      }
      ssize_t result = ::read(fd, buffer.data(), buffer.size());
      if (result < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        if (!failure) failure = ChildFailure{ChildFailureStage::read_output, SystemError{errno}};
        close_fd(fd);
        continue;
      }
      if (result == 0) {
        close_fd(fd);
        continue;
      }
      sinks[index]->append(buffer.data(), static_cast<std::size_t>(result));
      // Trimmed in steps, so a long stream costs no more than twice the tail.
      if (sinks[index] == &output.stderr_bytes && stderr_tail_ > 0 &&
          output.stderr_bytes.size() > 2 * stderr_tail_) {
        // With a tail of 1000, nothing is cut at 2000 bytes, and at 2001 the text goes back to
        // about 1000.
        keep_tail(output.stderr_bytes, stderr_tail_);
      }
    }
  }
  // Up to twice the tail may be left from the loop, so it is cut once more.
  if (stderr_tail_ > 0) keep_tail(output.stderr_bytes, stderr_tail_);
  // After a failed poll pipes can still be open, and a child blocked on a full one would never
  // exit. Closing them first keeps the wait below from hanging on it.
  close_pipes();
  auto status = wait();
  if (failure) return std::unexpected(*failure);
  if (!status) return std::unexpected(ChildFailure{ChildFailureStage::wait, status.error()});
  output.status = *status;
  return output;
}

// The flag in the failure tells whether the child had been started: false when `spawn` failed,
// true when the error came afterwards.
std::expected<ProcessOutput, RunFailure> run_process(const ProcessSpec& spec,
                                                     std::string_view input) {
  auto child = ChildProcess::spawn(spec);
  if (!child) {
    return std::unexpected(RunFailure{false, ChildFailure{ChildFailureStage::wait, child.error()}});
  }
  auto output = child->communicate(input);
  if (!output) return std::unexpected(RunFailure{true, output.error()});
  return std::move(*output);
}

std::expected<pid_t, SystemError> spawn_detached(const ProcessSpec& spec) {
  auto child = ChildProcess::spawn(spec);
  if (!child) return std::unexpected(child.error());
  // The caller gets a plain number: once the background thread has reaped the child, the system
  // may give it to another process.
  pid_t pid = child->pid();
  child->detach();
  return pid;
}

std::expected<pid_t, std::string> spawn_detached(const std::vector<std::string>& argv) {
  // front() and begin() + 1 below need at least one element.
  if (argv.empty()) return std::unexpected(os_error_text(EINVAL));
  ProcessSpec spec;
  spec.program = argv.front();
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.stdout_mode = OutputMode::inherit;
  spec.stderr_mode = OutputMode::inherit;
  auto pid = spawn_detached(spec);
  if (!pid) return std::unexpected(pid.error().text());
  return *pid;
}

}  // namespace quarn
