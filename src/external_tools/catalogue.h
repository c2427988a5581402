// The built-in catalogue of editors, diff and merge tools, terminals and
// file managers, and the detection of those installed. Detection only
// reports what it finds; a launch uses the interface's own command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

namespace quarn {

struct ExternalToolDefinition {
  std::string_view id;
  std::string_view label;
  std::vector<std::string_view> programs;
  // Full paths tried before PATH, may name %VARIABLES% and begin with "~/".
  std::vector<std::string_view> candidate_paths;
  // Folders whose trees are scanned for `search_names` (ASCII case ignored).
  std::vector<std::string_view> search_roots;
  std::vector<std::string_view> search_names;
  std::vector<std::string_view> kinds;
  // Reported instead of the file found, when set.
  std::optional<std::string_view> launch_program;
};

struct DetectedExternalTool {
  std::string id;
  std::string label;
  std::string program;
  std::vector<std::string> kinds;
};

template <>
struct JsonRecord<DetectedExternalTool> {
  static constexpr std::string_view name = "DetectedExternalTool";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &DetectedExternalTool::id),
                      json_field("label", &DetectedExternalTool::label),
                      json_field("program", &DetectedExternalTool::program),
                      json_field("kinds", &DetectedExternalTool::kinds));
};

std::vector<ExternalToolDefinition> external_tool_catalogue();

// Where `program` is found on `search_path` (a PATH value; nullopt as for an
// unset PATH): the first joined path naming a regular file, as joined.
std::optional<std::string> find_on_path(std::string_view program,
                                        const std::optional<std::string>& search_path);

// The catalogue's entries found on this machine, in catalogue order.
std::vector<DetectedExternalTool> detect_external_tools(
    const std::vector<ExternalToolDefinition>& catalogue,
    const std::optional<std::string>& search_path);

CommandResult detect_external_tools_command(CommandContext& call);

}  // namespace quarn
