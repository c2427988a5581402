// Small text helpers shared by the backend.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Trims Unicode white space as the interface understands it (ASCII white
// space and the common Unicode spaces) from both ends.
std::string_view trim(std::string_view text);
std::string_view trim_end(std::string_view text);
bool is_valid_utf8(std::string_view bytes);
// Decodes bytes as UTF-8, replacing every invalid sequence by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace quarn
