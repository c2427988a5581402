/*
 * Looks up a call's command, runs its handler on this thread or on a pool worker, and passes the
 * outcome to the call's responder. Both paths go through run, which turns a handler's exception
 * into an error answer, so respond is still reached. The dispatcher only refers to its table,
 * state, shell and pool.
 */
#include "core/dispatcher.h"

#include <cstring>
#include <exception>

#include "core/logger.h"
#include "core/worker_pool.h"

namespace quarn {

std::string command_not_found_message(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name) {
  for (const CommandEntry& entry : table) {
    if (entry.name.size() == name.size() &&
        std::memcmp(entry.name.data(), name.data(), name.size()) == 0)
      return &entry;
  }
  return nullptr;
}

Answer Dispatcher::run(const CommandEntry& entry, Call& call) {
  try {
    CommandContext context{entry.name, call.args, call.bytes_payload, state_, shell_};
    CommandResult result = entry.handler(context);
    if (!result) return std::unexpected(std::move(result.error()));
    // Moving the result picks the write_json overload that hands over a prewritten text without
    // copying it.
    return write_json(std::move(*result));
  } catch (const std::exception& error) {
    log_error("quarn", "command {} failed unexpectedly: {}", entry.name, error.what());
    return std::unexpected("Command " + std::string(entry.name) +
                           " failed unexpectedly: " + error.what());
  } catch (...) {
    log_error("quarn", "command {} failed unexpectedly", entry.name);
    return std::unexpected("Command " + std::string(entry.name) + " failed unexpectedly.");
  }
}

bool Dispatcher::handle_ipc_invoke(Call call) {
  const CommandEntry* entry = find_command(table_, call.command);
  if (entry == nullptr) return false;
  if (entry->mode == CommandMode::inline_call) {
    Answer answer = run(*entry, call);
    call.respond(std::move(answer));
    return true;
  }
  // The task takes the call with it, as this function returns before the task ends; this and entry
  // are plain pointers, so dispatcher and table must outlive it.
  pool_.submit([this, entry, call = std::move(call)]() mutable {
    Answer answer = run(*entry, call);
    call.respond(std::move(answer));
  });
  return true;
}

}  // namespace quarn
