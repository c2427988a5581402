// The one factory of git child processes (`git_command`) and the plain
// runners built on it: `run_git` answers git's standard output or one error
// message "{context}: {detail}"; `run_git_output` answers the whole finished
// run for callers that judge the outcome themselves. Also the failure texts
// shared by every git feature.
//
// How user input reaches git, for every feature:
// - paths are literal: put `literal_pathspecs` ("--literal-pathspecs") in
//   front of the subcommand of any run that takes paths, and the paths after
//   "--" (run_git_in_path_batches does both);
// - a revision, branch, tag or remote name goes after "--end-of-options"
//   (or "--" where git wants paths), and a name that starts with "-" is
//   refused where a name is expected;
// - nothing goes through a shell, and no child can prompt on a terminal.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process.h"

namespace quarn {

inline constexpr std::string_view literal_pathspecs = "--literal-pathspecs";
inline constexpr std::string_view default_git_context = "Git command failed";

// A finished git run, unjudged: it succeeded only with exit code 0.
struct GitProcessOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  ExitStatus status;
  bool success() const { return status.success(); }
};

// The program's executable. A copy that git starts as an editor of an
// interactive rebase (its file name holds one of the markers) lies in a git
// directory: it takes the installed executable from the variable its rebase
// set, never anything from its own folder, and has none without it. Errors
// are system error texts.
inline constexpr std::string_view sequence_editor_marker = "quarn-sequence-editor";
inline constexpr std::string_view commit_editor_marker = "quarn-commit-editor";
inline constexpr std::string_view installed_executable_variable = "QUARN_INSTALLED_EXECUTABLE";
std::expected<std::string, std::string> installed_executable_path();

// A regular file named git-lfs in the installed executable's directory.
std::optional<std::string> git_lfs_beside_executable();

// "git" with LC_ALL=C, terminal prompts off, and the directory of a bundled
// git-lfs first on PATH. Streams are the runner's choice.
ProcessSpec git_command();

// git -C root args..., for callers that add environment or judge the run
// themselves (run it with run_git_command).
ProcessSpec git_command_in(std::string_view root, const std::vector<std::string>& args);

// git -C root args...; standard input empty, both streams captured.
std::expected<std::string, std::string> run_git(std::string_view root,
                                                const std::vector<std::string>& args,
                                                std::string_view context = default_git_context);
// The same run with `input` fed to git's standard input.
std::expected<std::string, std::string> run_git_with_input(
    std::string_view root, const std::vector<std::string>& args, std::string_view input,
    std::string_view context = default_git_context);

// git -C root args..., answered whole whatever the exit status; the only
// error is the start failure "Could not start Git. Is Git installed? {}".
std::expected<GitProcessOutput, std::string> run_git_output(std::string_view root,
                                                            const std::vector<std::string>& args,
                                                            std::string_view input = {});
// Runs a description from git_command (with its arguments already added)
// with captured streams; errors as run_git_output.
std::expected<GitProcessOutput, std::string> run_git_command(const ProcessSpec& spec,
                                                             std::string_view input = {});

// Trimmed standard error, else trimmed standard output, decoded leniently;
// "Unknown error" when both are blank.
std::string git_failure_detail(const GitProcessOutput& output);
// The same detail with the plain runners' fallback "unknown error".
std::string git_run_detail(const GitProcessOutput& output);
// "{context}: {detail}" for a failed run.
std::string git_failure_message(std::string_view context, const GitProcessOutput& output);

// The directory for temporary files: TMPDIR when set and not empty, else /tmp.
std::string temp_directory();
// The process-wide counter shared by patch files and cancellable-run output
// files: 0 first, then one more for every call.
std::uint64_t next_temp_file_number();

// "Could not start Git. Is Git installed? {}"
std::string git_spawn_error(const SystemError& error);
// "Commit note is not valid UTF-8 text."
std::string note_not_utf8_error();

}  // namespace quarn
