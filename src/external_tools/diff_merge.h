// Handing a file's two versions to an external diff tool, or a conflicted
// file's three stages to a merge tool: the versions go into a new private
// folder, the tool runs with placeholders pointing at them, and the folder
// is removed however the hand-off ends. The merge tool writes its result
// straight into the working file.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/json_read.h"
#include "core/private_files.h"
#include "external_tools/launch.h"

namespace quarn {

enum class ExternalDiffScope { head, staged, unstaged };

template <>
struct JsonEnum<ExternalDiffScope> {
  static constexpr std::string_view name = "ExternalDiffScope";
  static constexpr std::array<std::pair<std::string_view, ExternalDiffScope>, 3> values{{
      {"head", ExternalDiffScope::head},
      {"staged", ExternalDiffScope::staged},
      {"unstaged", ExternalDiffScope::unstaged},
  }};
};

// A new private folder "quarn-{kind}-{pid}-XXXXXX" in the temporary
// directory for the files handed to a diff or merge tool.
std::expected<PrivateFolder, std::string> create_tool_temp_dir(std::string_view kind);

// "exit status: 3", "signal: 9 (SIGKILL)", with " (core dumped)" when so.
std::string exit_status_text(const ExitStatus& status);

// Adjusts, checks and starts the tool in the repository root and waits for
// it; exit code 0 (and 1 unless `exit_one_fails`) is success, as are Beyond
// Compare's codes 1, 2, 11, 12 and 13.
std::expected<void, std::string> run_external_tool_and_wait(const ExternalToolCommand& command,
                                                            const std::string& root,
                                                            const ToolPlaceholders& placeholders,
                                                            bool exit_one_fails);

std::expected<void, std::string> launch_external_diff(std::string_view path, std::string_view file,
                                                      const ExternalToolCommand& command,
                                                      ExternalDiffScope scope);
std::expected<void, std::string> launch_external_merge(std::string_view path, std::string_view file,
                                                       const ExternalToolCommand& command);

CommandResult launch_external_diff_command(CommandContext& call);
CommandResult launch_external_merge_command(CommandContext& call);

}  // namespace quarn
