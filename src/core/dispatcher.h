// The command dispatcher: finds a command by its exact name in the command
// table and either runs it on the calling thread (inline commands) or hands
// the whole call to the worker pool (task commands). Every call it accepts is
// answered exactly once.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/command.h"
#include "core/json.h"

namespace quarn {

class WorkerPool;

enum class CommandMode { inline_call, task };
using CommandHandler = CommandResult (*)(CommandContext& call);

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  CommandHandler handler;
};

// Exact match: same length, same bytes; no trimming, no case folding.
const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name);

// JSON text that resolves the page's call, or the message that rejects it.
using Answer = std::expected<std::string, std::string>;
// Called exactly once per accepted call: on the calling thread for inline
// commands, on a worker thread for tasks (the shell hops to its main thread).
using Responder = std::function<void(Answer)>;

struct Call {
  std::string command;
  Json args = Json::object();
  bool bytes_payload = false;
  Responder respond;
};

std::string command_not_found_message(std::string_view name);

class Dispatcher {
 public:
  Dispatcher(AppState& state, ShellHandle& shell, WorkerPool& pool,
             std::span<const CommandEntry> table)
      : state_(state), shell_(shell), pool_(pool), table_(table) {}

  // True when the name is in the table (the call is or will be answered);
  // false leaves the call unanswered for the shell to reject as not found.
  bool handle_ipc_invoke(Call call);

 private:
  Answer run(const CommandEntry& entry, Call& call);

  AppState& state_;
  ShellHandle& shell_;
  WorkerPool& pool_;
  std::span<const CommandEntry> table_;
};

}  // namespace quarn
