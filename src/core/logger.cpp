/*
 * Builds each record as one complete string and sends it to standard error with raw write calls,
 * looping until no bytes are left. The level filter is applied here again, so a direct call obeys
 * it as well as one through the log_at templates. Apart from the installed flag there is no shared
 * state.
 */
#include "core/logger.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace quarn {
namespace {

std::atomic<bool> logger_installed{false};

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::error:
      return "ERROR";
    case LogLevel::warn:
      return "WARN";
    case LogLevel::info:
      return "INFO";
    case LogLevel::debug:
      return "DEBUG";
    case LogLevel::trace:
      return "TRACE";
  }
  return "INFO";
}

}  // namespace

bool console_log_enabled(LogLevel level) {
  return level == LogLevel::error || level == LogLevel::warn || level == LogLevel::info;
}

void write_console_log(LogLevel level, std::string_view target, std::string_view message) {
  if (!console_log_enabled(level)) return;
  std::string line;
  // The brackets, blanks, newline and longest level name take 11 bytes, so 16 spares a second
  // allocation.
  line.reserve(message.size() + target.size() + 16);
  line += '[';
  line += level_name(level);
  line += "] [";
  line += target;
  line += "] ";
  line += message;
  line += '\n';
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

bool install_console_logger() {
  bool expected = false;
  return logger_installed.compare_exchange_strong(expected, true);
}

}  // namespace quarn
