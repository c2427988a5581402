/*
 * Runs a Git child process with its standard streams connected to this program, either for
 * repeated requests or for a single run to its end. After start, exchange sends a request and
 * collects output until a function from the caller recognises the end of the answer, while
 * read_to_end closes the input, drains both outputs and returns the exit status. A negative pid_
 * means there is no child, and both methods then return an error. The object owns the child and
 * the descriptors, so stop closes, kills and reaps whatever is left.
 */
#include "git/git_batch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "git/cancellable.h"
#include "main/text.h"

extern char** environ;

namespace quarn {
namespace {

// Limits each wait, so that the caller's check runs again after about 60 ms even when the child is
// silent.
constexpr int poll_interval_ms = 60;

// Setting -1 marks the descriptor as closed, which makes a second call harmless and keeps a reused
// number from being closed.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<std::string> child_environment(const ProcessSpec& spec) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    entries.emplace_back(*entry);
  for (const auto& [name, value] : spec.env) {
    // An inherited entry is removed first, so an override is never a duplicate and a name without
    // a value ends up unset. Testing for "=" right after the name keeps "PATH" from removing
    // "PATH_X=1".
    std::erase_if(entries, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The pointers borrow the storage of texts, which must stay alive and unchanged until the spawn.
// The closing null is what ends argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

std::expected<GitBatchProcess, std::string> GitBatchProcess::start(
    std::string_view root, const std::vector<std::string>& args) {
  ProcessSpec spec = git_command();
  spec.arg("-C").arg(std::string(root));
  for (const std::string& arg : args) spec.arg(arg);

  // Standard input is a socket so a write to a child that has gone answers
  // EPIPE (MSG_NOSIGNAL) instead of raising SIGPIPE in the whole program.
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  // Works at any stage of the setup: descriptors not opened yet are still -1 and are skipped.
  auto fail = [&](int code) {
    for (int* pair : {input, output, errors}) {
      close_fd(pair[0]);
      close_fd(pair[1]);
    }
    return std::unexpected(git_spawn_error(SystemError{code}));
  };
  // Close-on-exec keeps our ends out of the child; with a copy of our end, it would never see its
  // input close. The dup2 actions below give it streams 0 to 2 without that flag.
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
  pid_t pid = -1;
  int spawned =
      ::posix_spawnp(&pid, spec.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not used here.
  if (spawned != 0) return fail(spawned);

  GitBatchProcess process;
  process.pid_ = pid;
  process.input_fd_ = std::exchange(input[0], -1);
  process.output_fd_ = std::exchange(output[0], -1);
  process.error_fd_ = std::exchange(errors[0], -1);
  // Our copies of the child's ends must go, or reading would never reach the end of output after
  // the child exits.
  close_fd(input[1]);
  close_fd(output[1]);
  close_fd(errors[1]);
  return process;
}

// The source is left with -1 everywhere, so its destructor does not kill the child that has moved
// here.
GitBatchProcess::GitBatchProcess(GitBatchProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_fd_(std::exchange(other.input_fd_, -1)),
      output_fd_(std::exchange(other.output_fd_, -1)),
      error_fd_(std::exchange(other.error_fd_, -1)),
      output_(std::move(other.output_)),
      errors_(std::move(other.errors_)) {}

GitBatchProcess& GitBatchProcess::operator=(GitBatchProcess&& other) noexcept {
  if (this != &other) {
    // Ends the child held so far, as its pid and descriptors are about to be overwritten.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    input_fd_ = std::exchange(other.input_fd_, -1);
    output_fd_ = std::exchange(other.output_fd_, -1);
    error_fd_ = std::exchange(other.error_fd_, -1);
    output_ = std::move(other.output_);
    errors_ = std::move(other.errors_);
  }
  return *this;
}

GitBatchProcess::~GitBatchProcess() { stop(); }

void GitBatchProcess::stop() {
  close_fd(input_fd_);
  close_fd(output_fd_);
  close_fd(error_fd_);
  // The test matters: kill with -1 would signal every process it may reach. The wait afterwards
  // keeps the killed child from staying behind as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

// Prefers what Git wrote to standard error, then unread standard output, then a fixed text.
std::string GitBatchProcess::failure_detail() {
  std::string detail(trim(to_valid_utf8(errors_)));
  if (!detail.empty()) return detail;
  detail = std::string(trim(to_valid_utf8(output_)));
  return detail.empty() ? "unknown error" : detail;
}

// Sends the whole request before reading, and returns one answer. Bytes after its end stay in
// output_ for the next call. Once a failure or a cancellation has stopped the child, later calls
// get "Git is not running".
std::expected<std::string, std::string> GitBatchProcess::exchange(std::string_view request,
                                                                  const AnswerEnd& answer_end,
                                                                  const BatchCheck& check,
                                                                  std::string_view context) {
  auto failed = [&](std::string detail) {
    stop();
    return std::unexpected(std::string(context) + ": " + detail);
  };
  if (pid_ < 0) return std::unexpected(std::string(context) + ": Git is not running");
  while (!request.empty()) {
    ssize_t written = ::send(input_fd_, request.data(), request.size(), MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR) continue;
      // The child has gone; what it said on the way out is the better detail.
      break;
    }
    request.remove_prefix(static_cast<std::size_t>(written));
  }
  char buffer[65536];
  while (true) {
    // Tested before the check for closed output, so an answer that arrived just before the child
    // ended is still returned.
    if (auto end = answer_end(output_)) {
      std::string answer = output_.substr(0, *end);
      output_.erase(0, *end);
      return answer;
    }
    if (check) {
      if (auto checked = check(); !checked) {
        // The rest of this answer would otherwise be taken for the start of the next one.
        stop();
        return std::unexpected(std::move(checked.error()));
      }
    }
    if (output_fd_ < 0) return failed(failure_detail());
    pollfd fds[2] = {{output_fd_, POLLIN, 0}, {error_fd_, POLLIN, 0}};
    int ready = ::poll(fds, error_fd_ >= 0 ? 2 : 1, poll_interval_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return failed(SystemError{errno}.text());
    }
    // Standard error is read along with the output, because a child blocked on a full error pipe
    // would never finish its answer.
    if (error_fd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ssize_t got = ::read(error_fd_, buffer, sizeof buffer);
      if (got > 0) errors_.append(buffer, static_cast<std::size_t>(got));
      // An ended pipe left open would make every poll return at once.
      if (got == 0) close_fd(error_fd_);
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ssize_t got = ::read(output_fd_, buffer, sizeof buffer);
      if (got < 0 && errno != EINTR && errno != EAGAIN) return failed(SystemError{errno}.text());
      if (got > 0) output_.append(buffer, static_cast<std::size_t>(got));
      // End of output without a whole answer: the child has ended.
      if (got == 0) {
        // Blocks until standard error ends, so that the failure text is complete.
        while (error_fd_ >= 0) {
          ssize_t rest = ::read(error_fd_, buffer, sizeof buffer);
          if (rest > 0) {
            errors_.append(buffer, static_cast<std::size_t>(rest));
          } else if (rest == 0 || errno != EINTR) {
            close_fd(error_fd_);
          }
        }
        // The loop runs once more: a complete answer is returned, anything less fails with the
        // text gathered so far.
        close_fd(output_fd_);
      }
    }
  }
}

std::expected<GitProcessOutput, std::string> GitBatchProcess::read_to_end(const OutputSeen& seen,
                                                                          const BatchCheck& check) {
  if (pid_ < 0) return std::unexpected(std::string("Git is not running"));
  // End of input tells a child that reads requests to finish and exit.
  close_fd(input_fd_);
  char buffer[65536];
  while (output_fd_ >= 0 || error_fd_ >= 0) {
    if (check) {
      if (auto checked = check(); !checked) {
        stop();
        return std::unexpected(std::move(checked.error()));
      }
    }
    pollfd fds[2];
    nfds_t count = 0;
    // Only open streams are entered, so a slot does not tell which stream it holds; the descriptor
    // is compared for that below.
    if (output_fd_ >= 0) fds[count++] = {output_fd_, POLLIN, 0};
    if (error_fd_ >= 0) fds[count++] = {error_fd_, POLLIN, 0};
    if (::poll(fds, count, poll_interval_ms) < 0) {
      if (errno == EINTR) continue;
      SystemError error{errno};
      stop();
      return std::unexpected(git_poll_error(error));
    }
    for (nfds_t at = 0; at < count; ++at) {
      if ((fds[at].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const bool is_output = fds[at].fd == output_fd_;
      ssize_t got = ::read(fds[at].fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        SystemError error{errno};
        stop();
        return std::unexpected(is_output ? git_output_read_error(error)
                                         : git_error_output_read_error(error));
      }
      if (got == 0) {
        close_fd(is_output ? output_fd_ : error_fd_);
        continue;
      }
      (is_output ? output_ : errors_).append(buffer, static_cast<std::size_t>(got));
      // Passes all the output gathered so far, not just the new piece.
      if (is_output && seen) seen(output_);
    }
  }
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0) {
    if (errno == EINTR) continue;
    SystemError error{errno};
    // Without a successful wait the pid may no longer be ours, and the destructor must not signal
    // it.
    pid_ = -1;
    return std::unexpected(git_poll_error(error));
  }
  pid_ = -1;
  ExitStatus status;
  if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
  return GitProcessOutput{std::move(output_), std::move(errors_), status};
}

}  // namespace quarn
