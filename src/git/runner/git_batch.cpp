/*
 * Runs a git child process over three descriptors and exchanges requests and answers with it
 * through buffers. start spawns the child; send queues request bytes, and receive polls, moves
 * bytes both ways and cuts one whole answer off the front of the output. read_to_end is the other
 * way to use a child: it closes the input, drains both output streams and collects the exit
 * status. Waiting is built on watch, which lists the open streams for poll, and transfer, which
 * must follow it and walks the same entries in the same order. A pid_ of -1 marks an object
 * without a child, and stop brings it to that state.
 */
#include "git/runner/git_batch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "core/text.h"
#include "git/runner/long_runs.h"

extern char** environ;

namespace quarn {
namespace {

// Upper bound on one wait in poll, so the caller's check gets its turn again even while the child
// stays silent.
constexpr int poll_interval_ms = 60;

// Setting the descriptor to -1 makes a second call harmless, which the failure path and stop rely
// on.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts from this program's own environment and applies the overrides in order. An override first
// removes the inherited entry of that name, then adds its own, or leaves the name unset when it
// has no value. The '=' test keeps longer names apart: an override of "AB" removes "AB=1" but not
// "ABC=1".
std::vector<std::string> child_environment(const ProcessSpec& spec) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  for (const auto& [name, value] : spec.env) {
    std::erase_if(entries, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The result points into `texts` and ends with the null that posix_spawnp expects, so `texts` must
// outlive it and stay unchanged until the spawn is done.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

std::size_t batch_lister_count() {
  // Listing changed files is the slow side of a walk; beyond four listers
  // the walk itself sets the pace, and half the cores stay free for the
  // rest of the program.
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0 when the count is unknown; the lower bound turns that into
  // 1. With 6 cores the result is 3, with 16 it is 4.
  return std::clamp<std::size_t>(cores / 2, 1, 4);
}

std::expected<GitBatchProcess, std::string> GitBatchProcess::start(
    std::string_view root, const std::vector<std::string>& args) {
  ProcessSpec spec = git_command_in(root);
  // Every long-lived child reads committed content only, and standard input
  // carries its requests: no monitor program may start and take them.
  spec.args.insert(spec.args.end(), without_fsmonitor.begin(), without_fsmonitor.end());
  for (const std::string& arg : args) spec.arg(arg);

  // Standard input is a socket so a write to a child that has gone answers
  // EPIPE (MSG_NOSIGNAL) instead of raising SIGPIPE in the whole program.
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  // Takes the error code as an argument because the close calls below could overwrite errno. Ends
  // not opened yet are still -1 and are skipped.
  auto fail = [&](int code) {
    for (int* pair : {input, output, errors}) {
      close_fd(pair[0]);
      close_fd(pair[1]);
    }
    return std::unexpected(git_spawn_error(SystemError{code}));
  };
  // Index 0 stays with this program and index 1 goes to the child, for all three pairs.
  // Close-on-exec keeps these descriptors out of other children; the dup2 copies made for the
  // child's standard streams do not carry the flag.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return fail(errno);
  if (::pipe2(output, O_CLOEXEC) != 0) return fail(errno);
  if (::pipe2(errors, O_CLOEXEC) != 0) return fail(errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  std::vector<std::string> argv_texts{spec.program};
  argv_texts.insert(argv_texts.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env_texts = child_environment(spec);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);
  // Its own process group, like every other child, so a signal that ends
  // the program ends it too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  int spawned =
      ::posix_spawnp(&pid, spec.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself, so errno is not consulted here.
  if (spawned != 0) return fail(spawned);

  GitBatchProcess process;
  process.pid_ = pid;
  process.cleanup_ = register_child_group(pid);
  process.input_fd_ = std::exchange(input[0], -1);
  process.output_fd_ = std::exchange(output[0], -1);
  process.error_fd_ = std::exchange(errors[0], -1);
  // The child holds its own copies of these ends. If the parent kept the write ends open, reading
  // would never reach end of file after the child exits.
  close_fd(input[1]);
  close_fd(output[1]);
  close_fd(errors[1]);
  return process;
}

GitBatchProcess::GitBatchProcess(GitBatchProcess&& other) noexcept { *this = std::move(other); }

// Ends the child this object already has before taking over the other one. The source is left with
// pid_ and descriptors at -1, so its destructor neither kills nor closes what has moved. The
// watching flags are not carried over because watch sets them anew before each transfer.
GitBatchProcess& GitBatchProcess::operator=(GitBatchProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    cleanup_ = std::move(other.cleanup_);
    input_fd_ = std::exchange(other.input_fd_, -1);
    output_fd_ = std::exchange(other.output_fd_, -1);
    error_fd_ = std::exchange(other.error_fd_, -1);
    output_ = std::move(other.output_);
    output_start_ = std::exchange(other.output_start_, 0);
    errors_ = std::move(other.errors_);
    pending_input_ = std::move(other.pending_input_);
    io_failure_ = std::exchange(other.io_failure_, std::nullopt);
  }
  return *this;
}

GitBatchProcess::~GitBatchProcess() { stop(); }

// The negative pid sends the signal to the whole process group set up at spawn. The child is then
// reaped, with waitpid repeated when a signal interrupts it, and only after that is the
// registration released. Bytes already read stay in output_ and errors_. Calling it again does
// nothing more.
void GitBatchProcess::stop() {
  close_fd(input_fd_);
  close_fd(output_fd_);
  close_fd(error_fd_);
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  cleanup_.release();
  pid_ = -1;
  pending_input_.clear();
}

// Prefers what the child wrote to its error stream, then output that no answer has claimed.
// Callers must build this text before the buffers are moved away.
std::string GitBatchProcess::failure_detail() {
  std::string detail(trim(to_valid_utf8(errors_)));
  if (!detail.empty()) return detail;
  detail = std::string(trim(to_valid_utf8(std::string_view(output_).substr(output_start_))));
  return detail.empty() ? "unknown error" : detail;
}

// Sends as much as the socket takes without blocking and keeps the rest for the next POLLOUT. With
// 100 bytes pending and 60 accepted before EAGAIN, the first 60 are erased and 40 stay queued.
void GitBatchProcess::write_pending() {
  std::size_t written_total = 0;
  while (input_fd_ >= 0 && written_total < pending_input_.size()) {
    ssize_t written = ::send(input_fd_, pending_input_.data() + written_total,
                             pending_input_.size() - written_total, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written >= 0) {
      written_total += static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    // The child has gone; what it said on the way out is the better detail.
    close_fd(input_fd_);
    pending_input_.clear();
    return;
  }
  pending_input_.erase(0, written_total);
}

// Does nothing when the child or its input is gone; the caller learns of the failure from the next
// receive.
void GitBatchProcess::send(std::string_view request) {
  if (pid_ < 0 || input_fd_ < 0) return;
  pending_input_.append(request);
  write_pending();
}

void GitBatchProcess::read_output() {
  // Taken answers are dropped once they are the larger part of the buffer,
  // so the bytes still wanted move rarely.
  if (output_start_ > 0 && output_start_ * 2 >= output_.size()) {
    output_.erase(0, output_start_);
    output_start_ = 0;
  }
  constexpr std::size_t chunk = 65536;
  std::size_t old_size = output_.size();
  output_.resize(old_size + chunk);
  ssize_t got = ::read(output_fd_, output_.data() + old_size, chunk);
  // Cuts the buffer back to the bytes really read; a failed read gives -1, which counts as 0 here.
  output_.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  if (got < 0 && errno != EINTR && errno != EAGAIN) {
    io_failure_ = SystemError{errno}.text();
    return;
  }
  // End of output: the child has ended or closed it.
  if (got == 0) close_fd(output_fd_);
}

void GitBatchProcess::read_errors() {
  char buffer[4096];
  ssize_t got = ::read(error_fd_, buffer, sizeof buffer);
  if (got > 0) errors_.append(buffer, static_cast<std::size_t>(got));
  // A failed read only closes this stream and leaves io_failure_ unset, so an answer on standard
  // output can still be returned.
  if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) close_fd(error_fd_);
}

// The flags record which entries were added, so transfer can match them to poll's results even if
// a stream is closed in between.
void GitBatchProcess::watch(std::vector<pollfd>& fds) {
  watching_input_ = input_fd_ >= 0 && !pending_input_.empty();
  watching_output_ = output_fd_ >= 0;
  watching_errors_ = error_fd_ >= 0;
  if (watching_input_) fds.push_back({input_fd_, POLLOUT, 0});
  if (watching_output_) fds.push_back({output_fd_, POLLIN, 0});
  if (watching_errors_) fds.push_back({error_fd_, POLLIN, 0});
}

void GitBatchProcess::transfer(const pollfd*& fd) {
  // A hang-up or error is handled like readiness: the read or write that follows is what discovers
  // the end and closes the descriptor.
  constexpr short done = POLLHUP | POLLERR | POLLNVAL;
  if (watching_input_) {
    if ((fd->revents & (POLLOUT | done)) != 0) write_pending();
    ++fd;
  }
  if (watching_output_) {
    if ((fd->revents & (POLLIN | done)) != 0 && output_fd_ >= 0) read_output();
    ++fd;
  }
  if (watching_errors_) {
    if ((fd->revents & (POLLIN | done)) != 0 && error_fd_ >= 0) read_errors();
    ++fd;
  }
}

std::expected<std::string, std::string> GitBatchProcess::exchange(std::string_view request,
                                                                  const AnswerEnd& answer_end,
                                                                  const BatchCheck& check,
                                                                  std::string_view context) {
  if (pid_ < 0) return std::unexpected(std::string(context) + ": Git is not running");
  send(request);
  return receive(answer_end, check, context);
}

// Looks in the buffer before anything else, so an answer that has already arrived is returned
// without running `check` or polling. If answer_end reports 100 of 150 unread bytes, those 100 are
// returned and the other 50 stay for the next call. Any failure, including one from `check`, stops
// this child, and later calls then answer that Git is not running.
std::expected<std::string, std::string> GitBatchProcess::receive(
    const AnswerEnd& answer_end, const BatchCheck& check, std::string_view context,
    std::span<GitBatchProcess* const> others) {
  auto failed = [&](std::string detail) {
    stop();
    return std::unexpected(std::string(context) + ": " + detail);
  };
  if (pid_ < 0) return std::unexpected(std::string(context) + ": Git is not running");
  std::vector<pollfd> fds;
  while (true) {
    std::string_view unread = std::string_view(output_).substr(output_start_);
    if (auto end = answer_end(unread)) {
      std::string answer(unread.substr(0, *end));
      output_start_ += *end;
      if (output_start_ == output_.size()) {
        output_.clear();
        output_start_ = 0;
      }
      return answer;
    }
    if (check) {
      if (auto checked = check(); !checked) {
        stop();
        return std::unexpected(std::move(checked.error()));
      }
    }
    if (io_failure_) return failed(*io_failure_);
    // Tested only after answer_end has seen the buffer, so a last answer sent just before the
    // child closed its output is not lost.
    if (output_fd_ < 0) {
      // The child has ended without a whole answer: collect its last words.
      while (error_fd_ >= 0) {
        pollfd last{error_fd_, POLLIN, 0};
        if (::poll(&last, 1, -1) < 0 && errno != EINTR) break;
        read_errors();
      }
      return failed(failure_detail());
    }
    fds.clear();
    watch(fds);
    // This loop and the transfer loop below must select the same children in the same order, or
    // entries would go to the wrong child. transfer leaves pid_ alone, so the selection cannot
    // change between them.
    for (GitBatchProcess* other : others)
      if (other != this && other->pid_ > 0) other->watch(fds);
    int ready = ::poll(fds.data(), fds.size(), poll_interval_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return failed(SystemError{errno}.text());
    }
    if (ready == 0) continue;
    const pollfd* fd = fds.data();
    transfer(fd);
    for (GitBatchProcess* other : others)
      if (other != this && other->pid_ > 0) other->transfer(fd);
  }
}

std::expected<GitProcessOutput, std::string> GitBatchProcess::read_to_end(const OutputSeen& seen,
                                                                          const BatchCheck& check) {
  if (pid_ < 0) return std::unexpected(std::string("Git is not running"));
  // Closing the input tells the child that no more requests follow; queued bytes not yet written
  // are dropped.
  close_fd(input_fd_);
  pending_input_.clear();
  output_.erase(0, output_start_);
  output_start_ = 0;
  std::vector<pollfd> fds;
  // Both streams are drained together, since a child blocked on a full error pipe would never
  // finish its output.
  while (output_fd_ >= 0 || error_fd_ >= 0) {
    if (check) {
      if (auto checked = check(); !checked) {
        stop();
        return std::unexpected(std::move(checked.error()));
      }
    }
    fds.clear();
    watch(fds);
    if (::poll(fds.data(), fds.size(), poll_interval_ms) < 0) {
      if (errno == EINTR) continue;
      SystemError error{errno};
      stop();
      return std::unexpected(git_poll_error(error));
    }
    const std::size_t before = output_.size();
    const pollfd* fd = fds.data();
    transfer(fd);
    if (io_failure_) {
      std::string detail = std::move(*io_failure_);
      stop();
      return std::unexpected("Could not read Git output: " + detail);
    }
    // `seen` gets the whole buffer from its start, not only the new bytes, so it has to remember
    // how far it got. The view may dangle after the next read, which can reallocate the buffer.
    if (seen && output_.size() > before) seen(output_);
  }
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0) {
    if (errno == EINTR) continue;
    SystemError error{errno};
    cleanup_.release();
    pid_ = -1;
    return std::unexpected(git_poll_error(error));
  }
  // The child has been reaped and its pid may be reused, so pid_ is cleared to keep a later stop
  // from signalling an unrelated group.
  cleanup_.release();
  pid_ = -1;
  ExitStatus status;
  // An exit with status 1 sets only `code`; an end by SIGKILL sets only `signal`.
  if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
  return GitProcessOutput{std::move(output_), std::move(errors_), status};
}

}  // namespace quarn
