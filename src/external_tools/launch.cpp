/*
 * Turns a command with placeholders into a program start inside a repository. The repository root
 * is resolved first, because the file path is checked against it and the placeholders are built
 * from both. The command is then adjusted by the flag rules for its program, checked and expanded,
 * and only the expanded arguments reach the process description. Adjusting has to come before
 * expanding: flags are matched in the text the user configured, so a path put in for a placeholder
 * is not mistaken for a flag. Diff and merge tools go through the same steps but are waited for,
 * while the launch here is detached.
 */
#include "external_tools/launch.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/concurrency.h"
#include "core/text.h"
#include "external_tools/tool_git.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The argument as it travels: NUL characters kept for the command's check.
struct ToolCommandWire {
  RawText program;
  std::vector<RawText> args;
};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// Empty parts are kept: "a/b/" gives "a", "b" and "", and an empty text gives one empty part. The
// loop runs while `start` equals the size for that reason, and ends once it has passed it.
std::vector<std::string_view> path_components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Whether `path` is `root` or lies below it, compared component by component.
bool lies_within(const fs::path& path, const fs::path& root) {
  // The mismatch stops at the shorter path, so the root's end is reached only if each of its
  // components matched. "/work/repo-old/a" is not within "/work/repo", although the text begins
  // alike.
  auto [root_end, path_at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

// One program family's flags. `names` must be in lower case, because they are compared exactly
// with the lowered program name; the flags are compared without regard to case.
struct AdjustRule {
  std::vector<std::string_view> names;
  // Whole arguments to drop. The match is exact in length, so removing "/s" leaves "/s-" alone.
  std::vector<std::string_view> removed;
  // Put in front of the other arguments unless it is already among them.
  std::string_view ensured;
  // Drops each argument that begins with this text; empty means no such test, as an empty prefix
  // would match everything.
  std::string_view removed_prefix = {};
};

const std::vector<AdjustRule>& adjust_rules() {
  static const std::vector<AdjustRule> rules{
      {{"code", "code.exe", "code-insiders", "code-insiders.exe", "code - insiders.exe", "cursor",
        "cursor.exe", "windsurf", "windsurf.exe", "codium", "codium.exe", "vscodium",
        "vscodium.exe"},
       {"--reuse-window", "-r"},
       "--new-window"},
      {{"zed", "zed.exe"}, {"--reuse", "-r"}, "--new"},
      {{"subl", "subl.exe", "sublime_text", "sublime_text.exe"}, {}, "--new-window"},
      {{"kate", "kate.exe"}, {}, "--new"},
      {{"open"}, {}, "-n"},
      {{"geany", "geany.exe"}, {}, "--new-instance"},
      {{"explorer", "explorer.exe"}, {}, "/n,"},
      {{"totalcmd", "totalcmd.exe", "totalcmd64", "totalcmd64.exe"}, {}, "/N", "/o"},
      {{"notepad++.exe"}, {}, "-multiInst"},
      {{"winmergeu", "winmergeu.exe"}, {"/s", "/sw", "-s", "-sw"}, "/s-"},
  };
  return rules;
}

// Kept apart from the table because it is chosen by a name prefix and not by a list of names. The
// ensured flag is also among the removed ones, so any number of them ends as a single "-solo" in
// front.
const AdjustRule beyond_compare_rule{{}, {"/solo", "-solo"}, "-solo"};

// The rules have static storage, so the pointer stays valid; null means that the program's
// arguments are left as they are.
const AdjustRule* rule_for(std::string_view name) {
  if (is_beyond_compare(name)) return &beyond_compare_rule;
  for (const AdjustRule& rule : adjust_rules())
    if (std::find(rule.names.begin(), rule.names.end(), name) != rule.names.end()) return &rule;
  return nullptr;
}

// Windows Terminal: every window selection goes, then "-w new" leads.
std::vector<std::string> adjust_windows_terminal(std::vector<std::string> args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (equals_ignoring_case(args[i], "-w") || equals_ignoring_case(args[i], "--window")) {
      // Skips the value that belongs to the flag: "-w", "0", "-d", "{repo}" becomes "-w", "new",
      // "-d", "{repo}". A flag at the very end has no value, and the loop simply stops.
      ++i;
      continue;
    }
    if (starts_with_ignoring_case(args[i], "--window=")) continue;
    kept.push_back(std::move(args[i]));
  }
  kept.insert(kept.begin(), {"-w", "new"});
  return kept;
}

}  // namespace

// A specialisation has to stand in an enclosing namespace of the template, hence outside the
// unnamed one, and before the first use in the reader below.
template <>
struct JsonRecord<ToolCommandWire> {
  static constexpr std::string_view name = "ExternalToolCommand";
  static constexpr auto fields = std::make_tuple(json_field("program", &ToolCommandWire::program),
                                                 json_field("args", &ToolCommandWire::args));
};

