// The shape of a command: a function from its call (name, JSON arguments,
// the application state and shell) to one JSON value or one error message.
// Arguments are read by key with the exact argument-error texts.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/json_read.h"
#include "core/try.h"

namespace quarn {

struct AppState;
class ShellHandle;

using CommandResult = std::expected<Json, std::string>;

struct CommandContext {
  std::string_view command;
  const Json& args;
  // The page sent raw bytes instead of a JSON object of arguments.
  bool bytes_payload = false;
  AppState& state;
  ShellHandle& shell;
};

std::string invalid_args_message(std::string_view key, std::string_view command,
                                 std::string_view reason);

// Reads the argument under `key` as T. std::optional<T> parameters treat a
// missing key and a JSON null alike as absent.
template <typename T>
std::expected<T, std::string> read_arg(const CommandContext& call, std::string_view key) {
  if (call.bytes_payload) {
    return std::unexpected(
        invalid_args_message(key, call.command,
                             "command " + std::string(call.command) + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload"));
  }
  const Json* value = nullptr;
  if (call.args.is_object()) {
    auto found = call.args.find(std::string(key));
    if (found != call.args.end()) value = &*found;
  }
  if (value == nullptr) {
    if constexpr (IsOptional<T>::value) {
      return T{};
    } else {
      return std::unexpected(invalid_args_message(
          key, call.command,
          "command " + std::string(call.command) + " missing required key " + std::string(key)));
    }
  }
  auto read = JsonReader<T>::read(*value);
  if (!read) return std::unexpected(invalid_args_message(key, call.command, read.error().message));
  return std::move(*read);
}

}  // namespace quarn
