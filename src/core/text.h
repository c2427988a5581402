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
// Where the first malformed UTF-8 sequence begins (`valid`, the size when
// there is none), how many bytes it spans (`invalid`), and whether it is only
// a sequence cut short by the end of `bytes`, which more bytes may complete.
struct Utf8Break {
  std::size_t valid = 0;
  std::size_t invalid = 0;
  bool cut_short = false;
};
Utf8Break find_utf8_break(std::string_view bytes);
// The longest prefix of at most `max_bytes` bytes that does not end inside
// a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);
// Bytes as valid UTF-8 (see to_valid_utf8), trimmed at both ends.
std::string decoded_trimmed(std::string_view bytes);
// Drops all but about the last `limit` bytes of `text`: the kept part starts
// after a line break where the cut falls inside a line that has one.
void keep_tail(std::string& text, std::size_t limit);
// 0-9, a-f and A-F.
bool is_hex_digit(char c);
// A-Z to a-z, every other byte as it is; independent of the locale.
std::string ascii_lower(std::string_view text);
// U+0000 to U+001F and U+007F to U+009F; the C1 range is two bytes in UTF-8.
bool has_control_character(std::string_view text);
// Git's own test for binary content: a NUL byte among the first 8000 bytes.
bool has_binary_marker(std::string_view bytes);

}  // namespace quarn
