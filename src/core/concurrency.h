// How the program does things side by side, in one place.
//
// - Commands: the dispatcher runs task commands on the WorkerPool, which
//   grows instead of queueing (commands block on git, the keyring or the
//   network), so one slow clone never holds up a status. A task's answer is
//   handed back through the call's responder; the shell hops to its main
//   thread.
// - Fan-out inside a command: independent git runs of one command (the lists
//   of an opened repository, the note list beside a history page) each start
//   with `start_side_work` on a thread of their own and are joined with
//   `join_side_work`, which turns a thrown exception into the caller's
//   message. Threads, not pool jobs: a command already holds a pool worker,
//   and waiting on the pool from inside it could wait on itself.
// - Long-lived children: the git batch readers are owned by the command that
//   started them and end with it; their pipes are read with poll, never by a
//   second thread.
// - Reapers: a child started without waiting (xdg-open) is waited for by a
//   detached thread, so no zombie is left behind.
// A command's body runs under `run_blocking_work`, the last net before the
// dispatcher's own.
#pragma once

#include <expected>
#include <future>
#include <string>
#include <string_view>
#include <utility>

#include "core/command.h"

namespace quarn {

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

// Runs a command's blocking body; should the body itself break down (throw)
// rather than answer, the answer is "{context}: {what happened}".
template <typename Body>
CommandResult run_blocking_work(std::string_view context, Body&& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    return std::unexpected(std::string(context) + ": " + error.what());
  } catch (...) {
    return std::unexpected(std::string(context) + ": the worker task stopped unexpectedly");
  }
}

}  // namespace quarn
