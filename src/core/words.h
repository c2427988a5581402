// Word splitting and white-space tests over UTF-8 text, with the same
// white-space set as `trim` (ASCII white space and the Unicode White_Space
// characters), for the few places that split git's output into words.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarn {

// Pieces of `text` between runs of white space; never an empty piece.
std::vector<std::string_view> split_words(std::string_view text);
// Whether any character of `text` is white space.
bool contains_white_space(std::string_view text);
// A count as git prints it: decimal digits, optionally after a "+"; absent
// when it is not one or does not fit 32 bits.
std::optional<std::uint32_t> parse_unsigned_word(std::string_view word);

}  // namespace quarn
