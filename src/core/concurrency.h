// How the program does things side by side, in one place.
//
// - Commands: the dispatcher runs task commands on the WorkerPool, which
//   grows instead of queueing (commands block on git, the keyring or the
//   network), so one slow clone never holds up a status. A task's answer is
//   handed back through the call's responder; the shell hops to its main
//   thread. A command's body runs under `run_blocking_work`, which turns a
//   thrown exception into the command's message: the last net before the
//   dispatcher's own.
// - Fan-out inside a command: independent git runs of one command (the lists
//   of an opened repository, the note list beside a history page) each start
//   with `start_side_work` on a thread of their own and are joined with
//   `join_side_work`, which turns a thrown exception into the caller's
//   message. Many alike reads (one per worktree or submodule) go through
//   `run_side_by_side`, a few at a time. Threads, not pool jobs: a command
//   already holds a pool worker, and waiting on the pool from inside it could
//   wait on itself.
// - Outer time limits: a command that waits on a remote service runs its body
//   with `run_blocking_work_within`. Past the limit the command answers at
//   once; the body runs on, detached, until its own client's time-outs end
//   it, and its outcome is dropped. Such a body owns everything it uses.
// - Long-lived children: the long-lived git children (object readers, the file
//   listers of a history search) are owned by the command or the lister pool
//   that started them and end with it; their pipes are read with poll, never
//   by a second thread. A terminal's output reader and the usage-event sender
//   own a thread each and join it when they end; the telemetry sampler and
//   exporter run detached for the program's whole life.
// - Reapers: a child started without waiting (xdg-open) is waited for by a
//   detached thread, so no zombie is left behind.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/command.h"

namespace quarn {

// What a body that broke down leaves behind: "{context}: {what happened}", or
// what happened alone when `context` is empty. What happened is the
// exception's description, or "the worker task stopped unexpectedly" for
// anything that is not a std::exception.
std::string breakdown_message(std::string_view context, std::exception_ptr failure);

// Runs a command's blocking body here; should the body break down (throw)
// rather than answer, the answer is its breakdown_message.
template <typename Body>
CommandResult run_blocking_work(std::string_view context, Body&& body) {
  try {
    return body();
  } catch (...) {
    return std::unexpected(breakdown_message(context, std::current_exception()));
  }
}

// Runs `body` on a thread of its own and waits at most `limit`. Past the limit
// the answer is `timeout_message` and the body runs on unseen: it must own
// everything it uses. A breakdown, or a thread that cannot start, answers its
// breakdown_message with `context`.
CommandResult run_blocking_work_within(std::chrono::milliseconds limit,
                                       std::string_view timeout_message, std::string_view context,
                                       std::function<CommandResult()> body);

// Runs `work` on a thread of its own now. Joining is up to the caller: the
// future's destructor waits for the thread, so none outlives its caller.
template <typename Work>
auto start_side_work(Work&& work) {
  return std::async(std::launch::async, std::forward<Work>(work));
}

// The side work's own result, or `stopped_message` when it ended by an
// exception instead of a result.
template <typename T>
std::expected<T, std::string> join_side_work(std::future<std::expected<T, std::string>> outcome,
                                             std::string_view stopped_message) {
  try {
    return outcome.get();
  } catch (...) {
    return std::unexpected(std::string(stopped_message));
  }
}

// How many alike reads run_side_by_side runs at once: each is mostly waiting
// on its own git child.
inline constexpr std::size_t side_by_side_limit = 8;

// Calls work(0) .. work(count - 1), up to side_by_side_limit at once, and
// returns when all have finished. The first exception thrown is rethrown once
// every started call has ended.
template <typename Work>
void run_side_by_side(std::size_t count, Work&& work) {
  for (std::size_t start = 0; start < count; start += side_by_side_limit) {
    std::size_t end = std::min(count, start + side_by_side_limit);
    std::vector<std::future<void>> running;
    for (std::size_t index = start + 1; index < end; ++index) {
      running.push_back(start_side_work([&work, index] { work(index); }));
    }
    work(start);
    for (auto& done : running) done.get();
  }
}

}  // namespace quarn
