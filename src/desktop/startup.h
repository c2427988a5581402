// The pending start-up request: a repository to open or a repository to
// clone, parsed from a command line and a current directory, kept until the
// interface takes it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/command.h"
#include "core/json_record.h"

namespace quarn {

class ShellHandle;

struct StartupCloneRequest {
  std::string remoteUrl;
  std::string parentPath;
  std::string directoryName;
  bool operator==(const StartupCloneRequest&) const = default;
};

template <>
struct JsonRecord<StartupCloneRequest> {
  static constexpr std::string_view name = "StartupCloneRequest";
  static constexpr auto fields =
      std::make_tuple(json_field("remoteUrl", &StartupCloneRequest::remoteUrl),
                      json_field("parentPath", &StartupCloneRequest::parentPath),
                      json_field("directoryName", &StartupCloneRequest::directoryName));
};

// A value behind its own lock, taken (read and cleared) by the interface.
template <typename T>
class PendingValue {
 public:
  explicit PendingValue(std::optional<T> initial = std::nullopt) : value_(std::move(initial)) {}
  void replace(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<T> value_;
};

using StartupRepository = PendingValue<std::string>;
using StartupClone = PendingValue<StartupCloneRequest>;

// Reads the process arguments after the program path, as text.
std::vector<std::string> command_line_arguments(int argc, char** argv);
// The current directory, or empty when it cannot be determined.
std::string current_directory_or_empty();

// Trimmed value, absolute as is, else joined to the current directory;
// nothing is looked up or normalised. Absent when the value is blank.
std::optional<std::string> resolve_startup_path(std::string_view value,
                                                std::string_view current_directory);
std::optional<StartupCloneRequest> parse_startup_clone_args(
    const std::vector<std::string>& arguments, std::string_view current_directory);
std::optional<std::string> parse_startup_repository_args(const std::vector<std::string>& arguments,
                                                         std::string_view current_directory);

// A later start handed over its whole command line (program path first) and
// current directory: store its request, announce it, focus the main window.
void on_second_instance(ShellHandle& shell, StartupRepository& repository, StartupClone& clone,
                        const std::vector<std::string>& argv, std::string_view cwd);

CommandResult take_startup_repository_command(CommandContext& call, StartupRepository& repository);
CommandResult take_startup_clone_command(CommandContext& call, StartupClone& clone);

}  // namespace quarn
