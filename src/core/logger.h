// The console logger: one line per record on standard error,
// "[LEVEL] [target] message", at ERROR, WARN and INFO. Lower levels are
// dropped before their message is formatted.
#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace quarn {

enum class LogLevel { error, warn, info, debug, trace };

bool console_log_enabled(LogLevel level);
// Writes the record's line in one write, so lines of different threads never mix.
void write_console_log(LogLevel level, std::string_view target, std::string_view message);
// Installs the logger once per process; false when it was already installed.
bool install_console_logger();

template <typename... Args>
void log_at(LogLevel level, std::string_view target, fmt::format_string<Args...> format,
            Args&&... args) {
  if (!console_log_enabled(level)) return;
  write_console_log(level, target, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void log_error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::error, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::warn, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void log_info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::info, target, format, std::forward<Args>(args)...);
}
template <typename... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  log_at(LogLevel::debug, target, format, std::forward<Args>(args)...);
}

}  // namespace quarn
