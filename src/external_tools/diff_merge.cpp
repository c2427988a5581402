/*
 * Copies the versions of one file out of git or the working tree into a private temporary folder,
 * runs the user's tool on the copies and turns its exit status into success or an error text. Both
 * launchers resolve the repository and the file first, then create the folder, fill it and add the
 * paths of the copies to the placeholders. The folder is a local variable of the launcher, so the
 * tool has to be waited for: with a detached start the folder would go while the tool still reads
 * from it.
 */
#include "external_tools/diff_merge.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/concurrency.h"
#include "core/file_descriptor.h"
#include "core/files.h"
#include "core/text.h"
#include "external_tools/tool_git.h"
#include "git/runner/runner.h"

namespace quarn {
namespace {

// Indexed by signal number in Linux's numbering for x86 and ARM, so the order must not change.
// Slot 0 only fills the gap, as no signal has that number.
constexpr std::array<std::string_view, 32> signal_names{
    "",          "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",
    "SIGFPE",    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM",
    "SIGSTKFLT", "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",
    "SIGXCPU",   "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS"};

struct DiffSide {
  std::string_view label;
  // An object name prefix for git ("HEAD:", ":0:"), or empty for
  // the working tree.
  std::string_view revision;
};

constexpr DiffSide head_side{"HEAD", "HEAD:"};
constexpr DiffSide index_side{"INDEX", ":0:"};
constexpr DiffSide worktree_side{"WORKTREE", ""};

// The older version comes first and so becomes {left}. For a file changed, staged and changed
// again, `head` shows both changes, `staged` the first and `unstaged` the second.
std::pair<DiffSide, DiffSide> diff_sides(ExternalDiffScope scope) {
  switch (scope) {
    case ExternalDiffScope::head:
      return {head_side, worktree_side};
    case ExternalDiffScope::staged:
      return {head_side, index_side};
    case ExternalDiffScope::unstaged:
      break;
  }
  return {index_side, worktree_side};
}

std::expected<std::string, std::string> read_side(const std::string& root, std::string_view file,
                                                  const std::string& file_path,
                                                  const DiffSide& side) {
  // The revision is a plain prefix: "HEAD:" and "src/a.c" give "HEAD:src/a.c". Git therefore needs
  // `file` relative to the root, while the working tree is read through the resolved `file_path`.
  if (!side.revision.empty())
    return git_show_bytes(root, std::string(side.revision) + std::string(file));
  // Only a regular file (a device or FIFO in its place is empty), bounded.
  auto content = read_repository_file(file_path, repository_file_limit, true);
  if (!content) return std::unexpected("Could not read working file: " + content.error());
  // A result without content becomes an empty version, so the comparison still has two files to
  // show.
  return content->value_or(std::string());
}

// "src/a.c" gives "a.c", from which the copies are named "HEAD-a.c" and "INDEX-a.c". The name
// stays at the end so that its extension is kept.
std::string comparison_name(std::string_view file) { return last_path_name(file).value_or("file"); }

}  // namespace

std::expected<PrivateFolder, std::string> create_tool_temp_dir(std::string_view kind) {
  auto folder = PrivateFolder::create_in_temp("quarn-" + std::string(kind) + "-" +
                                              std::to_string(::getpid()) + "-");
  if (!folder)
    return std::unexpected("Could not create temporary tool directory: " + folder.error().text());
  return std::move(*folder);
}

std::string exit_status_text(const ExitStatus& status) {
  std::string text;
  if (status.code) {
    text = "exit status: " + std::to_string(*status.code);
  } else if (status.signal) {
    int number = *status.signal;
    text = "signal: " + std::to_string(number);
    // The bounds keep the index inside the table: a real-time signal such as 34 is reported as
    // "signal: 34" without a name.
    if (number >= 1 && number <= 31) text += " (" + std::string(signal_names[number]) + ")";
  }
  if (status.core_dumped) text += " (core dumped)";
  return text;
}

std::expected<void, std::string> run_external_tool_and_wait(const ExternalToolCommand& command,
                                                            const std::string& root,
                                                            const ToolPlaceholders& placeholders,
                                                            bool exit_one_fails) {
  // Adjusting comes before the check, so an added flag counts towards the argument limit: 64
  // arguments and a new "--new-window" make 65 and are refused.
  ExternalToolCommand adjusted = adjust_tool_arguments(command);
  QUARN_TRY(auto arguments, validate_external_tool_command(adjusted, placeholders));
  auto child = ChildProcess::spawn(external_tool_process(adjusted, std::move(arguments), root));
  if (!child) return std::unexpected(launch_failure(adjusted.program, child.error().text()));
  auto status = child->wait();
  if (!status) return std::unexpected(launch_failure(adjusted.program, status.error().text()));
  // `code` is empty when a signal ended the tool; such an end equals neither 0 nor 1 and goes on
  // to the error below.
  if (status->code == 0 || (status->code == 1 && !exit_one_fails)) return {};
  // Code 1 gets this far only when `exit_one_fails` is set, so a Beyond Compare merge that ends
  // with 1 still succeeds.
  if (is_beyond_compare(tool_program_name(adjusted.program)) && status->code) {
    switch (*status->code) {
      case 1:
      case 2:
      case 11:
      case 12:
      case 13:
        return {};
    }
  }
  return std::unexpected("External tool exited with status " + exit_status_text(*status) + ".");
}

std::expected<void, std::string> launch_external_diff(std::string_view path, std::string_view file,
                                                      const ExternalToolCommand& command,
                                                      ExternalDiffScope scope) {
  QUARN_TRY(std::string root, resolve_tool_repository(path));
  // The file need not exist, so that a deletion can be compared as well.
  QUARN_TRY(std::string file_path, resolve_tool_file_path(root, file, false));
  QUARN_TRY(PrivateFolder folder, create_tool_temp_dir("diff"));
  std::string name = comparison_name(file);
  auto [left, right] = diff_sides(scope);
  QUARN_TRY(std::string left_content, read_side(root, file, file_path, left));
  QUARN_TRY(std::string right_content, read_side(root, file, file_path, right));
  auto left_file = folder.write_file(std::string(left.label) + "-" + name, left_content);
  if (!left_file)
    return std::unexpected("Could not write comparison file: " + left_file.error().text());
  auto right_file = folder.write_file(std::string(right.label) + "-" + name, right_content);
  if (!right_file)
    return std::unexpected("Could not write comparison file: " + right_file.error().text());
  ToolPlaceholders placeholders = base_tool_placeholders(root, file_path);
  placeholders["left"] = to_valid_utf8(*left_file);
  placeholders["right"] = to_valid_utf8(*right_file);
  // Exit code 1 is accepted here because comparison tools commonly use it to say that the files
  // differ.
  return run_external_tool_and_wait(command, root, placeholders, false);
}

std::expected<void, std::string> launch_external_merge(std::string_view path, std::string_view file,
                                                       const ExternalToolCommand& command) {
  QUARN_TRY(std::string root, resolve_tool_repository(path));
  // Unlike a diff, a merge needs the working file to exist, since the tool is given it as the
  // place for the result.
  QUARN_TRY(std::string file_path, resolve_tool_file_path(root, file, true));
  QUARN_TRY(PrivateFolder folder, create_tool_temp_dir("merge"));
  std::string name = comparison_name(file);
  struct Stage {
    std::string_view revision;
    std::string_view prefix;
    std::string_view placeholder;
    std::string_view failure;
  };
  // During a conflict git's index holds the common ancestor as stage 1, our side as stage 2 and
  // their side as stage 3.
  constexpr std::array<Stage, 3> stages{{
      {":1:", "BASE-", "base", "Could not write merge base: "},
      {":2:", "OURS-", "ours", "Could not write ours file: "},
      {":3:", "THEIRS-", "theirs", "Could not write theirs file: "},
  }};
  ToolPlaceholders placeholders = base_tool_placeholders(root, file_path);
  for (const Stage& stage : stages) {
    // All three stages are needed: the first one that cannot be read or written ends the hand-off
    // before the tool starts.
    QUARN_TRY(std::string content,
              git_show_bytes(root, std::string(stage.revision) + std::string(file)));
    auto written = folder.write_file(std::string(stage.prefix) + name, content);
    if (!written) return std::unexpected(std::string(stage.failure) + written.error().text());
    placeholders[std::string(stage.placeholder)] = to_valid_utf8(*written);
  }
  // This path is the canonical one, so for a symbolic link the tool is pointed at the link's
  // target.
  placeholders["result"] = to_valid_utf8(file_path);
  return run_external_tool_and_wait(command, root, placeholders, true);
}

CommandResult launch_external_diff_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto command, read_tool_command_arg(call));
  QUARN_TRY(auto scope, read_arg<ExternalDiffScope>(call, "scope"));
  // The work borrows the arguments by reference, so they must stay alive until it has finished.
  return run_blocking_work("External diff task failed", [&]() -> CommandResult {
    auto done = launch_external_diff(path, file, command, scope);
    if (!done) return std::unexpected(std::move(done.error()));
    return nullptr;
  });
}

CommandResult launch_external_merge_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::string>(call, "file"));
  QUARN_TRY(auto command, read_tool_command_arg(call));
  return run_blocking_work("External merge task failed", [&]() -> CommandResult {
    auto done = launch_external_merge(path, file, command);
    if (!done) return std::unexpected(std::move(done.error()));
    return nullptr;
  });
}

}  // namespace quarn
