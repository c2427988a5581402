#include "git/runner/long_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/private_files.h"

namespace quarn {
namespace {

constexpr auto poll_interval = std::chrono::milliseconds(60);
// A stale file of an earlier process with the same id takes its name; the
// next number is tried instead of ever opening someone else's file.
constexpr int name_attempts = 16;

struct OutputFiles {
  PrivateFile output;
  PrivateFile errors;
};

std::string output_file_name(std::uint64_t number, std::string_view extension) {
  return temp_directory() + "/pelvark_search_" + std::to_string(::getpid()) + "_" +
         std::to_string(number) + "." + std::string(extension);
}

// The run's output goes to files rather than pipes so a cancelled run can be
// ended at any moment without a reader thread to stop. Both files of a run
// carry the same number.
std::expected<OutputFiles, std::string> create_output_files() {
  for (int attempt = 1;; ++attempt) {
    std::uint64_t number = next_temp_file_number();
    bool last = attempt == name_attempts;
    auto output = PrivateFile::create(output_file_name(number, "out"));
    if (!output && output.error().code == EEXIST && !last) continue;
    if (!output)
      return std::unexpected("Could not create Git output file: " + output.error().text());
    auto errors = PrivateFile::create(output_file_name(number, "err"));
    if (!errors && errors.error().code == EEXIST && !last) continue;
    if (!errors)
      return std::unexpected("Could not create Git error file: " + errors.error().text());
    return OutputFiles{std::move(*output), std::move(*errors)};
  }
}

}  // namespace

std::string git_poll_error(const SystemError& error) {
  return "Could not check Git process: " + error.text();
}

std::string git_output_read_error(const SystemError& error) {
  return "Could not read Git output: " + error.text();
}

std::string git_error_output_read_error(const SystemError& error) {
  return "Could not read Git error output: " + error.text();
}

std::string git_worker_stopped_message(std::string_view name) {
  return "The " + std::string(name) + " Git worker stopped unexpectedly.";
}

std::expected<std::string, std::string> run_git_cancellable(std::string_view root,
                                                            const std::vector<std::string>& args,
                                                            const std::optional<CancelToken>& token,
                                                            std::string_view context) {
  if (auto open = ensure_not_cancelled(token); !open) return std::unexpected(open.error());
  QUARN_TRY(OutputFiles files, create_output_files());

  ProcessSpec spec = git_command_in(root);
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  // Not the program's own standard input: a program git starts (the
  // file-system monitor, a hook) inherits it and could wait on it forever.
  spec.stdin_mode = StdinMode::null;
  spec.stdout_mode = OutputMode::file;
  spec.stdout_fd = files.output.fd();
  spec.stderr_mode = OutputMode::file;
  spec.stderr_fd = files.errors.fd();
  auto child = ChildProcess::spawn(spec);
  if (!child) return std::unexpected(git_spawn_error(child.error()));

  ExitStatus status;
  while (true) {
    if (auto open = ensure_not_cancelled(token); !open) {
      child->kill();
      (void)child->wait();
      return std::unexpected(open.error());
    }
    auto ended = child->wait_for(poll_interval);
    if (!ended) return std::unexpected(git_poll_error(ended.error()));
    if (ended->has_value()) {
      status = **ended;
      break;
    }
  }

  auto stdout_bytes = files.output.read_all();
  if (!stdout_bytes) return std::unexpected(git_output_read_error(stdout_bytes.error()));
  auto stderr_bytes = files.errors.read_tail(git_error_output_limit);
  if (!stderr_bytes) return std::unexpected(git_error_output_read_error(stderr_bytes.error()));
  GitProcessOutput output{std::move(*stdout_bytes), std::move(*stderr_bytes), status};
  if (!output.success()) return std::unexpected(git_failure_message(context, output));
  return std::move(output.stdout_bytes);
}

std::vector<std::span<const std::string>> split_path_chunks(const std::vector<std::string>& paths) {
  std::vector<std::span<const std::string>> chunks;
  std::size_t start = 0;
  while (start < paths.size()) {
    std::size_t end = start + 1;
    std::size_t counted = paths[start].size() + 1;
    while (end < paths.size() && counted + paths[end].size() + 1 <= path_chunk_limit) {
      counted += paths[end].size() + 1;
      ++end;
    }
    chunks.emplace_back(paths.data() + start, end - start);
    start = end;
  }
  return chunks;
}

std::expected<std::string, std::string> run_git_in_path_chunks(
    std::string_view root, const std::vector<std::string>& base,
    const std::vector<std::string>& paths) {
  // Paths from the interface name files, never patterns: "[draft].md" must
  // not also match "d.md".
  std::vector<std::string> fixed;
  fixed.reserve(base.size() + 2);
  fixed.emplace_back(literal_pathspecs);
  fixed.insert(fixed.end(), base.begin(), base.end());
  if (paths.empty()) return run_git(root, fixed);
  fixed.emplace_back("--");

  std::string joined;
  for (auto chunk : split_path_chunks(paths)) {
    std::vector<std::string> args = fixed;
    args.insert(args.end(), chunk.begin(), chunk.end());
    auto output = run_git(root, args);
    if (!output) return std::unexpected(std::move(output.error()));
    joined += *output;
  }
  return joined;
}

}  // namespace quarn
