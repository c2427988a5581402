// Long git runs, the ones a plain run_git does not cover: `run_git_cancellable` for runs a
// user may stop (file history, code search), `run_git_in_path_chunks` for
// path lists too long for one command line, and `join_git_worker` for the
// outcome of a parallel loader thread.
#pragma once

#include <cstddef>
#include <expected>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/concurrency.h"
#include "core/process.h"
#include "git/runner/cancellation.h"
#include "git/runner/runner.h"

namespace quarn {

// Counted bytes of paths per chunk: each path's length plus one.
inline constexpr std::size_t path_chunk_limit = 8000;

// git -C root args... with both streams going to private temporary files,
// checked for cancellation before the start and about every 60 ms while git
// runs; a cancelled run kills git and answers the cancellation message,
// never partial output. Standard input is the program's own.
std::expected<std::string, std::string> run_git_cancellable(
    std::string_view root, const std::vector<std::string>& args,
    const std::optional<CancelToken>& token, std::string_view context = default_git_context);

// Runs `base`, then "--" and the paths, in consecutive chunks (paths are
// literal, never patterns); answers the joined standard outputs, or the
// first failing chunk's message. No paths: `base` once, without "--".
std::expected<std::string, std::string> run_git_in_path_chunks(
    std::string_view root, const std::vector<std::string>& base,
    const std::vector<std::string>& paths);
// How the chunks are cut: each holds at least one path.
std::vector<std::span<const std::string>> split_path_chunks(const std::vector<std::string>& paths);

std::string git_poll_error(const SystemError& error);
std::string git_output_read_error(const SystemError& error);
std::string git_error_output_read_error(const SystemError& error);
std::string git_worker_stopped_message(std::string_view name);

// The worker's own result, or "The {} Git worker stopped unexpectedly." when
// its work ended by an exception instead of a result.
template <typename T>
std::expected<T, std::string> join_git_worker(std::string_view name,
                                              std::future<std::expected<T, std::string>> outcome) {
  return join_side_work(std::move(outcome), git_worker_stopped_message(name));
}

}  // namespace quarn
