/*
 * Turns command-line arguments and a current directory into a request to clone or to open a
 * repository. The clone parser makes the destination a full path where it can, splits it into
 * components and separates the last one from its parent. on_second_instance tries clone before
 * open, stores the result in the matching PendingValue and emits an event; the take commands later
 * empty that value. The lock in PendingValue lets storing and taking run on different threads.
 */
#include "desktop/startup.h"

#include <unistd.h>

#include <cerrno>

#include "core/shell_handle.h"
#include "core/text.h"

namespace quarn {
namespace {

// Path components as the parser sees them: "." inside a path and repeated or
// trailing separators carry no component.
struct PathParts {
  bool absolute = false;
  // Views into the text given to split_path, which must outlive them.
  std::vector<std::string_view> parts;
};

PathParts split_path(std::string_view path) {
  PathParts result;
  result.absolute = !path.empty() && path.front() == '/';
  std::size_t at = 0;
  bool first = true;
  while (at <= path.size()) {
    std::size_t next = path.find('/', at);
    if (next == std::string_view::npos) next = path.size();
    std::string_view part = path.substr(at, next - at);
    // A leading "." is kept in a relative path only: "./a//b/." gives ".", "a" and "b", while
    // "/./a" gives just "a".
    if (!part.empty() && (part != "." || (first && !result.absolute))) result.parts.push_back(part);
    if (!part.empty()) first = false;
    at = next + 1;
  }
  return result;
}

std::optional<std::string_view> last_component(const PathParts& path) {
  if (path.parts.empty()) return std::nullopt;
  std::string_view last = path.parts.back();
  if (last == ".." || last == ".") return std::nullopt;
  return last;
}

// "/home/me/work" gives "/home/me" and "/work" gives "/". A lone relative "work" gives an empty
// string, which differs from nullopt: that means there were no components.
std::optional<std::string> parent_of(const PathParts& path) {
  if (path.parts.empty()) return std::nullopt;
  std::string parent = path.absolute ? "/" : "";
  for (std::size_t i = 0; i + 1 < path.parts.size(); ++i) {
    if (i > 0) parent += '/';
    parent += path.parts[i];
  }
  return parent;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::string current_directory_or_empty() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small. It doubles from 4096 bytes up to 2 MiB; another error,
    // or a path too long even for that, gives an empty string.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::optional<std::string> resolve_startup_path(std::string_view value,
                                                std::string_view current_directory) {
  std::string_view trimmed = trim(value);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.front() == '/' || current_directory.empty()) return std::string(trimmed);
  std::string joined(current_directory);
  if (joined.back() != '/') joined += '/';
  joined += trimmed;
  return joined;
}

// With current directory "/home/me", the arguments clone, U, work give remoteUrl U, parentPath
// "/home/me" and directoryName "work".
std::optional<StartupCloneRequest> parse_startup_clone_args(
    const std::vector<std::string>& arguments, std::string_view current_directory) {
  std::size_t index = 0;
  while (index < arguments.size()) {
    const std::string& argument = arguments[index];
    std::string url;
    // Index of the argument that held the URL: the same one for --clone=U, the next one for clone
    // U. The destination is expected right after it.
    std::size_t supplier = index;
    if (argument == "clone" || argument == "--clone") {
      if (index + 1 >= arguments.size()) return std::nullopt;
      supplier = index + 1;
      url = arguments[supplier];
    } else if (starts_with(argument, "--clone=")) {
      url = argument.substr(8);
    } else {
      ++index;
      continue;
    }
    // A blank URL does not end the search; scanning goes on after it.
    if (trim(url).empty()) {
      index = supplier + 1;
      continue;
    }
    if (supplier + 1 >= arguments.size()) return std::nullopt;
    auto destination = resolve_startup_path(arguments[supplier + 1], current_directory);
    if (!destination) return std::nullopt;
    PathParts parts = split_path(*destination);
    auto name = last_component(parts);
    if (!name) return std::nullopt;
    auto parent = parent_of(parts);
    if (!parent) return std::nullopt;
    std::string directory_name(trim(to_valid_utf8(*name)));
    std::string parent_path = to_valid_utf8(*parent);
    // A destination such as "/a/ /" has a blank last component. The parent is empty for a bare
    // "work" when there is no current directory.
    if (directory_name.empty() || trim(parent_path).empty()) return std::nullopt;
    return StartupCloneRequest{url, parent_path, directory_name};
  }
  return std::nullopt;
}

std::optional<std::string> parse_startup_repository_args(const std::vector<std::string>& arguments,
                                                         std::string_view current_directory) {
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    std::string_view value;
    // A clone word reached first leaves the arguments to parse_startup_clone_args, so its URL is
    // not taken for a repository path.
    if (argument == "clone" || argument == "--clone" || starts_with(argument, "--clone=")) {
      return std::nullopt;
    } else if (argument == "--repo") {
      if (index + 1 >= arguments.size()) return std::nullopt;
      value = arguments[index + 1];
    } else if (starts_with(argument, "--repo=")) {
      value = std::string_view(argument).substr(7);
    } else if (argument.empty() || argument.front() != '-') {
      // The first argument without a leading dash is the path. An empty argument lands here too
      // and ends the search, because it resolves to nothing.
      value = argument;
    } else {
      continue;
    }
    auto resolved = resolve_startup_path(value, current_directory);
    if (!resolved) return std::nullopt;
    return to_valid_utf8(*resolved);
  }
  return std::nullopt;
}

void on_second_instance(ShellHandle& shell, StartupRepository& repository, StartupClone& clone,
                        const std::vector<std::string>& argv, std::string_view cwd) {
  std::vector<std::string> arguments;
  // begin() + 1 is valid only when there is a program path to skip.
  if (!argv.empty()) arguments.assign(argv.begin() + 1, argv.end());
  if (auto request = parse_startup_clone_args(arguments, cwd)) {
    clone.replace(std::move(*request));
    // Emitted after the value is stored, so a listener that takes it at once finds it.
    shell.emit_event("open-startup-repository", nullptr);
  } else if (auto path = parse_startup_repository_args(arguments, cwd)) {
    repository.replace(std::move(*path));
    shell.emit_event("open-startup-repository", nullptr);
  }
  if (shell.has_window("main")) (void)shell.window_request("main", WindowOperation::focus);
}

CommandResult take_startup_repository_command(CommandContext&, StartupRepository& repository) {
  // Taking clears the value, so a second call returns nullptr until a new request arrives.
  auto path = repository.take();
  if (!path) return nullptr;
  return Json(std::move(*path));
}

CommandResult take_startup_clone_command(CommandContext&, StartupClone& clone) {
  auto request = clone.take();
  if (!request) return nullptr;
  return Json(*request);
}

}  // namespace quarn
