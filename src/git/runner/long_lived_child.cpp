/*
 * Talks to a git process through ChildProcess, buffering requests on the way in and answers on the
 * way out. send and receive can be used apart to keep several requests in flight, or together
 * through exchange; read_to_end instead closes the input and collects everything up to the exit
 * status. All of them move bytes in rounds of watch, poll and transfer, where transfer relies on
 * the flags that watch has just set. An empty child_ means there is no process to talk to, and the
 * public calls test for it before they touch a stream.
 */
#include "git/runner/long_lived_child.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "core/text.h"
#include "git/runner/long_runs.h"

namespace quarn {
namespace {

constexpr int poll_interval_ms = 60;
constexpr std::size_t read_chunk = 65536;
using Output = ChildProcess::Output;

}  // namespace

std::size_t file_lister_count() {
  // Listing changed files is the slow side of a walk; beyond four listers
  // the walk itself sets the pace, and half the cores stay free for the
  // rest of the program.
  const unsigned cores = std::thread::hardware_concurrency();
  // An unknown core count is reported as 0 and still gives one lister; 6 cores give 3, and 8 or
  // more give 4.
  return std::clamp<std::size_t>(cores / 2, 1, 4);
}

std::expected<LongLivedGitChild, std::string> LongLivedGitChild::start(
    std::string_view root, const std::vector<std::string>& args) {
  ProcessSpec spec = git_command_in(root);
  // Every long-lived child reads committed content only, and standard input
  // carries its requests: no monitor program may start and take them.
  spec.args.insert(spec.args.end(), without_fsmonitor.begin(), without_fsmonitor.end());
  for (const std::string& arg : args) spec.arg(arg);

  // Requests go in on a socket: a write to a child that has gone answers
  // EPIPE instead of raising SIGPIPE.
  spec.stdin_mode = StdinMode::socket;
  auto child = ChildProcess::spawn(spec);
  if (!child) return std::unexpected(git_spawn_error(child.error()));
  LongLivedGitChild process;
  process.child_.emplace(std::move(*child));
  return process;
}

LongLivedGitChild::LongLivedGitChild(LongLivedGitChild&& other) noexcept {
  *this = std::move(other);
}

// Stops its own child first, then empties the source's child_ explicitly, because a moved-from
// optional would still count as holding a value. output_start_ moves along with output_, as it is
// an offset into that buffer.
LongLivedGitChild& LongLivedGitChild::operator=(LongLivedGitChild&& other) noexcept {
  if (this != &other) {
    stop();
    child_ = std::exchange(other.child_, std::nullopt);
    output_ = std::move(other.output_);
    output_start_ = std::exchange(other.output_start_, 0);
    errors_ = std::move(other.errors_);
    pending_input_ = std::move(other.pending_input_);
    io_failure_ = std::exchange(other.io_failure_, std::nullopt);
  }
  return *this;
}

LongLivedGitChild::~LongLivedGitChild() { stop(); }

// Leaves output_ and errors_ in place and may be called repeatedly. A caller holding a reference
// into child_ must not use it afterwards.
void LongLivedGitChild::stop() {
  child_.reset();
  pending_input_.clear();
}

// The error stream comes first, then output beyond output_start_, so text from answers already
// taken never shows up as the reason for a failure.
std::string LongLivedGitChild::failure_detail() {
  std::string detail(trim(to_valid_utf8(errors_)));
  if (!detail.empty()) return detail;
  detail = std::string(trim(to_valid_utf8(std::string_view(output_).substr(output_start_))));
  return detail.empty() ? "unknown error" : detail;
}

void LongLivedGitChild::write_pending() {
  std::size_t written_total = 0;
  while (child_ && child_->stdin_fd() >= 0 && written_total < pending_input_.size()) {
    auto written = child_->write_some(std::string_view(pending_input_).substr(written_total));
    if (!written) {
      // The child has gone; what it said on the way out is the better detail.
      child_->close_stdin();
      pending_input_.clear();
      return;
    }
    // Nothing was taken this time, so the loop ends and the rest waits until poll reports the
    // input writable.
    if (*written == 0) break;
    written_total += *written;
  }
  // Only the accepted part leaves the queue: after 30 of 80 bytes were written, the remaining 50
  // are sent first next time, ahead of later requests.
  pending_input_.erase(0, written_total);
}

void LongLivedGitChild::send(std::string_view request) {
  if (!child_ || child_->stdin_fd() < 0) return;
  pending_input_.append(request);
  write_pending();
}

void LongLivedGitChild::read_output() {
  // Taken answers are dropped once they are the larger part of the buffer,
  // so the bytes still wanted move rarely.
  if (output_start_ > 0 && output_start_ * 2 >= output_.size()) {
    output_.erase(0, output_start_);
    output_start_ = 0;
  }
  // At its end the output is closed: the child has ended or closed it.
  if (auto read = child_->read_some(Output::standard, output_, read_chunk); !read)
    io_failure_ = read.error().text();
}

void LongLivedGitChild::read_errors() {
  // A failed read of the error stream closes it; the answer still counts.
  (void)child_->read_some(Output::errors, errors_, 4096);
  // Cutting only past twice the limit, down to the limit itself, avoids moving the tail on every
  // read. The latest text is what remains for failure_detail.
  if (errors_.size() > 2 * git_error_output_limit) keep_tail(errors_, git_error_output_limit);
}

// Needs a running child. Input is listed only while bytes are queued; an idle writable socket
// would make poll return at once, over and over.
void LongLivedGitChild::watch(std::vector<pollfd>& fds) {
  const int input = child_->stdin_fd();
  const int output = child_->output_fd(Output::standard);
  const int errors = child_->output_fd(Output::errors);
  watching_input_ = input >= 0 && !pending_input_.empty();
  watching_output_ = output >= 0;
  watching_errors_ = errors >= 0;
  if (watching_input_) fds.push_back({input, POLLOUT, 0});
  if (watching_output_) fds.push_back({output, POLLIN, 0});
  if (watching_errors_) fds.push_back({errors, POLLIN, 0});
}

// `fd` steps past one entry per flag set by watch, ready or not, so that it ends at the next
// child's first entry. The descriptors are asked for again before reading because a stream may
// have closed since.
void LongLivedGitChild::transfer(const pollfd*& fd) {
  constexpr short done = POLLHUP | POLLERR | POLLNVAL;
  if (watching_input_) {
    if ((fd->revents & (POLLOUT | done)) != 0) write_pending();
    ++fd;
  }
  if (watching_output_) {
    if ((fd->revents & (POLLIN | done)) != 0 && child_->output_fd(Output::standard) >= 0)
      read_output();
    ++fd;
  }
  if (watching_errors_) {
    if ((fd->revents & (POLLIN | done)) != 0 && child_->output_fd(Output::errors) >= 0)
      read_errors();
    ++fd;
  }
}

std::expected<std::string, std::string> LongLivedGitChild::exchange(std::string_view request,
                                                                    const AnswerEnd& answer_end,
                                                                    const WaitCheck& check,
                                                                    std::string_view context) {
  if (!child_) return std::unexpected(std::string(context) + ": Git is not running");
  send(request);
  return receive(answer_end, check, context);
}

// Each round tries the buffer first, then the check, then a recorded read failure, then the end of
// output, and only then waits. Answers that arrived whole are therefore delivered even if the
// child has since ended. answer_end sees all unread bytes each time, so it must answer nothing for
// a partial answer.
std::expected<std::string, std::string> LongLivedGitChild::receive(
    const AnswerEnd& answer_end, const WaitCheck& check, std::string_view context,
    std::span<LongLivedGitChild* const> others) {
  auto failed = [&](std::string detail) {
    stop();
    return std::unexpected(std::string(context) + ": " + detail);
  };
  if (!child_) return std::unexpected(std::string(context) + ": Git is not running");
  std::vector<pollfd> fds;
  while (true) {
    std::string_view unread = std::string_view(output_).substr(output_start_);
    if (auto end = answer_end(unread)) {
      std::string answer(unread.substr(0, *end));
      output_start_ += *end;
      // Once everything is taken the buffer restarts at offset 0, which spares read_output a later
      // move.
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
    if (child_->output_fd(Output::standard) < 0) {
      // The child has ended without a whole answer: collect its last words.
      while (child_->output_fd(Output::errors) >= 0) {
        pollfd last{child_->output_fd(Output::errors), POLLIN, 0};
        if (::poll(&last, 1, -1) < 0 && errno != EINTR) break;
        read_errors();
      }
      // The detail is built before `failed` stops the child, after the error stream has been read
      // out.
      return failed(failure_detail());
    }
    fds.clear();
    watch(fds);
    // The condition must match the one at the transfer loop, which hands out poll's results by
    // position. Nothing in transfer empties child_, so both loops pick the same children.
    for (LongLivedGitChild* other : others)
      if (other != this && other->child_) other->watch(fds);
    int ready = ::poll(fds.data(), fds.size(), poll_interval_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return failed(SystemError{errno}.text());
    }
    // The wait timed out; going round again gives the check its turn.
    if (ready == 0) continue;
    const pollfd* fd = fds.data();
    transfer(fd);
    for (LongLivedGitChild* other : others)
      if (other != this && other->child_) other->transfer(fd);
  }
}

std::expected<GitProcessOutput, std::string> LongLivedGitChild::read_to_end(
    const OutputSeen& seen, const WaitCheck& check) {
  if (!child_) return std::unexpected(std::string("Git is not running"));
  child_->close_stdin();
  pending_input_.clear();
  // Drops answers already taken, so `seen` and the final result start at the first unread byte.
  // With output_start_ at 0, read_output erases nothing and the buffer only grows.
  output_.erase(0, output_start_);
  output_start_ = 0;
  std::vector<pollfd> fds;
  while (child_->output_fd(Output::standard) >= 0 || child_->output_fd(Output::errors) >= 0) {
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
    // Called only when standard output grew, not for error text alone. It is given the whole
    // buffer, so records handled earlier appear again at its start.
    if (seen && output_.size() > before) seen(output_);
  }
  // Reached only when both streams are closed, so the child cannot be blocked on writing to them
  // while it is waited for.
  auto status = child_->wait();
  child_.reset();
  if (!status) return std::unexpected(git_poll_error(status.error()));
  // A non-zero exit is not an error here; the caller has to look at the status. The buffers are
  // moved out with the result.
  return GitProcessOutput{std::move(output_), std::move(errors_), *status};
}

}  // namespace quarn
