// Quoting text: for messages and log lines, and for a POSIX shell.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The text between double quotes with quotes, backslashes and control
// characters escaped ("\n", "\u{1b}"), so a message shows exactly what was
// received.
std::string debug_quote(std::string_view text);

// Text for a POSIX shell that stands for exactly `word`: git starts its
// editors and credential helpers through "sh -c" whenever the command holds
// a special character.
std::string shell_quoted(std::string_view word);

}  // namespace quarn
