// The one factory of git child processes (`git_command`) and the plain
// runners built on it: `run_git` answers git's standard output or one error
// message "{context}: {detail}"; `run_git_output` answers the whole finished
// run for callers that judge the outcome themselves. Also the failure texts
// shared by every git feature.
//
// How user input reaches git, for every feature:
// - paths are literal: put `literal_pathspecs` ("--literal-pathspecs") in
//   front of the subcommand of any run that takes paths, and the paths after
//   "--" (run_git_in_path_chunks does both);
// - a revision, branch, tag or remote name goes after "--end-of-options"
//   (or "--" where git wants paths), and a name that starts with "-" is
//   refused where a name is expected;
// - nothing goes through a shell, and no child can prompt on a terminal.
#pragma once

#include <array>
#include <chrono>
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
// How much of a git child's error output is kept: its end, where git and
// its hooks say why a run failed.
inline constexpr std::size_t git_error_output_limit = 64 * 1024;

// Before the subcommand of every run that reads only committed content (log,
// show, diff-tree, cat-file, rev-list, a diff between two commits). Git
// would otherwise start the file-system monitor program the repository
// names, and that program inherits git's standard input: in a long-lived
// child it swallows the requests and the child never answers.
inline constexpr std::array<std::string_view, 2> without_fsmonitor{"-c", "core.fsmonitor=false"};

// Before the subcommand of every run that reaches an address a hosting
// service or a repository chose (a clone with its submodules, a submodule's
// own runs): git's "ext::" transport runs a command and "fd::" talks over
// the caller's descriptors, and a user's protocol.allow=always would let
// such an address start a program. Other transports keep git's own rules.
inline constexpr std::array<std::string_view, 4> without_command_transports{
    "-c", "protocol.ext.allow=never", "-c", "protocol.fd.allow=never"};

// Every run whose text reaches the interface or a parser takes both lists,
// so user configuration can't change how git writes it: the first before
// the subcommand, the second after "diff", "log", "show", "diff-tree",
// "reflog show" or "stash list". Paths come quoted and with a/ and b/
// prefixes as git writes them by default; no colours, pager, external diff
// driver, text conversion or signature check; empty context lines keep
// their blank; submodule changes and log text in their plain forms.
inline constexpr std::array<std::string_view, 9> plain_output_config{
    "--no-pager",
    "-c",
    "core.quotePath=true",
    "-c",
    "diff.suppressBlankEmpty=false",
    "-c",
    "diff.submodule=short",
    "-c",
    "i18n.logOutputEncoding=UTF-8"};
inline constexpr std::array<std::string_view, 6> plain_output_options{
    "--no-color",      "--no-ext-diff",   "--no-textconv",
    "--src-prefix=a/", "--dst-prefix=b/", "--no-show-signature"};

namespace detail {
inline void append_git_arg(std::vector<std::string>& args, std::string_view arg) {
  args.emplace_back(arg);
}
template <std::size_t N>
void append_git_arg(std::vector<std::string>& args, const std::array<std::string_view, N>& list) {
  args.insert(args.end(), list.begin(), list.end());
}
inline void append_git_arg(std::vector<std::string>& args, const std::vector<std::string>& list) {
  args.insert(args.end(), list.begin(), list.end());
}
}  // namespace detail

// One argument list from single arguments and the fixed lists above:
//   git_args(plain_output_config, "diff", plain_output_options, "-M", commit)
template <typename... Parts>
std::vector<std::string> git_args(const Parts&... parts) {
  std::vector<std::string> args;
  (detail::append_git_arg(args, parts), ...);
  return args;
}

// A finished git run, unjudged: it succeeded only with exit code 0.
struct GitProcessOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  ExitStatus status;
  // Ended because its remote stayed silent (limit_remote_silence).
  bool ended_inactive = false;
  bool success() const { return status.success(); }
};
GitProcessOutput git_process_output(ProcessOutput&& output);

// GIT_ALLOW_PROTOCOL, when the environment sets it, ranks above every
// protocol setting: the run gets the same list without "ext" and "fd".
void drop_command_transports_from_allow_list(ProcessSpec& spec);

// How long a remote may stay silent: QUARN_REMOTE_SILENCE_SECONDS when set
// to a positive number (tests use a second or two), else two minutes.
std::chrono::seconds remote_silence_limit();
// Limits of every run that talks to a remote, so a remote that accepts the
// connection and then says nothing ends the run with an error: git's
// low-speed limit for HTTP (less than one byte a second for the silence
// limit), and for every transport (git://, ssh, helpers) the end of a child
// whose processes all wait for twice that long. A slow transfer that still
// moves is never cut.
void limit_remote_silence(ProcessSpec& spec);
// "The remote did not answer for {n} seconds, so Git stopped waiting."
std::string remote_silence_message();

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
// git-lfs first on PATH, in a session of its own without a controlling
// terminal, keeping the last git_error_output_limit bytes of its error
// output. Streams are the runner's choice.
ProcessSpec git_command();

// The one description of a git run in a repository: git_command with
// "-C root" and then args. Nothing else names the repository of a run.
ProcessSpec git_command_in(std::string_view root, const std::vector<std::string>& args = {});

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
// git args... for checks that need no repository, answered unjudged. The run
// happens in a new empty directory where repository discovery stops, so
// neither the program's own directory nor any repository above it can change
// the answer. Errors: the start failure, or
// "Could not create a temporary directory: {}".
std::expected<GitProcessOutput, std::string> run_git_outside_repository(
    const std::vector<std::string>& args);

// Trimmed standard error, else trimmed standard output, decoded leniently;
// "Unknown error" when both are blank.
std::string git_failure_detail(const GitProcessOutput& output);
// The same detail with the plain runners' fallback "unknown error".
std::string git_run_detail(const GitProcessOutput& output);
// "{context}: {detail}" for a failed run.
std::string git_failure_message(std::string_view context, const GitProcessOutput& output);

// "Could not start Git. Is Git installed? {}"
std::string git_spawn_error(const SystemError& error);
// "Commit note is not valid UTF-8 text."
std::string note_not_utf8_error();

}  // namespace quarn
