// The quoted form of a text in messages and log lines.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The text between double quotes with quotes, backslashes and control
// characters escaped ("\n", "\u{1b}"), so a message shows exactly what was
// received.
std::string debug_quote(std::string_view text);

}  // namespace quarn
