/*
 * Joins key, command and reason into the single error text that read_arg returns for an unreadable
 * argument.
 */
#include "core/command.h"

namespace quarn {

std::string invalid_args_message(std::string_view key, std::string_view command,
                                 std::string_view reason) {
  std::string message = "invalid args `";
  message += key;
  message += "` for command `";
  message += command;
  message += "`: ";
  message += reason;
  return message;
}

}  // namespace quarn
