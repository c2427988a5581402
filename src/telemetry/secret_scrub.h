// Log texts from the interface can quote a remote address, an HTTP header or
// a service's answer, and with them a password or a token. Before such a text
// leaves the machine, every credential-shaped part becomes "[redacted]".
#pragma once

#include <string>
#include <string_view>

namespace quarn {

inline constexpr std::string_view redacted_text = "[redacted]";

// Replaces: the user name and password inside URLs ("https://u:p@host"), the
// value of "Authorization:" and "PRIVATE-TOKEN:" header texts up to the end
// of the line, the credential after "Bearer", and words shaped like the
// tokens of the hosting and AI services ("ghp_...", "glpat-...", "sk-...").
std::string scrub_secrets(std::string_view text);

}  // namespace quarn