std::expected<ExternalToolCommand, std::string> read_tool_command_arg(const CommandContext& call) {
  QUARN_TRY(ToolCommandWire wire, read_arg<ToolCommandWire>(call, "command"));
  ExternalToolCommand command{std::move(wire.program.text), {}};
  for (RawText& arg : wire.args) command.args.push_back(std::move(arg.text));
  return command;
}

std::expected<std::string, std::string> resolve_tool_repository(std::string_view path) {
  // Trimming only serves the test for emptiness; git receives the path with its blanks.
  if (trim(path).empty()) return std::unexpected("Repository path must not be empty.");
  QUARN_TRY(GitProcessOutput output, run_tool_git(path, {"rev-parse", "--show-toplevel"}));
  if (!output.success())
    return std::unexpected("Not a Git repository or repository is unreachable.");
  // A folder name may end in blanks: only git's line break is not part of it.
  std::string top = to_valid_utf8(output.stdout_bytes);
  if (top.ends_with('\n')) top.pop_back();
  std::error_code error;
  // The canonical form is needed later: file paths are resolved too, and comparing them with a
  // root that still holds a symbolic link would refuse files that lie inside.
  fs::path root = fs::canonical(top, error);
  if (error)
    return std::unexpected("Could not resolve repository path: " + os_error_text(error.value()));
  return root.string();
}

std::expected<std::string, std::string> resolve_tool_file_path(const std::string& root,
                                                               std::string_view file,
                                                               bool must_exist) {
  auto components = path_components(file);
  bool climbs = std::find(components.begin(), components.end(), "..") != components.end();
  // An absolute path would replace the root when joined. Any ".." component is refused, even in
  // "a/../b", which would stay inside, but a name such as "a..b" passes.
  if (trim(file).empty() || file.starts_with('/') || climbs)
    return std::unexpected("File path must stay within the repository.");
  fs::path joined = fs::path(root) / file;
  if (!must_exist) {
    struct stat info {};
    // A missing file has no canonical form, so the plain joined path is the answer.
    if (::stat(joined.c_str(), &info) != 0) return joined.string();
  }
  std::error_code error;
  fs::path resolved = fs::canonical(joined, error);
  if (error) return std::unexpected("Could not resolve file path: " + os_error_text(error.value()));
  // The check on the text cannot see symbolic links; a link inside the repository that leads out
  // of it is caught only here, after resolving.
  if (!lies_within(resolved, root))
    return std::unexpected("File path lies outside the repository.");
  return resolved.string();
}

// For "/r/src/a.c" the parent is "/r/src". Without a file, all three placeholders name the root,
// so a command using {file} still works on a whole repository.
ToolPlaceholders base_tool_placeholders(const std::string& root,
                                        const std::optional<std::string>& file_path) {
  std::string file = file_path.value_or(root);
  std::string parent = root;
  if (file_path) {
    fs::path holder = fs::path(*file_path).parent_path();
    if (!holder.empty()) parent = holder.string();
  }
  return {{"repo", to_valid_utf8(root)},
          {"file", to_valid_utf8(file)},
          {"parent", to_valid_utf8(parent)}};
}

// "/usr/bin/code/" gives "code", since empty and "." parts are skipped. A text ending in ".." or
// holding no name at all gives nullopt.
std::optional<std::string> last_path_name(std::string_view text) {
  std::optional<std::string_view> last;
  for (std::string_view part : path_components(text)) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  if (!last || *last == "..") return std::nullopt;
  return std::string(*last);
}

std::string tool_program_name(std::string_view program) {
  std::string_view trimmed = trim(program);
  return ascii_lower(last_path_name(trimmed).value_or(std::string(trimmed)));
}

std::string launch_failure(std::string_view program, const std::string& reason) {
  return "Could not launch external tool: " + std::string(trim(program)) + ": " + reason;
}

// Expects a name already in lower case, as `tool_program_name` returns it.
bool is_beyond_compare(std::string_view name) {
  return name.size() >= 5 && name.starts_with("bcomp");
}

// For "cursor", the arguments "-r", "{file}" become "--new-window", "{file}". Adjusting an
// adjusted command again changes nothing.
ExternalToolCommand adjust_tool_arguments(ExternalToolCommand command) {
  std::string name = tool_program_name(command.program);
  if (name == "wt" || name == "wt.exe") {
    command.args = adjust_windows_terminal(std::move(command.args));
    return command;
  }
  const AdjustRule* rule = rule_for(name);
  if (rule == nullptr) return command;
  // Flags asking for an existing window go first, because they would contradict the one ensured
  // below.
  std::erase_if(command.args, [&](const std::string& arg) {
    if (!rule->removed_prefix.empty() && starts_with_ignoring_case(arg, rule->removed_prefix))
      return true;
    return std::any_of(rule->removed.begin(), rule->removed.end(),
                       [&](std::string_view flag) { return equals_ignoring_case(arg, flag); });
  });
  bool present = std::any_of(command.args.begin(), command.args.end(), [&](const std::string& arg) {
    return equals_ignoring_case(arg, rule->ensured);
  });
  if (!present) command.args.insert(command.args.begin(), std::string(rule->ensured));
  return command;
}

