// Starting the user's editor, terminal or file manager on a repository or
// one of its files. The interface sends a program and an argument list with
// placeholders ({repo}, {file}, {parent}, and for diffs and merges more);
// the backend finds the repository itself, keeps the file inside it, asks
// well-known programs for a new window, checks the command's limits and
// starts the program from the argument vector, never through a shell.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/json_read.h"
#include "core/process.h"

namespace quarn {

struct ExternalToolCommand {
  std::string program;
  std::vector<std::string> args;
};

// Placeholder name to value, in ascending byte order of the names.
using ToolPlaceholders = std::map<std::string, std::string>;

inline constexpr std::size_t external_tool_max_args = 64;
inline constexpr std::size_t external_tool_max_arg_bytes = 8192;

// The repository root behind `path`, canonical.
std::expected<std::string, std::string> resolve_tool_repository(std::string_view path);
// `file` (relative to the root) joined to the root, refused when it leaves
// the repository; canonical when it must exist, and also when it need not
// but does.
std::expected<std::string, std::string> resolve_tool_file_path(const std::string& root,
                                                               std::string_view file,
                                                               bool must_exist);
// "repo", "file" and "parent".
ToolPlaceholders base_tool_placeholders(const std::string& root,
                                        const std::optional<std::string>& file_path);
// The last component of a program or file path text, when it is a plain name.
std::optional<std::string> last_path_name(std::string_view text);
// The program's name as the flag rules know it: the last component of the
// trimmed text (the whole text when that is no plain name), ASCII lower case.
std::string tool_program_name(std::string_view program);
// The answer when a tool cannot be started: it names the program, so that the
// user knows which setting to change, and gives the system's reason.
std::string launch_failure(std::string_view program, const std::string& reason);
// Beyond Compare under any of its names ("bcompare", "bcomp.exe").
bool is_beyond_compare(std::string_view name);
// Flags that make well-known programs open a new window; the program stays.
ExternalToolCommand adjust_tool_arguments(ExternalToolCommand command);
// The expanded arguments of an adjusted command, or why it is refused.
std::expected<std::vector<std::string>, std::string> validate_external_tool_command(
    const ExternalToolCommand& command, const ToolPlaceholders& placeholders);
std::expected<std::string, std::string> expand_tool_placeholders(
    std::string_view argument, const ToolPlaceholders& placeholders);

// The process description of a tool: trimmed program, expanded arguments,
// the repository root as working directory, the program's own streams.
ProcessSpec external_tool_process(const ExternalToolCommand& command,
                                  std::vector<std::string> arguments, const std::string& root);

std::expected<void, std::string> launch_external_tool(std::string_view path,
                                                      const std::optional<std::string>& file,
                                                      const ExternalToolCommand& command);

// Reads an ExternalToolCommand argument. NUL characters are kept here so
// that the command's own check can refuse them with its message.
std::expected<ExternalToolCommand, std::string> read_tool_command_arg(const CommandContext& call);

CommandResult launch_external_tool_command(CommandContext& call);

}  // namespace quarn
