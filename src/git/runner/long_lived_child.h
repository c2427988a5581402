// Long-lived git children that answer one request after another over their
// standard streams ("cat-file --batch", "diff-tree --stdin"), so a walk over
// many commits and files starts a handful of processes instead of one per
// object. The child is started from `git_command`, like every git run.
#pragma once

#include <poll.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/process.h"
#include "git/runner/runner.h"

namespace quarn {

// Called between waits for the child's answer; an error stops the exchange.
using WaitCheck = std::function<std::expected<void, std::string>()>;

// How many "diff-tree --stdin" children a walk over many commits keeps
// busy side by side: half the cores, from one to four.
std::size_t file_lister_count();

class LongLivedGitChild {
 public:
  // git -C root -c core.fsmonitor=false args...; the failure is "Could not
  // start Git. Is Git installed? {}".
  static std::expected<LongLivedGitChild, std::string> start(std::string_view root,
                                                             const std::vector<std::string>& args);
  LongLivedGitChild(LongLivedGitChild&& other) noexcept;
  LongLivedGitChild& operator=(LongLivedGitChild&& other) noexcept;
  LongLivedGitChild(const LongLivedGitChild&) = delete;
  LongLivedGitChild& operator=(const LongLivedGitChild&) = delete;
  // The child only reads the repository, so it is killed, not asked to end.
  ~LongLivedGitChild();

  // Returns the size of one whole answer at the start of the bytes read so
  // far, or nothing while the answer is incomplete.
  using AnswerEnd = std::function<std::optional<std::size_t>(std::string_view)>;

  // Sends `request`, then reads until `answer_end` finds a whole answer and
  // returns it. `check` runs at least every 60 ms while the child is silent.
  // Errors: the check's, or "{context}: {detail}" when the child fails.
  std::expected<std::string, std::string> exchange(std::string_view request,
                                                   const AnswerEnd& answer_end,
                                                   const WaitCheck& check,
                                                   std::string_view context);

  // For a child that answers one long run (a log): reads its output to the
  // end, showing `seen` everything read so far after each read so whole
  // records can be used while git still writes, then waits for the child.
  // `check` runs at least every 60 ms. Errors: the check's, or the texts of
  // a failed poll or read; a child that fails is answered with its output.
  using OutputSeen = std::function<void(std::string_view)>;
  std::expected<GitProcessOutput, std::string> read_to_end(const OutputSeen& seen,
                                                           const WaitCheck& check);

  // The two halves of `exchange`, for callers that keep many requests in
  // flight: `send` queues a request (written as the child takes it, never
  // blocking), `receive` takes the next whole answer. While it waits it also
  // feeds and drains `others`, so children working side by side never stall
  // on a full pipe that nobody reads. A child that fails among `others`
  // reports it at its own next `receive`.
  void send(std::string_view request);
  std::expected<std::string, std::string> receive(const AnswerEnd& answer_end,
                                                  const WaitCheck& check, std::string_view context,
                                                  std::span<LongLivedGitChild* const> others = {});

 private:
  LongLivedGitChild() = default;
  void stop();
  std::string failure_detail();
  void write_pending();
  // Adds this child's open streams to `fds` and moves bytes for them once
  // poll has answered, in the same order.
  void watch(std::vector<pollfd>& fds);
  void transfer(const pollfd*& fd);
  void read_output();
  void read_errors();

  // Empty once stopped; ending it kills and reaps the child's group.
  std::optional<ChildProcess> child_;
  // Bytes before `output_start_` belong to answers already taken.
  std::string output_;
  std::size_t output_start_ = 0;
  std::string errors_;
  std::string pending_input_;
  std::optional<std::string> io_failure_;
  bool watching_input_ = false;
  bool watching_output_ = false;
  bool watching_errors_ = false;
};

}  // namespace quarn