std::expected<std::string, std::string> expand_tool_placeholders(
    std::string_view argument, const ToolPlaceholders& placeholders) {
  // One pass from left to right: a value is put in as it is and never read
  // again, so a path holding "{parent}" is not rewritten but refused below.
  std::string expanded;
  std::size_t at = 0;
  while (at < argument.size()) {
    if (argument[at] == '{') {
      std::size_t close = argument.find('}', at + 1);
      if (close != std::string_view::npos) {
        auto found = placeholders.find(std::string(argument.substr(at + 1, close - at - 1)));
        if (found != placeholders.end()) {
          expanded += found->second;
          at = close + 1;
          continue;
        }
      }
    }
    // Unknown names are copied one character at a time, so a later brace gets its own chance: in
    // "{{file}" the name "{file" is unknown, the first brace is copied, and {file} is then
    // replaced.
    expanded += argument[at++];
  }
  // Looks at the finished text, so any "{" with a "}" somewhere after it is refused, whether it
  // came from the argument or from a value. A lone "{" passes.
  std::size_t open = expanded.find('{');
  if (open != std::string::npos && expanded.find('}', open + 1) != std::string::npos)
    return std::unexpected("Unknown or unavailable placeholder in argument '" +
                           std::string(argument) + "'.");
  return expanded;
}

std::expected<std::vector<std::string>, std::string> validate_external_tool_command(
    const ExternalToolCommand& command, const ToolPlaceholders& placeholders) {
  if (trim(command.program).empty())
    return std::unexpected("External tool program must not be empty.");
  // Program arguments are handed over as NUL-terminated strings, so a NUL inside one would cut it
  // short.
  auto has_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (has_nul(command.program) || std::any_of(command.args.begin(), command.args.end(), has_nul))
    return std::unexpected("External tool command contains an invalid null character.");
  // Exactly 64 arguments of 8192 bytes each are still accepted. The sizes are those before
  // expansion, so a long path behind {repo} does not count.
  bool too_long = command.args.size() > external_tool_max_args ||
                  std::any_of(command.args.begin(), command.args.end(), [](const std::string& arg) {
                    return arg.size() > external_tool_max_arg_bytes;
                  });
  if (too_long) return std::unexpected("External tool command is too long.");
  std::vector<std::string> expanded;
  expanded.reserve(command.args.size());
  for (const std::string& arg : command.args) {
    QUARN_TRY(std::string value, expand_tool_placeholders(arg, placeholders));
    expanded.push_back(std::move(value));
  }
  return expanded;
}

// Uses only the program from `command`; its unexpanded `args` are not read, so callers must pass
// the result of the validation.
ProcessSpec external_tool_process(const ExternalToolCommand& command,
                                  std::vector<std::string> arguments, const std::string& root) {
  ProcessSpec spec;
  spec.program = std::string(trim(command.program));
  spec.args = std::move(arguments);
  spec.working_directory = root;
  spec.stdin_mode = StdinMode::inherit;
  spec.stdout_mode = OutputMode::inherit;
  spec.stderr_mode = OutputMode::inherit;
  return spec;
}

// Returns as soon as the program has started, so only a failed start is reported and not how the
// program ends.
std::expected<void, std::string> launch_external_tool(std::string_view path,
                                                      const std::optional<std::string>& file,
                                                      const ExternalToolCommand& command) {
  QUARN_TRY(std::string root, resolve_tool_repository(path));
  std::optional<std::string> file_path;
  if (file) {
    QUARN_TRY(file_path, resolve_tool_file_path(root, *file, true));
  }
  ToolPlaceholders placeholders = base_tool_placeholders(root, file_path);
  ExternalToolCommand adjusted = adjust_tool_arguments(command);
  QUARN_TRY(auto arguments, validate_external_tool_command(adjusted, placeholders));
  auto started = spawn_detached(external_tool_process(adjusted, std::move(arguments), root));
  if (!started) return std::unexpected(launch_failure(adjusted.program, started.error().text()));
  return {};
}

CommandResult launch_external_tool_command(CommandContext& call) {
  QUARN_TRY(auto path, read_arg<std::string>(call, "path"));
  QUARN_TRY(auto file, read_arg<std::optional<std::string>>(call, "file"));
  QUARN_TRY(auto command, read_tool_command_arg(call));
  // The work borrows `path`, `file` and `command` by reference, so they must outlive it.
  return run_blocking_work("Could not launch external tool", [&]() -> CommandResult {
    auto launched = launch_external_tool(path, file, command);
    if (!launched) return std::unexpected(std::move(launched.error()));
    return nullptr;
  });
}

}  // namespace quarn
